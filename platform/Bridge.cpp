// The bridge to the GUI thread: a blocking queued call on the application object.
#include "platform/Bridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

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

bool call(const std::function<void()> &work)
{
    if (onGuiThread())
        return run_caught(work);
    bool finished = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            finished = run_caught(work);
            lastCall = std::chrono::steady_clock::now();
        },
        Qt::BlockingQueuedConnection);
    return finished;
}

} // namespace platform
