// Benchmarks of the controls (not tests): from the interpreter's side, 1,000 BUTTON
// statements into one shown window, then 1,000 CHECKBOX SET and 1,000 OPTION SET
// statements, each timed alone (median and 90th percentile), and the time the window then
// takes to lay out and paint everything.
// Run: QT_QPA_PLATFORM=offscreen controls_bench [under-pointer]
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "gui/TovInterface.h"
#include "gui/ti.h"
#include "platform/Bridge.h"
#include "tests/gui/bench_runner.h"

namespace
{
using clock_type = std::chrono::steady_clock;
constexpr int COUNT = 1000;

double micros(clock_type::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// Times `statement(i)` for i = 0 .. COUNT - 1 and prints the median and 90th percentile.
template <typename Statement> void report(const char *what, Statement statement)
{
    std::vector<double> times;
    times.reserve(COUNT);
    for (int i = 0; i < COUNT; i++) {
        const auto start = clock_type::now();
        statement(i);
        times.push_back(micros(clock_type::now() - start));
    }
    std::sort(times.begin(), times.end());
    std::printf("%-40s median %6.1f us, 90th percentile %6.1f us, slowest %7.1f us\n", what,
                times[COUNT / 2], times[COUNT * 9 / 10], times.back());
}

// The time the GUI thread needs to handle everything the statements left for it and to
// paint the whole window once (a full paint into a picture of it, all widgets included).
void reportShown(const char *what)
{
    double ms = 0;
    platform::call([&] {
        QWidget *window = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->windowTitle() == "Bench")
                window = top;
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendPostedEvents();
        const QPixmap everything = window->grab();
        ms = timer.nsecsElapsed() / 1e6;
    });
    std::printf("%-40s %.1f ms\n", what, ms);
}

void measure(TovInterface *app)
{
    while (!ti_WindowGet("W", "exists", app))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<std::string> ids(COUNT), boxes(COUNT);
    for (int i = 0; i < COUNT; i++) {
        ids[i] = "BTN_" + std::to_string(i) + "_";
        boxes[i] = "CB_" + std::to_string(i) + "_";
    }
    report("BUTTON (1,000 into one window)", [&](int i) {
        const double x = (i % 25) * 40, y = (i / 25) * 20;
        ti_CreateButton(x, y, x + 38, y + 18, ids[i].c_str(), "Press", "W", app);
    });
    reportShown("then laid out and painted");
    for (int i = 0; i < COUNT; i++)
        ti_CreateCheckBox((i % 25) * 40, 820 + (i / 25) * 20, boxes[i].c_str(), "", 0, "W", app);
    report("CHECKBOX SET (1,000 check boxes)",
           [&](int i) { ti_CheckboxSet(boxes[i].c_str(), i % 2, app); });
    report("OPTION SET \"enabled\" (1,000 buttons)",
           [&](int i) { ti_SetOptionValue(ids[i].c_str(), "enabled", i % 3 != 0, app); });
    reportShown("then laid out and painted");
    closeBenchWindow();
}
} // namespace

int main(int argc, char **argv)
{
    // The window opens away from the pointer (the offscreen platform's is at 0,0): with the
    // pointer over it, Qt looks for the widget under it at every new widget (about 10 us
    // more per BUTTON). Pass "under-pointer" to measure that case.
    const bool underPointer = argc > 1 && QByteArray(argv[1]) == "under-pointer";
    QByteArray program = underPointer ? "window open 0,0 to 999,1649, \"W\", \"Bench\"\n"
                                      : "window open 100,100 to 1099,1749, \"W\", \"Bench\"\n";
    program += "repeat\n  m$ = message$\nuntil (instr(m$, \"W:_QuitRequested|\") > 0)\n"
               "window close \"W\"\n";
    return runBench(argc, argv, program, [](TovInterface *app, const QString &) { measure(app); });
}
