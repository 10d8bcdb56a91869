// The one bridge from the interpreter thread to the GUI thread: a call runs a closure on
// the GUI thread and waits for it; a post hands over work that is not waited for. Calls and
// posts run on the GUI thread in the order they were handed over. And the flush before any
// wait. Depends on QtCore only.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/Export.h"

namespace platform
{

// Thrown by GUI code that has reported an error; the bridge catches it on the GUI thread.
struct Abort {
};

// Runs `run(context)` on the GUI thread and returns when it has finished: directly when
// already on the GUI thread (a queued call to the own thread would deadlock), else as one
// hand-off to the GUI thread, behind the calls handed over before it. Returns false if it
// ended with Abort.
TOV_EXPORT bool callWith(void (*run)(void *context), void *context);

// The same for any callable: `work` is called by reference, nothing is copied or allocated.
template <typename Work> bool call(Work &&work)
{
    using Callable = std::remove_reference_t<Work>;
    return callWith([](void *context) { (*static_cast<Callable *>(context))(); },
                    const_cast<void *>(static_cast<const void *>(&work)));
}

bool onGuiThread();

// Work handed to the GUI thread without waiting for it; deleted once it has run.
class TOV_EXPORT Posted
{
  public:
    virtual ~Posted() = default;
    // Runs on the GUI thread; an Abort thrown here is the work's own business (no caller
    // waits to hear of it), the bridge only keeps it from reaching the event loop.
    virtual void Run() = 0;
};

// Queues `work` for the GUI thread and returns at once; it runs behind everything handed
// over before it, and a later call waits for it.
TOV_EXPORT void post(std::unique_ptr<Posted> work);
// How many posted pieces of work have not run yet.
TOV_EXPORT std::size_t postedBacklog();
// On the GUI thread: runs now the posted work at the head of the queue, up to the first
// call that a caller waits for, so that whatever looks at the GUI's state (a repaint, a
// grab of a view's pixels) sees all that was posted before it looked. Does nothing while
// the GUI thread is in the middle of running the queue (the order would break).
TOV_EXPORT void runPostedAhead();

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
