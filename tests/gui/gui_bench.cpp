// GUI benchmarks (not tests): the round trip of one GUI statement from the interpreter side
// to the GUI thread and back, and 10,000 DRAW DOT into one view followed by one full
// repaint. Run: QT_QPA_PLATFORM=offscreen gui_bench
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "gui/TovInterface.h"
#include "gui/ti.h"
#include "platform/Bridge.h"
#include "tests/gui/bench_runner.h"

namespace
{
using clock_type = std::chrono::steady_clock;

double micros(clock_type::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

void measure(TovInterface *app)
{
    // The BASIC program opens W while this function is already running, so poll until the window
    // is there; timing earlier would measure calls on a missing window.
    while (!ti_WindowGet("W", "exists", app))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    constexpr int CALLS = 20000;
    std::vector<double> times;
    // Reserved up front so that no reallocation falls among the timed calls.
    times.reserve(CALLS);
    for (int i = 0; i < CALLS; i++) {
        const auto start = clock_type::now();
        ti_WindowGet("W", "width", app);
        times.push_back(micros(clock_type::now() - start));
    }
    // Sorting lets percentiles be read by index: 10000, 18000 and 19800 of the 20000 samples.
    std::sort(times.begin(), times.end());
    std::printf("round trip of WINDOW GET: median %.1f us, 90th percentile %.1f us, 99th %.1f us "
                "(%d calls)\n",
                times[CALLS / 2], times[CALLS * 9 / 10], times[CALLS * 99 / 100], CALLS);

    constexpr int DOTS = 10000;
    const auto drawing = clock_type::now();
    // Fills rows of 300 dots, so i = 299 lands on (299, 0), 300 on (0, 1) and 9999 on (99, 33); no
    // two dots coincide.
    for (int i = 0; i < DOTS; i++)
        ti_DrawDot(i % 300, (i / 300) % 200, "W", app);
    const double per_dot = micros(clock_type::now() - drawing) / DOTS;
    double repaint = 0;
    // Widgets may only be touched on the GUI thread. The lambda writes repaint by reference, so it
    // must finish before the printf below.
    platform::call([&] {
        QWidget *view = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (QWidget *found = top->findChild<QWidget *>("W"))
                view = found;
        const auto start = clock_type::now();
        // grab() renders the whole widget anew, whatever is already on screen, so its time covers
        // all the dots.
        const QPixmap pixels = view->grab();
        repaint = micros(clock_type::now() - start) / 1000;
        (void)pixels;
    });
    std::printf("DRAW DOT: %.1f us per statement; one full repaint of %d dots: %.2f ms\n", per_dot,
                DOTS, repaint);
    closeBenchWindow();
}
} // namespace

int main(int argc, char **argv)
{
    // The program's message$ loop keeps W open until its quit request arrives.
    return runBench(argc, argv,
                    "window open 0,0 to 299,199, \"W\", \"Bench\"\n"
                    "repeat\n  m$ = message$\nuntil (instr(m$, \"W:_QuitRequested|\") > 0)\n",
                    [](TovInterface *app, const QString &) { measure(app); });
}
