// Benchmarks of list and tree boxes (not tests). Each figure but the last comes from a
// BASIC program run by tov in a process of its own: the program prints "mark <name>"
// lines, and the time between two marks is taken as their lines arrive; memory is the
// process's resident size (VmRSS, peak VmHWM) read at a mark. The last figure scrolls a
// list of 100,000 items with the mouse wheel in this process and repaints after each step.
// Each program runs three times; the figures are the best times and the largest memory.
// Run: QT_QPA_PLATFORM=offscreen lists_bench [path of tov]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "gui/TovInterface.h"
#include "gui/ti.h"
#include "platform/Bridge.h"

namespace
{
using clock_type = std::chrono::steady_clock;

double millis(clock_type::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// One line of /proc/<pid>/status ("VmRSS", "VmHWM") in megabytes.
double memory(pid_t pid, const char *field)
{
    // A line reads like "VmRSS:   20480 kB". The prefix test finds it, the substr drops the field
    // name and one separator, and stod skips the remaining blanks and stops before "kB", so 20480
    // / 1024 gives 20.0. The callers pass the field with its colon.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field) + 1)) / 1024;
    // Reached when the process has no such line, or when its status file can't be opened.
    return -1;
}

struct Marks {
    std::map<std::string, clock_type::time_point> at;
    // Megabytes at each mark. The peak is the highest resident size since the process started, not
    // since the previous mark.
    std::map<std::string, double> rss, peak;
    double between(const std::string &from, const std::string &to)
    {
        // Both marks must have been printed: operator[] inserts the clock's epoch for an unknown
        // name, and the difference then means nothing. The insertion is also why this can't be
        // const.
        return millis(at[to] - at[from]);
    }
};

// The runs of one program; a figure is the best of them (the machine is shared).
struct Runs {
    std::vector<Marks> runs;
    double between(const std::string &from, const std::string &to)
    {
        // Larger than a real time, so the first run replaces it. The minimum is taken over whole
        // intervals, so both ends of a figure come from the same run.
        double best = 1e300;
        for (Marks &marks : runs)
            best = std::min(best, marks.between(from, to));
        return best;
    }
    double peak(const std::string &mark)
    {
        // Starting at 0 also discards the -1 that memory() returns for a failed reading.
        double most = 0;
        for (Marks &marks : runs)
            most = std::max(most, marks.peak[mark]);
        return most;
    }
    double rss(const std::string &mark)
    {
        double most = 0;
        for (Marks &marks : runs)
            most = std::max(most, marks.rss[mark]);
        return most;
    }
};

// Runs `program` with tov and notes when each "mark" line arrives.
Marks run(const std::string &tov, const QString &directory, const char *name, const char *program)
{
    const QString path = directory + "/" + name + ".tov";
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(program);
    file.close();
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // A program's output into a pipe is flushed when its buffer fills; each line is
        // wanted when it is printed.
        const std::string script = path.toStdString();
        // stdbuf replaces itself with tov, so the pid from fork stays that of the measured process
        // and memory(child) reads tov's own figures.
        execlp("stdbuf", "stdbuf", "-oL", tov.c_str(), script.c_str(),
               static_cast<char *>(nullptr));
        // Reached only if stdbuf could not be started. _exit leaves the exit handlers and stdio
        // buffers copied from the parent alone.
        _exit(127);
    }
    // As long as the parent holds a write end, read() can't report the end of output and the loop
    // below would not finish.
    close(fds[1]);
    Marks marks;
    // Holds the unfinished last line of a read until a later read brings its newline.
    std::string pending;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0) {
        // Taken before the parsing and the /proc reads, so their cost does not delay this mark.
        // Marks that arrive in one read share the time, and the interval between them is 0.
        const auto now = clock_type::now();
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.rfind("mark ", 0) == 0) {
                const std::string mark = line.substr(5);
                marks.at[mark] = now;
                // The program isn't stopped while its memory is read, so the value can include a
                // little of the work after the mark.
                marks.rss[mark] = memory(child, "VmRSS:");
                marks.peak[mark] = memory(child, "VmHWM:");
            } else {
                std::printf("  (%s printed: %s)\n", name, line.c_str());
            }
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return marks;
}

// The loops that follow the filling make 100,000 calls each, first on the full list and then on
// one of ten items, so that a cost growing with the list's length shows up in the comparison.
constexpr const char *ADD = R"(
window open 0,0 to 399,399, "W", "Bench"
listbox 10,10 to 390,390, "LB", 1, "W"
print "mark ready"
for i = 1 to 100000
  listbox add "LB", "Station number " + str$(i)
next i
m$ = message$
print "mark shown"
for i = 1 to 100000
  n = listbox count "LB"
next i
print "mark counted"
for i = 1 to 100000
  a$ = listbox get$("LB", 100000)
next i
print "mark read"
listbox 10,10 to 390,390, "SMALL", 1, "W"
for i = 1 to 10
  listbox add "SMALL", "Station number " + str$(i)
next i
print "mark small"
for i = 1 to 100000
  n = listbox count "SMALL"
next i
print "mark small counted"
for i = 1 to 100000
  a$ = listbox get$("SMALL", 10)
next i
print "mark small read"
)";

// The last hundred texts, positions 100000 down to 99901, are fetched before "mark remove", so the
// timed loop holds only the removals.
constexpr const char *SORT_AND_REMOVE = R"(
window open 0,0 to 399,399, "W", "Bench"
listbox 10,10 to 390,390, "LB", 1, "W"
for i = 1 to 100000
  listbox add "LB", "Station " + str$(int(ran(1000000)))
next i
n = listbox count "LB"
print "mark sort"
listbox sort "LB"
n = listbox count "LB"
print "mark sorted"
dim last$(100)
for k = 1 to 100
  last$(k) = listbox get$("LB", 100001 - k)
next k
print "mark remove"
for k = 1 to 100
  listbox remove "LB", last$(k)
next k
print "mark removed"
)";

// Each head takes 11 positions, which makes 110,000 in all. Head 5000 stands at 4999 * 11 + 1 =
// 54990 and its last child at 55000, so the single read after the collapse asks for an item under
// the collapsed head. It comes before "mark collapsed" and is not part of the second pass's time.
constexpr const char *TREE = R"(
window open 0,0 to 399,399, "W", "Bench"
treebox 10,10 to 390,390, "T", 1, "W"
print "mark add"
for i = 1 to 10000
  h$ = "Head " + str$(i)
  treebox add "T", h$
  for j = 1 to 10
    treebox add "T", h$, "Child " + str$(j), 1
  next j
next i
m$ = message$
print "mark added"
n = treebox count "T"
for i = 1 to n
  a$ = treebox get$("T", i)
next i
print "mark read"
treebox collapse "T", "Head 5000"
a$ = treebox get$("T", 55000)
print "mark collapsed"
for i = 1 to n
  a$ = treebox get$("T", i)
next i
print "mark read again"
)";

constexpr int RUNS = 3;

Runs runs(const std::string &tov, const QString &directory, const char *name, const char *program)
{
    Runs all;
    for (int i = 0; i < RUNS; i++)
        all.runs.push_back(run(tov, directory, name, program));
    return all;
}

// The wheel: a list of 100,000 items filled by the program, then 200 wheel steps down, each
// followed by a full repaint of the list.
void wheel(TovInterface *app)
{
    // Runs on the bench thread while the program is still filling the list. The existence test
    // comes first, so the count is asked only once the box is there.
    while (!ti_ViewGet("LB", "exists", app) || ti_ListboxCount("LB", app) < 100000)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<double> steps;
    // The lambda fills steps by reference and the sort below reads it at once, so this relies on
    // the call returning only after the lambda has run.
    platform::call([&] {
        QListView *list = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = top->findChild<QListView *>("LB"))
                list = found;
        QWidget *viewport = list->viewport();
        const QPointF centre = viewport->rect().center();
        for (int i = 0; i < 200; i++) {
            const auto start = clock_type::now();
            // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user.
            QWheelEvent step(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                             Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &step);
            // repaint() paints at once, whereas update() would only schedule it and leave the
            // painting out of the measured time.
            viewport->repaint();
            steps.push_back(millis(clock_type::now() - start));
        }
        // Closing the window gives the program the quit message its loop waits for. It then ends,
        // and so does the event loop in wheelBench.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->windowTitle() == "Wheel")
                top->close();
    });
    std::sort(steps.begin(), steps.end());
    std::printf("wheel over 100,000 items: median %.2f ms, slowest %.2f ms per step and repaint "
                "(200 steps)\n",
                steps[steps.size() / 2], steps.back());
}

void wheelBench(const QString &directory)
{
    QFile file(directory + "/wheel.tov");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("window open 0,0 to 399,399, \"W\", \"Wheel\"\n"
               "listbox 10,10 to 390,390, \"LB\", 1, \"W\"\n"
               "for i = 1 to 100000 : listbox add \"LB\", \"Station number \" + str$(i) : next i\n"
               "repeat\n  m$ = message$\nuntil (instr(m$, \"W:_QuitRequested|\") > 0)\n");
    file.close();
    // The program is passed as the bare name wheel.tov, which is looked up in the current
    // directory.
    QDir::setCurrent(directory);
    TovInterface::AttachGui(tov_gui_table());
    static char name[] = "tov", program[] = "wheel.tov";
    static char *args[] = {name, program, nullptr};
    TovInterface app(2, args, nullptr);
    std::thread bench(wheel, &app);
    // The widgets belong to this thread, so it has to keep handling events while the interpreter
    // and the bench thread work.
    while (!app.interpreterFinished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // The thread uses app, and destroying a std::thread that is still joinable would terminate the
    // process.
    bench.join();
}
} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    // Without an argument, tov is expected two directories above the one holding this executable.
    const std::string tov =
        argc > 1 ? argv[1] : QCoreApplication::applicationDirPath().toStdString() + "/../../tov";
    QTemporaryDir directory;

    Runs add = runs(tov, directory.path(), "add", ADD);
    std::printf(
        "LISTBOX ADD of 100,000 items until shown: %.0f ms (with one 20 ms message$ pause); "
        "memory %.1f MB before, %.1f MB after, peak %.1f MB\n",
        add.between("ready", "shown"), add.rss("ready"), add.rss("shown"), add.peak("shown"));
    // Milliseconds for 100,000 calls divided by 100 are microseconds per call: 50 ms gives 0.50
    // us.
    std::printf("LISTBOX COUNT: %.2f us per call on 100,000 items, %.2f us on 10\n",
                add.between("shown", "counted") / 100, add.between("small", "small counted") / 100);
    std::printf("LISTBOX GET$ of the last item: %.2f us per call on 100,000 items, %.2f us on 10\n",
                add.between("counted", "read") / 100,
                add.between("small counted", "small read") / 100);

    Runs sort = runs(tov, directory.path(), "sort", SORT_AND_REMOVE);
    std::printf("LISTBOX SORT of 100,000 items: %.0f ms\n", sort.between("sort", "sorted"));
    // Only 100 calls here, so the same division gives milliseconds per call.
    std::printf("LISTBOX REMOVE by text of the last of 100,000 items: %.2f ms per call\n",
                sort.between("remove", "removed") / 100);

    Runs tree = runs(tov, directory.path(), "tree", TREE);
    std::printf(
        "TREEBOX ADD of 10,000 heads with 10 children each: %.0f ms (with one 20 ms pause); "
        "peak memory %.1f MB\n",
        tree.between("add", "added"), tree.peak("added"));
    std::printf(
        "TREEBOX GET$ over all 110,000 positions: %.0f ms (%.2f us per call); again after a "
        "collapse: %.0f ms\n",
        tree.between("added", "read"), tree.between("added", "read") * 1000 / 110000,
        tree.between("collapsed", "read again"));

    // Comes last because it starts an interpreter and a thread in this process; by then the forked
    // runs are over.
    wheelBench(directory.path());
    return 0;
}
