// The one bridge from the interpreter thread to the GUI thread: a call runs a closure on
// the GUI thread and waits for it; and the flush before any wait. Depends on QtCore only.
#pragma once

#include <functional>

#include "platform/Export.h"

namespace platform {

// Thrown by GUI code that has reported an error; the bridge catches it on the GUI thread.
struct Abort {};

// Runs `work` on the GUI thread and returns when it has finished: directly when already on
// the GUI thread (a queued call to the own thread would deadlock), else through the GUI
// thread's event queue. Returns false if `work` ended with Abort.
TOV_EXPORT bool call(const std::function<void()> &work);

bool onGuiThread();

// While a caller waits for the GUI thread it asks `interrupted` every 50 ms; when that is
// true (a signal is to end the program), it gives the call up and calls `abandon`, which
// ends the process and does not return.
TOV_EXPORT void setWaitInterrupt(bool (*interrupted)(), void (*abandon)());
// For other waits of the interpreter thread (a message to another application): ends the
// process as above when a signal is to end the program.
TOV_EXPORT void abandonIfInterrupted();

// Hands everything the program has written so far to the readers of its output streams
// (standard output and its open files). Called whenever the interpreter is about to wait
// (the pause of message$ and the other polling functions, a modal alert or panel), so that
// a pipe or a file watcher sees what a terminal would.
TOV_EXPORT void flushBeforeWaiting();

} // namespace platform
