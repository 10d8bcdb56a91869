// The bridge to the GUI thread. A call hands its closure over through one slot and waits.
// The GUI thread serves calls in bursts: after running one it watches the slot for a short
// while and runs the next at once, without a round through the event loop. A loop of GUI
// statements then costs about a microsecond per statement instead of one event-loop round
// (some 15 us), and item views lay themselves out once per burst instead of once per
// statement. A burst gives way to the event loop after a few milliseconds, so windows keep
// painting and taking input while a program adds 100,000 items; when the event loop then
// takes long (a view laying out a million items), the next burst may take three times as
// long, up to half a second, so that the program still gets most of the time.
#include "platform/Bridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace platform {

namespace {
using clock_type = std::chrono::steady_clock;
// How long the GUI thread watches for the next call after one has finished (a program in a
// loop of GUI statements makes its next call within a few microseconds).
constexpr auto LINGER = std::chrono::microseconds(20);
// How long a burst of calls may keep the event loop waiting, at least and at most.
constexpr auto BURST = std::chrono::milliseconds(8);
constexpr auto LONGEST_BURST = std::chrono::milliseconds(500);
// How long a caller spins for its result before it sleeps.
constexpr auto CALLER_SPIN = std::chrono::microseconds(20);

// One call in flight: the closure, then its outcome once `done` is 1.
struct Call {
    const std::function<void()> *work;
    bool finished = false;
    std::atomic<int> done{0};
};

std::mutex callers;                 // one call at a time, whatever thread makes it
std::atomic<Call *> pending{nullptr}; // the call handed over and not yet taken
std::atomic<bool> serving{false};   // the GUI thread is in a burst and watches `pending`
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

void serve();

void post_serve()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), serve, Qt::QueuedConnection);
}

// A burst on the GUI thread: runs the calls handed over until none comes within LINGER or
// the burst has lasted BURST. A call handed over just as the burst ends is seen by one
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
    for (int turn = 0;; turn++) {
        if (Call *call = pending.exchange(nullptr)) {
            turn = 0;
            call->finished = run_caught(*call->work);
            call->done.store(1);
            call->done.notify_one();
            idle = clock_type::now();
            if (idle - start > budget) {
                burstCut = true;
                burstEnd = idle;
                break;
            }
        } else if (clock_type::now() - idle > LINGER) {
            break;
        } else {
            relax(turn);
        }
    }
    serving.store(false);
    if (pending.load())
        post_serve();
}

// The caller's wait: a short spin (most calls take a few microseconds), then sleep.
void await(Call &call)
{
    const auto start = clock_type::now();
    for (int i = 0; !call.done.load(); i++) {
        if ((i & 63) == 63 && clock_type::now() - start > CALLER_SPIN) {
            while (!call.done.load())
                call.done.wait(0);
            return;
        }
        relax(i);
    }
}
} // namespace

bool onGuiThread()
{
    QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

bool call(const std::function<void()> &work)
{
    if (onGuiThread())
        return run_caught(work);
    std::lock_guard<std::mutex> one(callers);
    Call call{&work};
    pending.store(&call);
    if (!serving.load())
        post_serve();
    await(call);
    return call.finished;
}

} // namespace platform
