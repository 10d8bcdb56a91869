// The input family: message$ (the queue), the mouse records of views and controls, the
// cursor, the key held down in a view, and messages to other applications. Runs on the GUI
// thread, but MESSAGE SEND, which waits for the receiver on the interpreter thread.
#include <QApplication>
#include <QCursor>

#include "gui/messages.h"
#include "gui/TovBitmapView.h"
#include "gui/TovGui.h"
#include "gui/TovScripting.h"
#include "gui/TovView.h"
#include "gui/statements.h"

namespace
{
// The texts of one record, then the record's state and buttons are reset.
void mouseText(std::string &out, const std::string &name, platform::MouseRecord &record)
{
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
    record.leftButton = record.rightButton = record.middleButton = 0;
    record.mouseState = -1;
}
} // namespace

std::string tov_gui::CheckMessages(TovGui &gui)
{
    return gui.GetMessageString();
}

// The message travels over the session bus from the interpreter thread, so the GUI thread
// stays free to answer, even a message the program sends to itself.
int tov_gui::MessageSend(TovGui &, const char *signature, const char *text)
{
    return sendScripting(signature ? signature : "", text);
}

// MOUSEMOVE$: the texts of every registered view's record and of its controls' records.
std::string tov_gui::GetMouseIn(TovGui &gui)
{
    std::string result;
    for (int i = 0; i < gui.viewList.CountItems(); i++) {
        auto *view = dynamic_cast<TovView *>(gui.viewList.ItemAt(i));
        if (!view || !view->Window())
            continue;
        mouseText(result, view->objectName().toStdString(), view->mouse);
        for (QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (dynamic_cast<TovView *>(child))
                continue;
            if (auto *tracked = dynamic_cast<platform::MouseTracked *>(child))
                mouseText(result, child->objectName().toStdString(), tracked->mouse);
        }
    }
    return result;
}

// MOUSE MESSAGE$: "x:y:left:middle:right" of a registered view or a canvas (kind "VIEW").
std::string tov_gui::GetMouseMessages(TovGui &gui, const char *id)
{
    const platform::MouseRecord *record = nullptr;
    if (dynamic_cast<TovView *>(gui.viewList.GetView(id)))
        record = &gui.FindView(id)->mouse;
    else if (TovBitmapView *canvas = gui.FindCanvas(id))
        record = &canvas->mouse;
    else
        gui.Error(id, gui_text::KIND_VIEW);
    const platform::MouseRecord &m = *record;
    return std::to_string(m.mouseX) + ":" + std::to_string(m.mouseY) + ":" +
           std::to_string(m.leftButton) + ":" + std::to_string(m.middleButton) + ":" +
           std::to_string(m.rightButton);
}

int tov_gui::IsMouseIn(TovGui &gui, const char *id)
{
    return 1 - gui.FindView(id)->mouse.mouseOutside;
}

// MOUSE SET "Hide" / "Show" / "Obscure" (hidden until the mouse moves); anything else ends
// the program with "Unknown option".
void tov_gui::MouseSet(TovGui &gui, const char *option)
{
    switch (first_match(option, options::mouse_set)) {
    case options::msHIDE:
        QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        break;
    case options::msSHOW:
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        gui.cursorObscured = false;
        break;
    case options::msOBSCURE:
        if (!gui.cursorObscured)
            QApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        gui.cursorObscured = true;
        break;
    default:
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    }
}

// KEYBOARD MESSAGE$: the key held down in the view while it has the focus.
std::string tov_gui::KeyboardMessages(TovGui &gui, const char *id)
{
    TovView *view = gui.FindView(id);
    return view->hasFocus() ? view->keyText : std::string();
}
