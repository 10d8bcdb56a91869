// The bridge to the GUI thread: a blocking queued call on the application object; the
// flush of the output streams before a wait.
#include "platform/Bridge.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <cstdio>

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
        QCoreApplication::instance(), [&] { finished = run_caught(work); },
        Qt::BlockingQueuedConnection);
    return finished;
}

void flushBeforeWaiting() { std::fflush(nullptr); }

} // namespace platform
