// Mouse and keyboard queries of TovGui: the mouse records of views and controls, the
// cursor, and the key held down in a view.
#include <QApplication>
#include <QCursor>

#include "gui/messages.h"
#include "gui/TovGui.h"
#include "gui/TovView.h"

namespace {
// The texts of one record, then the record's state and buttons are reset.
void mouseText(std::string &out, const std::string &name, platform::MouseRecord &record)
{
    // Indexed by mouseState: state 4 on a view named "v" gives "v:_MouseDown|". State 2 has no
    // text, and the range test keeps the reset value -1 out of the array.
    static const char *const states[] = {":_InsideView|", ":_EnteredView|", nullptr,
                                         ":_ExitedView|", ":_MouseDown|",   ":_MouseUp|"};
    if (record.mouseState >= 0 && record.mouseState <= 5 && states[record.mouseState])
        out += name + states[record.mouseState];
    if (record.leftButton)
        out += name + ":_LeftMouseButton|";
    if (record.rightButton)
        out += name + ":_RightMouseButton|";
    if (record.middleButton)
        out += name + ":_MiddleMouseButton|";
    // Reading consumes the record: buttons reported here read as 0 in GetMouseMessages until set
    // again, while the position and mouseOutside are kept.
    record.leftButton = record.rightButton = record.middleButton = 0;
    record.mouseState = -1;
}
} // namespace

std::string TovGui::GetMouseIn()
{
    std::string result;
    for (int i = 0; i < viewList.CountItems(); i++) {
        auto *view = dynamic_cast<TovView *>(viewList.ItemAt(i));
        // A view without a window is passed over before mouseText, so its record is not reset.
        if (!view || !view->Window())
            continue;
        mouseText(result, view->objectName().toStdString(), view->mouse);
        for (QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // Registered child views get their own turn in the outer loop, which also reports
            // their controls.
            if (dynamic_cast<TovView *>(child))
                continue;
            if (auto *tracked = dynamic_cast<platform::MouseTracked *>(child))
                mouseText(result, child->objectName().toStdString(), tracked->mouse);
        }
    }
    return result;
}

std::string TovGui::GetMouseMessages(const char *id)
{
    // Unlike GetMouseIn, this leaves the record unchanged, so repeated calls can return the same
    // buttons.
    const platform::MouseRecord &m = FindView(id)->mouse;
    return std::to_string(m.mouseX) + ":" + std::to_string(m.mouseY) + ":" +
           std::to_string(m.leftButton) + ":" + std::to_string(m.middleButton) + ":" +
           std::to_string(m.rightButton);
}

int TovGui::IsMouseIn(const char *id) { return 1 - FindView(id)->mouse.mouseOutside; }

void TovGui::MouseSet(const char *option)
{
    if (contains(option, "Hide")) {
        QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    } else if (contains(option, "Show")) {
        // Qt stacks override cursors and each Hide pushes one, so all must be popped before the
        // normal cursor returns.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        obscured = false;
    } else if (contains(option, "Obscure")) {
        // The flag keeps repeated Obscure calls from pushing more than one blank cursor.
        if (!obscured)
            QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        obscured = true;
    } else {
        ErrorGen(gui_text::UNKNOWN_OPTION);
    }
}

std::string TovGui::KeyboardMessages(const char *id)
{
    TovView *view = FindView(id);
    return view->hasFocus() ? view->keyText : std::string();
}
