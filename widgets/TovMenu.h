// The menu classes of the desktop layer's menus: TovMenu (a menu or submenu of a menu bar,
// found by its title), TovMenuItem (an item that reports itself to its window, with a
// check mark that clicking does not toggle) and TovPopUpMenu (the menu of POPUPMENU), and
// the mapping of shortcut texts to Qt key sequences. Depends on Qt Widgets.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QString>
#include <string>

#include "widgets/shortcut_text.h"

class QMenuBar;

// A label as a menu shows it: "&" is a plain character and a tab would split the label
// into text and shortcut, so both are kept from Qt's reading of them.
QString menuLabel(const std::string &label);

// The key sequence of a parsed shortcut text: the command key is Ctrl, shift is Shift,
// control is Alt and option is Meta (the Super key); no key gives an empty sequence.
QKeySequence keySequence(const shortcut_text::parsed &shortcut);

// A menu of a menu bar, or a submenu of such a menu. Its title is the exact text (after
// localisation) that statements find it by; the window reads it as the property
// "tovTitle" when an item is chosen.
class TovMenu : public QMenu
{
  public:
    TovMenu(const std::string &title, QWidget *parent);
    const std::string title;
    // In radio mode marking an item unmarks the others, and choosing an item marks it.
    void SetRadioMode(bool on) { radioMode = on; }
    bool RadioMode() const { return radioMode; }

  private:
    bool radioMode = false;
};

// An item of a TovMenu. When chosen it sends its code ("TVme" in a menu, "TVsu" in a
// submenu) to the window that holds the menu bar; the window reads its label as the
// property "tovLabel".
class TovMenuItem : public QAction
{
  public:
    TovMenuItem(const std::string &label, const char *code, TovMenu *menu);
    const std::string label;
    // Shows or removes the check mark (in radio mode, marking unmarks the other items).
    void SetMarked(bool on);
    bool Marked() const { return marked; }

  private:
    void Chosen();
    const char *const code;
    bool marked = false;
};

// The menu of POPUPMENU: entries without messages, shown at a point until an entry is
// chosen or the menu is dismissed.
class TovPopUpMenu : public QMenu
{
  public:
    explicit TovPopUpMenu(QWidget *parent);
    // An entry labelled `label` (separators are added as such).
    void AddEntry(const std::string &label);
    // Shows the menu at `screenPoint` and waits; the chosen entry's label, or "" when the
    // menu was closed without a choice.
    std::string Go(const QPoint &screenPoint);
};

// The menu bar named "menubar" among the descendants of `view`, or null.
QMenuBar *findMenuBar(QWidget *view);
