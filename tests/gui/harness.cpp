// The GUI test harness: the interpreter runs in this process, with the GUI library attached
// to the test's own application object, and standard output is copied into a buffer.
#include "tests/gui/harness.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "gui/TovInterface.h"
#include "gui/ti.h"

namespace
{
std::mutex captured_lock;
// Never destroyed: the copying thread may still append while the process exits.
QByteArray &captured = *new QByteArray;
int original_stdout = -1;
QTemporaryDir *scratch;

void copy_output(int from)
{
    char buffer[4096];
    ssize_t got;
    while ((got = read(from, buffer, sizeof buffer)) > 0) {
        {
            std::lock_guard<std::mutex> lock(captured_lock);
            captured.append(buffer, static_cast<int>(got));
        }
        ssize_t written = 0;
        while (written < got) {
            const ssize_t n = write(original_stdout, buffer + written, got - written);
            if (n <= 0)
                break;
            written += n;
        }
    }
}
} // namespace

void startHarness()
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    std::fflush(stdout);
    original_stdout = dup(1);
    dup2(fds[1], 1);
    close(fds[1]);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // A program that ends with a window open asks for RETURN: it reads the end of input at
    // once, also when the tests run from a terminal.
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0) {
        dup2(nothing, 0);
        close(nothing);
    }
    std::thread(copy_output, fds[0]).detach();
    TovInterface::AttachGui(tov_gui_table());
    scratch = new QTemporaryDir;
}

Program::Program(const char *text)
{
    const QString path = scratch->filePath("program.tov");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
    file.close();
    QDir::setCurrent(scratch->path());
    static char name[] = "tov", program[] = "program.tov";
    static char *argv[] = {name, program, nullptr};
    app = std::make_unique<TovInterface>(2, argv, nullptr);
}

// A program that has not finished when its case ends (a failed check) would keep the
// interpreter waiting for the GUI thread: the case's process ends here.
Program::~Program()
{
    if (!app->interpreterFinished) {
        std::fprintf(stderr, "the program did not finish\n");
        std::fflush(nullptr);
        // The copying thread still has to pass on the failure that QtTest just printed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        _exit(1);
    }
}

// Standard output is line-buffered and the interpreter writes it without stdio's locks, so
// flushing it from this thread would race with the program's own writes (and repeat them).
QString Program::output()
{
    std::lock_guard<std::mutex> lock(captured_lock);
    return QString::fromUtf8(captured);
}

bool Program::finished() const
{
    return app->interpreterFinished;
}

int Program::exitCode() const
{
    return app->GetErrorCode();
}

QWidget *Program::widget(const QString &id)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() == id)
            return top;
        if (QWidget *found = top->findChild<QWidget *>(id))
            return found;
    }
    return nullptr;
}

QWidget *Program::window(const QString &title)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle() == title)
            return top;
    return nullptr;
}
