// The bridge to the GUI thread: callers put their calls and posted work into one queue,
// which the GUI thread serves in order. A caller spins briefly for its answer before it
// sleeps (and then looks for interruptions); the GUI thread, once woken, goes on serving the
// queue for a moment after it ran dry, so that a program issuing GUI statements in a loop
// hands each one over without a system call on either side. Also the flush of the output
// streams before a wait.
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
#include <vector>

namespace platform {

namespace {
using Clock = std::chrono::steady_clock;

// A caller spins this long for its answer before it sleeps: most calls take microseconds.
constexpr auto SPIN = std::chrono::microseconds(50);
// A sleeping caller looks for interruptions this often.
constexpr auto POLL = std::chrono::milliseconds(50);
// After the queue ran dry the GUI thread watches it this long for the next call: a
// program's next GUI statement usually follows within a few microseconds.
constexpr auto LINGER = std::chrono::microseconds(50);
// The GUI thread serves the queue at most this long at a time before it lets its event
// loop run (repaints, input, timers) and comes back.
constexpr auto SERVE_LIMIT = std::chrono::milliseconds(8);

bool (*interrupted)() = nullptr;
void (*abandon)() = nullptr;

inline void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until `ready()` or until `end`; false when the time ran out. The clock is read only
// every few rounds: reading it costs more than a round and would slow the noticing.
template <typename Ready> bool spin_until(Ready ready, Clock::time_point end)
{
    for (;;) {
        for (int round = 0; round < 16; round++) {
            if (ready())
                return true;
            cpu_relax();
        }
        if (Clock::now() >= end)
            return ready();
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
    // The GUI thread is running entries it took from the queue (GUI thread only).
    bool running = false;
};
Queue &queue = *new Queue;

void serve();

void wake_gui_thread() { QMetaObject::invokeMethod(QCoreApplication::instance(), serve, Qt::QueuedConnection); }

void perform(Call &call)
{
    if (!call.abandoned.load(std::memory_order_acquire))
        call.succeeded = run_caught(call.run, call.context);
    // The call may be gone once DONE is seen: nothing of it is touched after the exchange.
    if (call.phase.exchange(Call::DONE, std::memory_order_acq_rel) == Call::SLEEPING) {
        std::lock_guard<std::mutex> lock(sleepers.mutex);
        sleepers.woken.notify_all();
    }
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

void perform_all(const std::vector<Entry> &batch)
{
    queue.running = true;
    for (const Entry &entry : batch) {
        if (entry.call)
            perform(*entry.call);
        else
            perform(entry.posted);
    }
    queue.running = false;
}

// The GUI thread's part: runs the queued entries in order, watches for more for a moment,
// and after SERVE_LIMIT comes back through the event loop instead.
void serve()
{
    const auto limit = Clock::now() + SERVE_LIMIT;
    std::vector<Entry> batch;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            batch.swap(queue.entries);
            queue.filled.store(false, std::memory_order_relaxed);
        }
        perform_all(batch);
        batch.clear();
        spin_until([] { return queue.filled.load(std::memory_order_acquire); }, Clock::now() + LINGER);
        std::unique_lock<std::mutex> lock(queue.mutex);
        if (queue.entries.empty()) {
            queue.serving = false;
            return;
        }
        if (Clock::now() >= limit) {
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
// Sleeps until the call is done, asking for interruptions every POLL.
void sleep_until_done(Call &call)
{
    std::unique_lock<std::mutex> lock(sleepers.mutex);
    int expected = Call::WAITING;
    if (!call.phase.compare_exchange_strong(expected, Call::SLEEPING, std::memory_order_acq_rel))
        return;
    auto done = [&] { return call.phase.load(std::memory_order_acquire) == Call::DONE; };
    while (!sleepers.woken.wait_for(lock, POLL, done)) {
        if (interrupted && interrupted()) {
            // The GUI thread may never answer (a wedged display): the call is given up and
            // the process ends through `abandon`, which does not return.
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
                    Clock::now() + SPIN))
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

std::size_t postedBacklog() { return queue.posted.load(std::memory_order_acquire); }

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

void flushBeforeWaiting() { std::fflush(nullptr); }

} // namespace platform
