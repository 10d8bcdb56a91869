// TovWindow: a program's top-level window. It queues the texts of its close box, its
// activation and its controls for message$, and holds the layout for views created later.
#pragma once

#include "platform/Export.h"

#include <QString>
#include <string>

#include "platform/Window.h"

class TovView;

// A list box or tree box, as its selection and invocation texts see it.
class TOV_EXPORT TovItemList
{
  public:
    virtual ~TovItemList() = default;
    // The 1-based position of the selected item (in a tree box, in the full list, where
    // items hidden under a collapsed head count too), 0 when none is selected.
    virtual int SelectedPosition() const = 0;
};

// Appends an event text to a pending buffer: past 64 KB a text equal to the buffer's last
// one is coalesced, past 1 MB the oldest texts are dropped (one warning line on standard
// error per process), so a flood the program never reads stays bounded.
TOV_EXPORT void queueEvent(std::string &buffer, const std::string &text);

class TOV_EXPORT TovWindow : public platform::Window
{
  public:
    TovWindow(const std::string &id, const std::string &title);

    // Resizing mode of views and widgets created later; -1 is "standard".
    int layout = -1;
    // -1 unchanged, 1 activated, 0 deactivated since the last message$.
    int activation = -1;
    std::string viewMessages;
    std::string windowMessages;
    const std::string id;
    // The title the window was opened with; activation texts start with it.
    const std::string name;
    TovView *mainView = nullptr;

    // The window's pending texts, window buffer first; both buffers are emptied.
    std::string getMessages();

    // A control of the window was invoked: appends the text of its message code
    // ("TVbu", "TVcb", ...) to the window buffer. `source` is the control (or menu action,
    // list or tree box, drop box) that sent it; shortcuts carry their text in `text`, and a
    // drop box the label of the item chosen. A menu item names itself by its property
    // "tovLabel" and its menus by their "tovTitle".
    void MessageReceived(const char *code, QObject *source, const QString &text = QString());

  protected:
    void closeRequested() override;
    void activated(bool active) override;
};
