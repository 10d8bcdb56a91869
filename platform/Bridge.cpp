// The bridge to the GUI thread. A call hands its closure over through one slot and waits,
// with a short spin, then a sleep that looks for interruptions. The GUI thread serves calls
// in bursts: after running one it watches the slot for a short while and runs the next at
// once, without a round through the event loop. A loop of GUI statements then costs about
// a microsecond per statement instead of one event-loop round (some 15 us), and item views
// lay themselves out once per burst instead of once per statement. A burst gives way to the
// event loop after a few milliseconds, so windows keep painting and taking input while a
// program adds 100,000 items; when the event loop then takes long (a view laying out a
// million items), the next burst may take three times as long, up to half a second, so
// that the program still gets most of the time. Also the flush of the output streams
// before a wait.
#include "platform/Bridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace platform {

namespace {
using clock_type = std::chrono::steady_clock;
// How long the GUI thread watches for the next call after one has finished (a program in a
// loop of GUI statements makes its next call within a few microseconds).
constexpr auto LINGER = std::chrono::microseconds(20);
// ... and after a call whose caller had gone to sleep, which takes a while to wake up: were
// the GUI thread back in the event loop by then, a view would lay itself out again before
// each of the next calls, and each call would find it busy and sleep in turn.
constexpr auto WAKING_LINGER = std::chrono::milliseconds(2);
// How long a burst of calls may keep the event loop waiting, at least and at most.
constexpr auto BURST = std::chrono::milliseconds(8);
constexpr auto LONGEST_BURST = std::chrono::milliseconds(500);
// Most calls finish within a few microseconds: the caller spins that long before it sleeps.
constexpr auto CALLER_SPIN = std::chrono::microseconds(20);
// A sleeping caller looks for interruptions this often.
constexpr auto POLL = std::chrono::milliseconds(50);

bool (*interrupted)() = nullptr;
void (*abandon)() = nullptr;

// One call in flight. The caller waits on it; an abandoned call is not run.
struct Call {
    explicit Call(const std::function<void()> &closure) : work(&closure) {}
    const std::function<void()> *work;
    std::mutex mutex;
    std::condition_variable doneSignal;
    std::atomic<bool> done{false};
    // The caller sleeps on `doneSignal` (it spun in vain).
    bool sleeping = false;
    bool abandoned = false;
    bool succeeded = false;
};

std::mutex callers;                   // one call at a time, whatever thread makes it
std::atomic<Call *> pending{nullptr}; // the call handed over and not yet taken
std::atomic<bool> serving{false};     // the GUI thread is in a burst and watches `pending`
// Kept by the GUI thread alone: whether the last burst was cut short with calls still
// coming, and when.
bool burstCut = false;
clock_type::time_point burstEnd;

// One turn of a wait loop: a pause for the first turns, then the processor goes to other
// threads, the partner among them when the machine has more threads to run than cores.
void relax(int turn)
{
    if (turn >= 64) {
        std::this_thread::yield();
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#else
    std::this_thread::yield();
#endif
}

bool run_caught(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const Abort &) {
        return false;
    }
}

// Runs a call on the GUI thread unless its caller gave it up, and wakes the caller; true if
// the caller was asleep.
bool finish(Call &call)
{
    {
        std::lock_guard<std::mutex> lock(call.mutex);
        if (call.abandoned)
            return false;
    }
    const bool succeeded = run_caught(*call.work);
    std::lock_guard<std::mutex> lock(call.mutex);
    call.succeeded = succeeded;
    call.done.store(true);
    call.doneSignal.notify_one();
    return call.sleeping;
}

void serve();

void post_serve()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), serve, Qt::QueuedConnection);
}

// A burst on the GUI thread: runs the calls handed over until none comes within the linger
// time or the burst has used its time. A call handed over just as the burst ends is seen by one
// side at least (both use sequentially consistent order): the caller finds `serving`
// false and posts a burst, or the burst finds `pending` set and posts the next one. A
// burst posted twice finds nothing and ends after LINGER.
void serve()
{
    serving.store(true);
    const auto start = clock_type::now();
    // The event loop's work since a burst that was cut short sets how long this one may be.
    const clock_type::duration budget =
        burstCut ? std::clamp<clock_type::duration>(3 * (start - burstEnd), BURST, LONGEST_BURST)
                 : clock_type::duration(BURST);
    burstCut = false;
    auto idle = start;
    clock_type::duration linger = LINGER;
    for (int turn = 0;; turn++) {
        if (Call *call = pending.exchange(nullptr)) {
            turn = 0;
            linger = finish(*call) ? clock_type::duration(WAKING_LINGER) : clock_type::duration(LINGER);
            idle = clock_type::now();
            if (idle - start > budget) {
                burstCut = true;
                burstEnd = idle;
                break;
            }
        } else if (clock_type::now() - idle > linger) {
            break;
        } else {
            relax(turn);
        }
    }
    serving.store(false);
    if (pending.load())
        post_serve();
}

// The caller's wait: a short spin, then sleeps that look for interruptions. The GUI thread
// may never answer (a wedged display): then the call is given up and the process ends
// through `abandon`, which does not return.
void await(Call &call)
{
    const auto spinEnd = clock_type::now() + CALLER_SPIN;
    for (int turn = 0; !call.done.load() && clock_type::now() < spinEnd; turn++)
        relax(turn);
    std::unique_lock<std::mutex> lock(call.mutex);
    call.sleeping = true;
    while (!call.done.load()) {
        if (call.doneSignal.wait_for(lock, POLL, [&] { return call.done.load(); }))
            break;
        if (interrupted && interrupted()) {
            call.abandoned = true;
            lock.unlock();
            if (abandon)
                abandon();
            lock.lock();
        }
    }
}
} // namespace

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
    std::lock_guard<std::mutex> one(callers);
    Call call(work);
    pending.store(&call);
    if (!serving.load())
        post_serve();
    await(call);
    return call.succeeded;
}

void flushBeforeWaiting() { std::fflush(nullptr); }

} // namespace platform
