// The menu family: MENU, SUBMENU, MENU SET and SUBMENU SET (radio mode and item options),
// SHORTCUT and POPUPMENU. Runs on the GUI thread. A view's menu bar is created by its first
// MENU or SUBMENU, along the top of the view, following its left, right and top edges;
// menus are found by title (the last one wins), items from the top (the first one wins).
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <map>
#include <string>
#include <vector>

#include "gui/TovGui.h"
#include "gui/TovInterface.h"
#include "gui/TovView.h"
#include "gui/TovWindow.h"
#include "gui/messages.h"
#include "gui/options.h"
#include "gui/statements.h"
#include "platform/Frame.h"
#include "widgets/TovMenu.h"
#include "widgets/shortcut_text.h"

namespace
{
// A title or label after localisation, byte for byte (without a catalog, the text itself).
std::string localised(TovGui &gui, const char *text)
{
    const char *shown = gui.app->Localize() && gui.app->translate ? gui.app->translate(text) : text;
    return shown ? shown : "";
}

QKeySequence keysOf(const char *shortcut)
{
    return keySequence(shortcut_text::parse(shortcut ? shortcut : ""));
}

// The menu bar keeps the width of its view and the height its items need.
void fitMenuBar(QMenuBar *bar)
{
    const QRectF frame(0, 0, platform::frame(bar).right(), bar->sizeHint().height() - 1);
    platform::setFrame(bar, frame);
    bar->setGeometry(platform::pixels(frame));
}

QMenuBar *menuBarFor(TovView *view)
{
    if (QMenuBar *bar = findMenuBar(view))
        return bar;
    auto *bar = new QMenuBar(view);
    bar->setObjectName(QStringLiteral("menubar"));
    // Inside the view on every desktop, never moved into a global menu.
    bar->setNativeMenuBar(false);
    platform::setFrame(bar, QRectF(0, 0, view->width() - 1, 0));
    platform::setFollowMode(bar, platform::B_FOLLOW_LEFT_RIGHT | platform::B_FOLLOW_TOP);
    fitMenuBar(bar);
    bar->show();
    return bar;
}

TovMenu *submenuOf(QAction *action)
{
    return dynamic_cast<TovMenu *>(action->menu<QMenu *>());
}

// The title of an entry of a menu or menu bar: a submenu's title or an item's label.
bool entryNamed(QAction *action, const std::string &name)
{
    if (TovMenu *menu = submenuOf(action))
        return menu->title == name;
    auto *item = dynamic_cast<TovMenuItem *>(action);
    return item && item->label == name;
}

// The menus of the bar titled `title`, in their order.
std::vector<TovMenu *> menusTitled(QMenuBar *bar, const std::string &title)
{
    std::vector<TovMenu *> found;
    for (QAction *action : bar->actions())
        if (TovMenu *menu = submenuOf(action); menu && menu->title == title)
            found.push_back(menu);
    return found;
}

// The submenus of `menu` titled `title`, in their order.
std::vector<TovMenu *> submenusTitled(TovMenu *menu, const std::string &title)
{
    std::vector<TovMenu *> found;
    for (QAction *action : menu->actions())
        if (TovMenu *submenu = submenuOf(action); submenu && submenu->title == title)
            found.push_back(submenu);
    return found;
}

// The last menu titled `title`, appended at the right of the bar when there is none.
TovMenu *menuFor(QMenuBar *bar, const std::string &title)
{
    const std::vector<TovMenu *> menus = menusTitled(bar, title);
    if (!menus.empty())
        return menus.back();
    auto *menu = new TovMenu(title, bar);
    bar->addMenu(menu);
    return menu;
}

// The owners of a window's key combinations (menu items and window shortcuts), kept by
// the window as a child object so that they go with it.
class KeyOwners : public QObject
{
  public:
    explicit KeyOwners(QObject *window) : QObject(window) {}
    std::map<QString, QPointer<QObject>> owners;
};

// Gives `keys` to `owner`, taking them from their earlier owner in the window, so that the
// newest owner answers them (two owners would leave Qt answering neither).
void takeKeys(TovWindow *window, const QKeySequence &keys, QObject *owner)
{
    if (keys.isEmpty())
        return;
    KeyOwners *known = nullptr;
    for (QObject *child : window->children())
        if ((known = dynamic_cast<KeyOwners *>(child)))
            break;
    if (!known)
        known = new KeyOwners(window);
    QPointer<QObject> &slot = known->owners[keys.toString(QKeySequence::PortableText)];
    if (auto *shortcut = qobject_cast<QShortcut *>(slot.data()))
        delete shortcut;
    else if (auto *action = qobject_cast<QAction *>(slot.data()))
        action->setShortcut(QKeySequence());
    slot = owner;
}

// Appends a separator for "--", else an item that reports `code` when chosen.
void appendItem(TovMenu *menu, const std::string &label, const char *code, const QKeySequence &keys,
                TovWindow *window)
{
    if (label == "--") {
        menu->addSeparator();
        return;
    }
    auto *item = new TovMenuItem(label, code, menu);
    takeKeys(window, keys, item);
    item->setShortcut(keys);
    menu->addAction(item);
}

// The first entry of `menu` named `name` (an item or a submenu), or null.
QAction *firstEntry(TovMenu *menu, const std::string &name)
{
    for (QAction *action : menu->actions())
        if (entryNamed(action, name))
            return action;
    return nullptr;
}

// Carries out one of the item options of MENU SET and SUBMENU SET.
void applyOption(QAction *entry, int option)
{
    auto *item = dynamic_cast<TovMenuItem *>(entry);
    switch (option) {
    case options::moDISABLE:
        entry->setEnabled(false);
        break;
    case options::moENABLE:
        entry->setEnabled(true);
        break;
    default: {
        const bool mark = option == options::moMARK;
        if (item) {
            item->SetMarked(mark);
        } else {
            entry->setCheckable(mark);
            entry->setChecked(mark);
        }
    }
    }
}

// The menu bar of a registered view for the SET forms, or null when it has none; an
// unknown view ends the program (kind "VIEW", or "Unable to lock window").
QMenuBar *existingMenuBar(TovGui &gui, const char *viewId)
{
    return findMenuBar(gui.FindView(viewId));
}
} // namespace

// MENU head$, item$, shortcut$, view$: an item (or a separator for "--") at the end of the
// menu titled head$, which is created at the right of the bar when missing. Ends the
// program for an unknown view ("VIEW") or one outside a window ("Unable to lock window").
void tov_gui::CreateMenu(TovGui &gui, const char *head, const char *item, const char *shortcut,
                         const char *viewId)
{
    const QKeySequence keys = keysOf(shortcut);
    TovWindow *window;
    TovView *view = gui.FindView(viewId, &window);
    QMenuBar *bar = menuBarFor(view);
    appendItem(menuFor(bar, localised(gui, head)), localised(gui, item), "TVme", keys, window);
    fitMenuBar(bar);
}

// SUBMENU head$, subhead$, item$, shortcut$, view$: an item at the end of the submenu
// titled subhead$ of the menu head$. A plain item of that label becomes the submenu in its
// place; subhead$ "--" does nothing at all. Errors as for MENU.
void tov_gui::SubMenu(TovGui &gui, const char *head, const char *subhead, const char *item,
                      const char *shortcut, const char *viewId)
{
    const QKeySequence keys = keysOf(shortcut);
    const std::string subtitle = localised(gui, subhead);
    if (subtitle == "--")
        return;
    TovWindow *window;
    TovView *view = gui.FindView(viewId, &window);
    QMenuBar *bar = menuBarFor(view);
    TovMenu *menu = menuFor(bar, localised(gui, head));
    TovMenu *submenu = nullptr;
    if (QAction *entry = firstEntry(menu, subtitle)) {
        submenu = submenuOf(entry);
        if (!submenu) {
            const QList<QAction *> entries = menu->actions();
            const qsizetype at = entries.indexOf(entry);
            QAction *next = at + 1 < entries.size() ? entries.at(at + 1) : nullptr;
            delete entry;
            submenu = new TovMenu(subtitle, menu);
            menu->insertMenu(next, submenu);
        }
    } else {
        submenu = new TovMenu(subtitle, menu);
        menu->addMenu(submenu);
    }
    appendItem(submenu, localised(gui, item), "TVsu", keys, window);
    fitMenuBar(bar);
}

// MENU SET head$, radio, view$: radio mode of the first menu titled head$ on (radio not 0)
// or off. A missing bar or menu is passed over; view errors as for MENU.
void tov_gui::MenuSetRadio(TovGui &gui, const char *head, int radio, const char *viewId)
{
    QMenuBar *bar = existingMenuBar(gui, viewId);
    if (!bar)
        return;
    const std::vector<TovMenu *> menus = menusTitled(bar, localised(gui, head));
    if (!menus.empty())
        menus.front()->SetRadioMode(radio != 0);
}

// SUBMENU SET head$, subhead$, radio, view$: radio mode of the first submenu titled
// subhead$ in the first menu titled head$ that has one.
void tov_gui::SubMenuSetRadio(TovGui &gui, const char *head, const char *subhead, int radio,
                              const char *viewId)
{
    QMenuBar *bar = existingMenuBar(gui, viewId);
    if (!bar)
        return;
    const std::string subtitle = localised(gui, subhead);
    for (TovMenu *menu : menusTitled(bar, localised(gui, head))) {
        const std::vector<TovMenu *> submenus = submenusTitled(menu, subtitle);
        if (!submenus.empty()) {
            submenus.front()->SetRadioMode(radio != 0);
            return;
        }
    }
}

// MENU SET head$, item$, option$, view$: "disable", "enable", "mark" or "plain" (the last
// of the table found wins) for the first item item$ of every menu titled head$. An option
// with none of the words ends the program with "Unknown option" before the view is looked
// at; missing menus and items are passed over.
void tov_gui::MenuSetOption(TovGui &gui, const char *head, const char *item, const char *option,
                            const char *viewId)
{
    const int action = last_match(option, options::menu_item_options);
    if (action < 0)
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    QMenuBar *bar = existingMenuBar(gui, viewId);
    if (!bar)
        return;
    const std::string label = localised(gui, item);
    for (TovMenu *menu : menusTitled(bar, localised(gui, head)))
        if (QAction *entry = firstEntry(menu, label))
            applyOption(entry, action);
}

// SUBMENU SET head$, subhead$, item$, option$, view$: as MENU SET, for the first item item$
// of every submenu subhead$ of every menu head$.
void tov_gui::SubMenuSetOption(TovGui &gui, const char *head, const char *subhead, const char *item,
                               const char *option, const char *viewId)
{
    const int action = last_match(option, options::menu_item_options);
    if (action < 0)
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    QMenuBar *bar = existingMenuBar(gui, viewId);
    if (!bar)
        return;
    const std::string subtitle = localised(gui, subhead), label = localised(gui, item);
    for (TovMenu *menu : menusTitled(bar, localised(gui, head)))
        for (TovMenu *submenu : submenusTitled(menu, subtitle))
            if (QAction *entry = firstEntry(submenu, label))
                applyOption(entry, action);
}

// SHORTCUT view$, shortcut$, message$: the key combination (with Ctrl, the command key)
// queues message$ + "|" in the view's window, wherever the focus is in it. An unknown
// view, or one outside a window, ends the program with the type error "VIEW". A later
// shortcut of the same keys takes them over.
void tov_gui::ShortCut(TovGui &gui, const char *viewId, const char *shortcut, const char *message)
{
    auto *view = dynamic_cast<TovView *>(gui.viewList.GetView(viewId));
    TovWindow *window = view ? view->Window() : nullptr;
    if (!window)
        gui.Error(viewId, gui_text::KIND_VIEW);
    const QKeySequence keys = keysOf(shortcut);
    if (keys.isEmpty())
        return;
    auto *key = new QShortcut(keys, window);
    takeKeys(window, keys, key);
    key->setContext(Qt::WindowShortcut);
    const std::string text = message ? message : "";
    QObject::connect(key, &QShortcut::activated, window, [window, text] {
        window->MessageReceived(
            "TVsh", nullptr, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    });
}

// POPUPMENU x,y, items$, view$: a modal pop-up menu at (x,y) of the view with the pieces of
// items$ between "|" ("--" a separator), each localised. Returns the chosen label, or ""
// when it is dismissed. Windows keep queuing their texts meanwhile. View errors as for MENU.
std::string tov_gui::PopUpMenu(TovGui &gui, double x, double y, const char *items,
                               const char *viewId)
{
    TovView *view = gui.FindView(viewId);
    TovPopUpMenu menu(view);
    const std::string all = items ? items : "";
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = all.find('|', start);
        const std::string piece =
            all.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (piece == "--")
            menu.addSeparator();
        else
            menu.AddEntry(localised(gui, piece.c_str()));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    const QPointF at(platform::coordinate(x), platform::coordinate(y));
    return menu.Go(view->mapToGlobal(at.toPoint()));
}
