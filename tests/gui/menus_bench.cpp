// Benchmarks of menus, shortcuts and printing (not tests): a menu bar of 20 menus of 50
// items built by MENU statements, the way from a shortcut press to message$, and a view of
// 20 pages printed to PDF. The statements are called as the interpreter calls them, from
// a thread of their own, while the program itself waits.
// Run: QT_QPA_PLATFORM=offscreen menus_bench
#include <QApplication>
#include <QFile>
#include <QTest>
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

double millis(clock_type::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Compares the whole title and gives null when no top-level window has it. It reads widgets, so it
// has to run on the GUI thread, as in shortcutPress.
QWidget *window(const char *title)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->windowTitle() == title)
            return top;
    return nullptr;
}

void menuBar(TovInterface *app)
{
    std::vector<double> runs;
    for (int run = 0; run < 5; run++) {
        // A new view for each run, so the menus start empty; in a reused view the items would be
        // added to the menus of the run before.
        const std::string id = "M" + std::to_string(run);
        ti_View(0, 0, 500, 300, id.c_str(), "W", app);
        const auto start = clock_type::now();
        for (int menu = 0; menu < 20; menu++) {
            const std::string head = "Menu " + std::to_string(menu);
            for (int item = 0; item < 50; item++) {
                const std::string label = "Item " + std::to_string(item);
                // Items 0 to 25 get the shortcuts A to Z (item 3 gets "D"), the other 24 none.
                // Every menu repeats the same letters, so later items keep claiming keys already
                // in use.
                ti_CreateMenu(head.c_str(), label.c_str(),
                              item < 26 ? std::string(1, 'A' + item).c_str() : "", id.c_str(), app);
            }
        }
        runs.push_back(millis(clock_type::now() - start));
    }
    std::sort(runs.begin(), runs.end());
    std::printf("menu bar of 20 menus x 50 items: best %.1f ms, median %.1f ms (5 runs)\n", runs[0],
                runs[2]);
}

void shortcutPress(TovInterface *app)
{
    // "K" stands for Ctrl+K, the key pressed below.
    ti_ShortCut("W", "K", "pressed", app);
    std::vector<double> times;
    for (int round = 0; round < 30; round++) {
        // Fetches texts queued earlier, before the clock starts, so that they do not count towards
        // this press.
        ti_CheckMessages(app);
        const auto start = clock_type::now();
        // Widgets may only be used on the GUI thread, and this function runs on another. The
        // window is made active first because Qt delivers shortcuts only to the active window.
        platform::call([] {
            QWidget *top = window("Bench");
            QApplication::setActiveWindow(top);
            QTest::keyClick(top, Qt::Key_K, Qt::ControlModifier);
        });
        // Polls until the text arrives; other texts are dropped.
        while (std::string(ti_CheckMessages(app)).find("pressed|") == std::string::npos) {
        }
        times.push_back(millis(clock_type::now() - start));
    }
    std::sort(times.begin(), times.end());
    std::printf("shortcut press to message$: median %.1f ms, worst %.1f ms (30 presses; message$ "
                "waits 20 ms first)\n",
                times[times.size() / 2], times.back());
}

void printing(TovInterface *app, const QString &directory)
{
    const QString settings = directory + "/print.cfg", pdf = directory + "/bench.pdf";
    QFile file(settings);
    file.open(QIODevice::WriteOnly);
    file.write(QString("tov print settings 1\noutput=%1\npaper=A4\npaper-size=210 297\n"
                       "orientation=portrait\nmargins=10 10 10 10\npages=0 0\n")
                   .arg(pdf)
                   .toUtf8());
    // Closing flushes the settings to disk before ti_Printer, which gets only the path, reads
    // them.
    file.close();
    // A4 with margins of 10 mm prints 786 rows a page: 20 pages.
    const int height = 786 * 20 - 100;
    // The height is 15620 rows: 19 full pages and 686 rows on the last.
    ti_View(0, 0, 500, height, "Tall", "W", app);
    // 781 steps of two records each make 1562, the height / 10 printed below.
    for (int y = 0; y < height; y += 20) {
        ti_DrawRect(10, y, 200, y + 10, "Tall", app);
        ti_DrawText(220, y + 10, ("Line " + std::to_string(y / 20)).c_str(), "Tall", app);
    }
    std::vector<double> runs;
    int result = -1;
    for (int run = 0; run < 3; run++) {
        const auto start = clock_type::now();
        // Each run prints to the same PDF, so the result and file size reported are those of the
        // last run.
        result = ti_Printer("bench", settings.toUtf8().constData(), "Tall", app);
        runs.push_back(millis(clock_type::now() - start));
    }
    std::sort(runs.begin(), runs.end());
    std::printf(
        "20-page view (%d drawing records) to PDF: best %.0f ms, median %.0f ms (result %d, "
        "%lld bytes)\n",
        height / 10, runs[0], runs[1], result, static_cast<long long>(QFile(pdf).size()));
}

void measure(TovInterface *app, QString directory)
{
    // The program opens "W" on its own thread, and all the stages below need it.
    while (!ti_WindowGet("W", "exists", app))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    menuBar(app);
    shortcutPress(app);
    printing(app, directory);
    // Brings the window count to 0, which ends the program's repeat loop.
    ti_CloseWindow("W", app);
}
} // namespace

int main(int argc, char **argv)
{
    return runBench(argc, argv,
                    "window open 0,0 to 599,399, \"W\", \"Bench\"\n"
                    "repeat\n  wait 0.05\nuntil (window count = 0)\n",
                    measure);
}
