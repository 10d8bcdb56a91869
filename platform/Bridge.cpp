// The bridge to the GUI thread. Callers put their calls and posted work into one queue,
// which the GUI thread serves in order. A caller spins briefly for its answer, then sleeps
// and looks for interruptions. The GUI thread serves the queue in bursts: after running what
// it found it watches the queue for a short while and runs the next entries at once, without
// a round through the event loop. A loop of GUI statements then costs about a microsecond
// per statement and no system call on either side, and item views lay themselves out once
// per burst instead of once per statement. A burst gives way to the event loop after a few
// milliseconds, so windows keep painting and taking input while a program adds 100,000
// items; when the event loop then takes long (a view laying out a million items), the next
// burst may take three times as long, up to half a second, so that the program still gets
// most of the time. Also the flush of the output streams before a wait.
#include "platform/Bridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform
{

namespace
{
using Clock = std::chrono::steady_clock;

// How long the GUI thread watches for the next entry after the queue ran dry (a program in
// a loop of GUI statements makes its next call within a few microseconds).
constexpr auto LINGER = std::chrono::microseconds(20);
// ... and after a call whose caller had gone to sleep, which takes a while to wake up: were
// the GUI thread back in the event loop by then, a view would lay itself out again before
// each of the next calls, and each call would find it busy and sleep in turn.
constexpr auto WAKING_LINGER = std::chrono::milliseconds(2);
// How long a burst may keep the event loop waiting, at least and at most.
constexpr auto BURST = std::chrono::milliseconds(8);
constexpr auto LONGEST_BURST = std::chrono::milliseconds(500);
// Most calls finish within a few microseconds: the caller spins that long before it sleeps.
constexpr auto CALLER_SPIN = std::chrono::microseconds(20);
// A sleeping caller looks for interruptions this often.
constexpr auto POLL = std::chrono::milliseconds(50);

bool (*interrupted)() = nullptr;
void (*abandon)() = nullptr;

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

// Waits until `ready()` or until `end`; false when the time ran out. The clock is read only
// every few turns: reading it costs more than a turn and would slow the noticing.
template <typename Ready> bool spin_until(Ready ready, Clock::time_point end)
{
    for (int turn = 0;; turn++) {
        if (ready())
            return true;
        if (turn % 16 == 15 && Clock::now() >= end)
            return ready();
        relax(turn);
    }
}

bool run_caught(void (*run)(void *), void *context)
{
    try {
        run(context);
        return true;
    } catch (const Abort &) {
        return false;
    }
}

// A call in the queue; it lives on its caller's stack until the caller has its answer.
struct Call {
    enum Phase { WAITING, SLEEPING, DONE };
    void (*run)(void *);
    void *context;
    // WAITING → DONE while the caller spins; WAITING → SLEEPING → DONE once it sleeps.
    std::atomic<int> phase{WAITING};
    // Set by a caller that gave up (an interruption): the work is not started any more.
    std::atomic<bool> abandoned{false};
    bool succeeded = false;
};

// Where sleeping callers wait. Never destroyed: the GUI thread may notify it while the
// process ends.
struct Sleepers {
    std::mutex mutex;
    std::condition_variable woken;
};
Sleepers &sleepers = *new Sleepers;

// One entry of the queue: a call that a caller waits for, or posted work.
struct Entry {
    Call *call;
    Posted *posted;
};

// The queue, served by the GUI thread in order.
struct Queue {
    std::mutex mutex;
    std::vector<Entry> entries;
    // The GUI thread will look at the queue again without being woken (set under `mutex`).
    bool serving = false;
    // The queue is not empty, for the GUI thread's watch without the lock.
    std::atomic<bool> filled{false};
    std::atomic<std::size_t> posted{0};
    // Kept by the GUI thread alone: it is running entries it took from the queue; the last
    // burst was cut short with entries still coming, and when.
    bool running = false;
    bool burstCut = false;
    Clock::time_point burstEnd;
};
Queue &queue = *new Queue;

void serve();

void wake_gui_thread()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), serve, Qt::QueuedConnection);
}

// Runs a call unless its caller gave it up, and lets the caller go on; true if the caller
// had gone to sleep.
bool perform(Call &call)
{
    if (!call.abandoned.load(std::memory_order_acquire))
        call.succeeded = run_caught(call.run, call.context);
    // The call may be gone once DONE is seen: nothing of it is touched after the exchange.
    if (call.phase.exchange(Call::DONE, std::memory_order_acq_rel) != Call::SLEEPING)
        return false;
    std::lock_guard<std::mutex> lock(sleepers.mutex);
    sleepers.woken.notify_all();
    return true;
}

void perform(Posted *work)
{
    try {
        work->Run();
    } catch (const Abort &) {
    }
    delete work;
    queue.posted.fetch_sub(1, std::memory_order_release);
}

// Runs the entries in order; true if the caller of one of them had gone to sleep.
bool perform_all(const std::vector<Entry> &batch)
{
    bool woke = false;
    queue.running = true;
    for (const Entry &entry : batch) {
        if (entry.call)
            woke = perform(*entry.call) || woke;
        else
            perform(entry.posted);
    }
    queue.running = false;
    return woke;
}

// A burst on the GUI thread: runs the queued entries in order until none comes within the
// linger time, or until the burst has used its time; then it comes back through the event
// loop.
void serve()
{
    const auto start = Clock::now();
    // The event loop's work since a burst that was cut short sets how long this one may be.
    const Clock::duration budget =
        queue.burstCut
            ? std::clamp<Clock::duration>(3 * (start - queue.burstEnd), BURST, LONGEST_BURST)
            : Clock::duration(BURST);
    queue.burstCut = false;
    std::vector<Entry> batch;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            batch.swap(queue.entries);
            queue.filled.store(false, std::memory_order_relaxed);
        }
        const bool woke = perform_all(batch);
        batch.clear();
        const Clock::duration linger =
            woke ? Clock::duration(WAKING_LINGER) : Clock::duration(LINGER);
        spin_until([] { return queue.filled.load(std::memory_order_acquire); },
                   Clock::now() + linger);
        std::unique_lock<std::mutex> lock(queue.mutex);
        if (queue.entries.empty()) {
            queue.serving = false;
            return;
        }
        const auto now = Clock::now();
        if (now - start > budget) {
            queue.burstCut = true;
            queue.burstEnd = now;
            lock.unlock();
            wake_gui_thread();
            return;
        }
    }
}

void enqueue(Entry entry)
{
    bool wake;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.entries.push_back(entry);
        queue.filled.store(true, std::memory_order_release);
        wake = !queue.serving;
        queue.serving = true;
    }
    if (wake)
        wake_gui_thread();
}

// Sleeps until the call is done, asking for interruptions every POLL. The GUI thread may
// never answer (a wedged display): then the call is given up and the process ends through
// `abandon`, which does not return.
void sleep_until_done(Call &call)
{
    std::unique_lock<std::mutex> lock(sleepers.mutex);
    int expected = Call::WAITING;
    if (!call.phase.compare_exchange_strong(expected, Call::SLEEPING, std::memory_order_acq_rel))
        return;
    auto done = [&] { return call.phase.load(std::memory_order_acquire) == Call::DONE; };
    while (!sleepers.woken.wait_for(lock, POLL, done)) {
        if (interrupted && interrupted()) {
            call.abandoned.store(true, std::memory_order_release);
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

bool callWith(void (*run)(void *), void *context)
{
    if (onGuiThread())
        return run_caught(run, context);
    Call call;
    call.run = run;
    call.context = context;
    enqueue({&call, nullptr});
    if (!spin_until([&] { return call.phase.load(std::memory_order_acquire) == Call::DONE; },
                    Clock::now() + CALLER_SPIN))
        sleep_until_done(call);
    return call.succeeded;
}

void post(std::unique_ptr<Posted> work)
{
    queue.posted.fetch_add(1, std::memory_order_relaxed);
    if (onGuiThread()) {
        runPostedAhead();
        perform(work.release());
        return;
    }
    enqueue({nullptr, work.release()});
}

std::size_t postedBacklog()
{
    return queue.posted.load(std::memory_order_acquire);
}

void runPostedAhead()
{
    if (queue.running || queue.posted.load(std::memory_order_acquire) == 0)
        return;
    std::vector<Entry> ahead;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        auto first_call = std::find_if(queue.entries.begin(), queue.entries.end(),
                                       [](const Entry &entry) { return entry.call != nullptr; });
        ahead.assign(queue.entries.begin(), first_call);
        queue.entries.erase(queue.entries.begin(), first_call);
    }
    perform_all(ahead);
}

void flushBeforeWaiting()
{
    std::fflush(nullptr);
}

} // namespace platform
