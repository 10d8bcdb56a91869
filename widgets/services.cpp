// The alert and clipboard statements: ALERT (statement and function), CLIPBOARD COPY and
// CLIPBOARD PASTE$. Runs on the GUI thread; an alert waits in a modal loop of its own
// while the windows keep queuing their texts. None of them can end the program.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <cstring>

#include "gui/TovGui.h"
#include "gui/options.h"
#include "gui/statements.h"
#include "widgets/TovAlert.h"

namespace
{
int alertType(const char *type)
{
    return first_match(type, options::alert_types, TovAlert::B_EMPTY_ALERT);
}

constexpr const char *PLAIN_TEXT = "text/plain";
} // namespace

// ALERT text$, button$, type$: one button, labelled button$ even when it is empty.
void tov_gui::Alert(TovGui &gui, const char *text, const char *button, const char *type)
{
    TovAlert alert(gui.L(text), {gui.L(button)}, alertType(type));
    alert.Go();
}

// ALERT text$, button1$, button2$, button3$, type$: button2$ and button3$ are left out when
// empty. Returns 1, 2 or 3 for the button pressed, 0 for Escape or the close box.
int tov_gui::AlertChoice(TovGui &gui, const char *text, const char *button1, const char *button2,
                         const char *button3, const char *type)
{
    QStringList buttons{gui.L(button1)};
    if (button2 && *button2)
        buttons.append(gui.L(button2));
    if (button3 && *button3)
        buttons.append(gui.L(button3));
    TovAlert alert(gui.L(text), buttons, alertType(type));
    return alert.Go();
}

// CLIPBOARD COPY text$: the bytes of text$ as "text/plain" (UTF-8 for other programs) on
// the system clipboard. The desktop's clipboard manager, when one runs, keeps them after
// the program has ended.
void tov_gui::ClipboardCopy(TovGui &, const char *text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(PLAIN_TEXT), QByteArray(text ? text : ""));
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

// CLIPBOARD PASTE$: the clipboard's text, byte for byte, or "" when it holds none.
std::string tov_gui::ClipboardPaste(TovGui &)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data || !data->hasFormat(QString::fromLatin1(PLAIN_TEXT)))
        return std::string();
    const QByteArray bytes = data->data(QString::fromLatin1(PLAIN_TEXT));
    // A C string ends at its first zero byte; a text with one is cut there.
    return std::string(bytes.constData(),
                       strnlen(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
