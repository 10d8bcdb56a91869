// The menu classes: titles and labels kept byte for byte, check marks, radio mode, the
// report of a chosen item to its window, and the pop-up menu's modal run.
#include "widgets/TovMenu.h"

#include <QMenuBar>
#include <QPointer>

#include "gui/TovWindow.h"

QString menuLabel(const std::string &label)
{
    QString shown = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    shown.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return shown;
}

namespace
{
// The Qt key of a character: letters and other characters by their upper-case code
// point, the few control characters that name keys by those keys; others name none.
int qtKey(char32_t key)
{
    switch (key) {
    case 0x08:
        return Qt::Key_Backspace;
    case 0x09:
        return Qt::Key_Tab;
    case 0x0A:
    case 0x0D:
        return Qt::Key_Return;
    case 0x1B:
        return Qt::Key_Escape;
    case 0x7F:
        return Qt::Key_Delete;
    default:
        break;
    }
    if (key < 0x20 || key > 0x10FFFF || (key >= 0xD800 && key <= 0xDFFF))
        return 0;
    if (key < 0x10000)
        return QChar(static_cast<char16_t>(key)).toUpper().unicode();
    return static_cast<int>(key);
}
} // namespace

QKeySequence keySequence(const shortcut_text::parsed &shortcut)
{
    const int key = qtKey(shortcut.key);
    if (key == 0)
        return QKeySequence();
    Qt::KeyboardModifiers modifiers = Qt::ControlModifier;
    if (shortcut.modifiers & shortcut_text::B_SHIFT_KEY)
        modifiers |= Qt::ShiftModifier;
    if (shortcut.modifiers & shortcut_text::B_CONTROL_KEY)
        modifiers |= Qt::AltModifier;
    if (shortcut.modifiers & shortcut_text::B_OPTION_KEY)
        modifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(key)));
}

TovMenu::TovMenu(const std::string &menuTitle, QWidget *parent) : QMenu(parent), title(menuTitle)
{
    setTitle(menuLabel(title));
    setProperty("tovTitle", QByteArray::fromStdString(title));
}

TovMenuItem::TovMenuItem(const std::string &itemLabel, const char *itemCode, TovMenu *menu)
    : QAction(menuLabel(itemLabel), menu), label(itemLabel), code(itemCode)
{
    setProperty("tovLabel", QByteArray::fromStdString(label));
    // Items in a menu bar's menus answer their shortcuts wherever the focus is in the
    // window; a focused text field still keeps the keys of its own editing (Ctrl+C, V, X,
    // Z, A), since Qt offers them to it first.
    setShortcutContext(Qt::WindowShortcut);
    QObject::connect(this, &QAction::triggered, this, [this] { Chosen(); });
}

void TovMenuItem::SetMarked(bool on)
{
    auto *menu = dynamic_cast<TovMenu *>(parent());
    if (on && menu && menu->RadioMode())
        for (QAction *other : menu->actions())
            if (auto *item = dynamic_cast<TovMenuItem *>(other); item && item != this)
                item->SetMarked(false);
    marked = on;
    // Only a marked item is checkable, so an unmarked one shows no empty box.
    setCheckable(on);
    setChecked(on);
}

// Qt toggles a checkable action before it reports the choice: the mark is put back as the
// program left it (a marked item stays marked), or set by radio mode.
void TovMenuItem::Chosen()
{
    auto *menu = dynamic_cast<TovMenu *>(parent());
    SetMarked(menu && menu->RadioMode() ? true : marked);
    QWidget *holder = menu;
    while (holder && !qobject_cast<QMenuBar *>(holder))
        holder = holder->parentWidget();
    if (TovWindow *window = holder ? dynamic_cast<TovWindow *>(holder->window()) : nullptr)
        window->MessageReceived(code, this);
}

TovPopUpMenu::TovPopUpMenu(QWidget *parent) : QMenu(parent)
{
    setObjectName("TovPopup");
}

void TovPopUpMenu::AddEntry(const std::string &label)
{
    QAction *entry = addAction(menuLabel(label));
    entry->setProperty("tovLabel", QByteArray::fromStdString(label));
}

std::string TovPopUpMenu::Go(const QPoint &screenPoint)
{
    QPointer<QAction> chosen = exec(screenPoint);
    return chosen ? chosen->property("tovLabel").toByteArray().toStdString() : std::string();
}

QMenuBar *findMenuBar(QWidget *view)
{
    return view ? view->findChild<QMenuBar *>(QStringLiteral("menubar")) : nullptr;
}
