// The one bridge from the interpreter thread to the GUI thread: a call runs a closure on
// the GUI thread and waits for it. Depends on QtCore only.
#pragma once

#include <chrono>
#include <functional>

#include "platform/Export.h"

namespace platform {

// Thrown by GUI code that has reported an error; the bridge catches it on the GUI thread.
struct Abort {};

// Runs `work` on the GUI thread and returns when it has finished: directly when already on
// the GUI thread (a blocking queued call to the own thread would deadlock), else through
// the GUI thread's event queue. Returns false if `work` ended with Abort.
TOV_EXPORT bool call(const std::function<void()> &work);

bool onGuiThread();

// When the GUI thread last ran a call from the interpreter: windows pace their repaints
// while calls come one after another (see Window).
std::chrono::steady_clock::time_point lastCallTime();

} // namespace platform
