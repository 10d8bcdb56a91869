// What the GUI benchmarks share: a BASIC program run on the interpreter thread of this
// process with the GUI library attached, while a measuring thread drives it through the
// `ti_` functions; the main thread runs Qt's events until the program has finished.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <thread>

#include "gui/TovInterface.h"
#include "gui/ti.h"
#include "platform/Bridge.h"

// Closes the benchmark's window "Bench", whose close request ends the benchmark program.
inline void closeBenchWindow()
{
    platform::call([] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->windowTitle() == "Bench")
                top->close();
    });
}

// Writes `program` to bench.tov in a temporary directory, runs it, and calls
// measure(app, directory) on a thread of its own. Returns the process's exit status.
template <typename Measure>
int runBench(int argc, char **argv, const QByteArray &program, Measure measure)
{
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    QTemporaryDir directory;
    QFile file(directory.filePath("bench.tov"));
    file.open(QIODevice::WriteOnly);
    file.write(program);
    file.close();
    QDir::setCurrent(directory.path());
    TovInterface::AttachGui(tov_gui_table());
    static char name[] = "tov", path[] = "bench.tov";
    static char *args[] = {name, path, nullptr};
    TovInterface app(2, args, nullptr);
    std::thread bench([&] { measure(&app, directory.path()); });
    while (!app.interpreterFinished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    bench.join();
    return 0;
}
