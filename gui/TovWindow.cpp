// TovWindow: close box and activation texts, and the dispatch of control messages.
#include "gui/TovWindow.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <cstdio>
#include <cstring>

TovWindow::TovWindow(const std::string &windowId, const std::string &title)
    : id(windowId), name(title)
{
}

std::string TovWindow::getMessages()
{
    std::string all = windowMessages + viewMessages;
    windowMessages.clear();
    viewMessages.clear();
    return all;
}

void TovWindow::closeRequested()
{
    queueEvent(windowMessages, id + ":_QuitRequested|");
}

namespace
{
// Past this size a pending buffer coalesces a text equal to its last one; past the limit
// it drops its oldest texts, so that a flood of events the program never reads can not
// take the machine's memory.
constexpr std::size_t COALESCE_AFTER = 64 * 1024;
constexpr std::size_t PENDING_LIMIT = 1024 * 1024;
bool dropWarned = false;
} // namespace

void queueEvent(std::string &buffer, const std::string &text)
{
    if (buffer.size() > COALESCE_AFTER && buffer.size() >= text.size() &&
        buffer.compare(buffer.size() - text.size(), text.size(), text) == 0)
        return;
    buffer += text;
    if (buffer.size() <= PENDING_LIMIT)
        return;
    // Keep the newest half, cut at the end of a text.
    std::size_t cut = buffer.find('|', buffer.size() - PENDING_LIMIT / 2);
    cut = cut == std::string::npos ? buffer.size() : cut + 1;
    buffer.erase(0, cut);
    if (!dropWarned) {
        dropWarned = true;
        std::fputs("---Warning: events are coming faster than the program reads them; the oldest "
                   "were dropped\n",
                   stderr);
    }
}

void TovWindow::activated(bool active)
{
    activation = active ? 1 : 0;
}

namespace
{
std::string utf8(const QString &text)
{
    return text.toStdString();
}

std::string nameOf(const QObject *object)
{
    return object ? utf8(object->objectName()) : "";
}

// The Qt widget of kind `Part` that does the work of a control: the control itself, or the
// part of a composite control (the bar of a slider, the field of a text control).
template <typename Part> Part *partOf(QObject *control)
{
    if (auto *part = qobject_cast<Part *>(control))
        return part;
    return control ? control->findChild<Part *>() : nullptr;
}

// The text of a chosen menu item: the name of the view that holds the menu bar, the titles
// of the item's menu and of the menus above it (property "tovTitle"), then the item's
// label (property "tovLabel"), separated by colons. Nothing when the item is in no menu bar.
std::string menuItemText(const QAction *item)
{
    std::string titles;
    QObject *menu = item->parent();
    while (auto *inside = qobject_cast<QMenu *>(menu)) {
        titles = inside->property("tovTitle").toByteArray().toStdString() + ":" + titles;
        menu = inside->parent();
    }
    auto *bar = qobject_cast<QMenuBar *>(menu);
    if (!bar || !bar->parentWidget())
        return std::string();
    return nameOf(bar->parentWidget()) + ":" + titles +
           item->property("tovLabel").toByteArray().toStdString() + "|";
}

} // namespace

void TovWindow::MessageReceived(const char *code, QObject *source, const QString &text)
{
    const std::string sender = nameOf(source);
    std::string out;
    if (!std::strcmp(code, "TVbu") || !std::strcmp(code, "TVrb")) {
        out += sender + "|";
    } else if (!std::strcmp(code, "TVcb")) {
        // A check box keeps an integer value; only 1 is "ON".
        const QVariant value = source ? source->property("tovValue") : QVariant();
        auto *box = qobject_cast<QAbstractButton *>(source);
        const bool on = value.isValid() ? value.toInt() == 1 : box && box->isChecked();
        out += sender + ":" + (on ? "ON|" : "OFF|");
    } else if (!std::strcmp(code, "TVsl")) {
        auto *slider = partOf<QAbstractSlider>(source);
        out += sender + ":" + std::to_string(slider ? slider->value() : 0) + "|";
    } else if (!std::strcmp(code, "TVco")) {
        const QColor colour = source ? source->property("tovColor").value<QColor>() : QColor();
        out += sender + ":" + std::to_string(colour.red()) + ":" + std::to_string(colour.green()) +
               ":" + std::to_string(colour.blue()) + "|";
    } else if (!std::strcmp(code, "TVtc")) {
        auto *edit = partOf<QLineEdit>(source);
        const QString shown = edit     ? edit->text()
                              : source ? source->property("text").toString()
                                       : QString();
        out += sender + ":" + utf8(shown) + "|";
    } else if (!std::strcmp(code, "TVdb")) {
        auto *box = qobject_cast<QComboBox *>(source);
        out += sender + ":" + utf8(box && text.isNull() ? box->currentText() : text) + "|";
    } else if (!std::strcmp(code, "TVme") || !std::strcmp(code, "TVsu")) {
        if (auto *action = qobject_cast<QAction *>(source))
            out += menuItemText(action);
    } else if (!std::strcmp(code, "TVli") || !std::strcmp(code, "TVls") ||
               !std::strcmp(code, "TVti") || !std::strcmp(code, "TVts")) {
        // Lists and trees alike: a tree box reports the position in its full list.
        auto *list = dynamic_cast<const TovItemList *>(source);
        const int position = list ? list->SelectedPosition() : 0;
        if (position <= 0)
            return;
        out +=
            sender + (code[3] == 'i' ? ":_Invoke:" : ":_Select:") + std::to_string(position) + "|";
    } else if (!std::strcmp(code, "TVsh")) {
        if (!text.isNull())
            out += utf8(text) + "|";
    }
    if (!out.empty())
        queueEvent(windowMessages, out);
}
