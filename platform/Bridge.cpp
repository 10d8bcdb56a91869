// The bridge to the GUI thread: a queued call on the application object, waited for by the
// calling thread with a short spin, then a sleep that looks for interruptions; the flush of
// the output streams before a wait.
#include "platform/Bridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

namespace platform {

namespace {
bool run_caught(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const Abort &) {
        return false;
    }
}

bool (*interrupted)() = nullptr;
void (*abandon)() = nullptr;

// What the caller and the GUI thread share for one call; it outlives an abandoned caller.
struct Pending {
    std::mutex mutex;
    std::condition_variable done_signal;
    std::atomic<bool> done{false};
    bool abandoned = false;
    bool succeeded = false;
};

// Most calls finish within a few microseconds: the caller spins that long before it sleeps.
constexpr auto SPIN = std::chrono::microseconds(30);
// A sleeping caller looks for interruptions this often.
constexpr auto POLL = std::chrono::milliseconds(50);
} // namespace

namespace {
// Written and read on the GUI thread only.
std::chrono::steady_clock::time_point lastCall;
} // namespace

std::chrono::steady_clock::time_point lastCallTime() { return lastCall; }

bool onGuiThread()
{
    QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void setWaitInterrupt(bool (*isInterrupted)(), void (*abandonWait)())
{
    interrupted = isInterrupted;
    abandon = abandonWait;
}

void abandonIfInterrupted()
{
    if (interrupted && interrupted() && abandon)
        abandon();
}

bool call(const std::function<void()> &work)
{
    if (onGuiThread())
        return run_caught(work);
    auto pending = std::make_shared<Pending>();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [pending, &work] {
            {
                std::lock_guard<std::mutex> lock(pending->mutex);
                if (pending->abandoned)
                    return;
            }
            const bool succeeded = run_caught(work);
            lastCall = std::chrono::steady_clock::now();
            std::lock_guard<std::mutex> lock(pending->mutex);
            pending->succeeded = succeeded;
            pending->done = true;
            pending->done_signal.notify_one();
        },
        Qt::QueuedConnection);
    const auto spin_end = std::chrono::steady_clock::now() + SPIN;
    while (!pending->done.load(std::memory_order_acquire) &&
           std::chrono::steady_clock::now() < spin_end)
        ;
    std::unique_lock<std::mutex> lock(pending->mutex);
    while (!pending->done) {
        if (pending->done_signal.wait_for(lock, POLL, [&] { return pending->done.load(); }))
            break;
        if (interrupted && interrupted()) {
            // The GUI thread may never answer (a wedged display): the call is given up and
            // the process ends through `abandon`, which does not return.
            pending->abandoned = true;
            lock.unlock();
            if (abandon)
                abandon();
            lock.lock();
        }
    }
    return pending->succeeded;
}

void flushBeforeWaiting() { std::fflush(nullptr); }

} // namespace platform
