// TovInterface, the one application object of the process: it starts the interpreter
// thread, holds the exit code and the error context of GUI statements, and starts the GUI
// library on the main thread when the interpreter first asks for it. No Qt header here:
// the library keeps its Qt state behind `gui`.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

struct TovGuiTable;
class TovGui;

// Checks of which thread touches the fields shared between the threads: active in debug
// and sanitizer builds (TOV_THREAD_CHECKS), nothing in a release build.
#ifdef TOV_THREAD_CHECKS
#define TOV_ASSERT_THREAD(condition)                                                               \
    ((condition) ? (void)0 : tov_thread_fault(#condition, __FILE__, __LINE__))
[[noreturn]] inline void tov_thread_fault(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "tov: thread check failed at %s:%d: %s\n", file, line, condition);
    std::abort();
}
#else
#define TOV_ASSERT_THREAD(condition) ((void)0)
#endif

// Where a statement stands in the program.
struct StatementPlace {
    std::string file;
    int line;
};

// The desktop id of an application signature, in the reverse-domain form desktop files are
// named by: "application/x-vnd.Vendor-Name" is "net.vendor.Name" (the vendor in lower case),
// so "application/x-vnd.Vandrel-Orvanta" is "net.vandrel.Orvanta". Any other signature is
// "net.tov." and its words; characters a desktop id can not hold become "_".
std::string desktop_id(const std::string &signature);

class TovInterface
{
  public:
    // Builds the object and starts the thread "TovInterpreter" running the interpreter's
    // main routine with the arguments.
    TovInterface(int argc, char **argv, const char *signature);
    ~TovInterface();
    TovInterface(const TovInterface &) = delete;
    TovInterface &operator=(const TovInterface &) = delete;

    // The main thread's part: waits for the interpreter to finish or to ask for the GUI,
    // runs the GUI's event loop if asked, and returns the exit code.
    int Run();
    int GetErrorCode() const { return errorCode; }

    // Error context of GUI statements, set by the interpreter thread before each one.
    void SetCurrentLineNumber(int line, const char *library)
    {
        TOV_ASSERT_THREAD(OnInterpreterThread());
        currentLine = line;
        currentFileName = (library && std::string(library) != "main") ? library : mainFileName;
    }
    void SetMainFileName(const char *name) { mainFileName = name ? name : ""; }
    bool HasMainFileName() const { return !mainFileName.empty(); }
    const std::string &CurrentFileName() const { return currentFileName; }
    int CurrentLine() const { return currentLine; }
    // The two lines of a GUI error; they set the exit code to -1. The caller then ends the
    // run (`stop` on the interpreter thread; the library unwinds to its bridge first).
    void PrintError(const char *id, const char *kind)
    {
        PrintErrorGen(("\"" + std::string(id ? id : "") + "\" is not of type " + kind).c_str());
    }
    void PrintErrorGen(const char *text)
    {
        PrintErrorLine(text);
        PrintStopped();
    }
    // The first line of a GUI error alone: "---Error in file, line n: text".
    void PrintErrorLine(const char *text)
    {
        const std::string &file = runningQueued ? runningQueued->file : currentFileName;
        const int line = runningQueued ? runningQueued->line : currentLine;
        std::fflush(stdout);
        std::fprintf(stderr, "---Error in %s, line %d: %s\n", file.c_str(), line, text);
        std::fflush(stderr);
    }
    // Set on the GUI thread while it runs a statement that the interpreter did not wait for
    // (it has gone on to later ones): the place of that statement, which its errors name.
    static inline thread_local const StatementPlace *runningQueued = nullptr;
    // Ends the interpreter with `code`; replaceable by tests. Never returns.
    [[noreturn]] void Stop(int code)
    {
        stop(code);
        std::abort();
    }

    // Called on the interpreter thread by the first GUI statement: makes sure the GUI runs,
    // and returns its table. A missing library or display ends the run with one message.
    const TovGuiTable &Gui();
    // For a host that runs Qt itself (the GUI tests): the table to use, started on demand
    // from the interpreter thread instead of by Run.
    static void AttachGui(const TovGuiTable *table);
    // Waits until the drawing statements on their way to the GUI thread have run, if the GUI
    // runs: a statement of the core that changes what GUI code reads (the catalog) must not
    // overtake them.
    void SettleGui();

    // Set before the threads start and never changed.
    int argc;
    char **argv;
    std::string signature;
    std::string desktopId; // desktop_id(signature): the windows' class and desktop file name
    std::string applicationDirectory;

    // The program's name on the desktop (the instance of its windows' class), told by the
    // interpreter before its first GUI statement; "tov" until then.
    const std::string &ProgramName() const { return programName; }
    void SetProgramName(const char *name)
    {
        TOV_ASSERT_THREAD(OnInterpreterThread());
        programName = name && *name ? name : "tov";
    }

    // Label localisation is on (LOCALIZE ran); read by the GUI thread during a call.
    bool Localize() const { return localize; }
    void SetLocalize()
    {
        TOV_ASSERT_THREAD(OnInterpreterThread());
        localize = true;
    }
    // Windows opened minus windows closed (WINDOW COUNT); kept by the GUI thread while the
    // interpreter waits, read by the interpreter between calls.
    int WindowCount() const { return windowCount; }
    void WindowOpened(int change)
    {
        TOV_ASSERT_THREAD(!OnInterpreterThread());
        windowCount += change;
    }
    bool OnInterpreterThread() const { return std::this_thread::get_id() == interpreterId; }

    // Looks up the translation of a label (the identity until a catalog is loaded).
    const char *(*translate)(const char *text) = nullptr;
    void (*stop)(int code) = nullptr;
    // Ends the process from a thread that can not unwind to its top (the main thread while
    // Qt starts, a failed thread start): output is flushed, the status is `code`.
    void (*terminate)(int code) = nullptr;
    // While the interpreter waits for the GUI thread or another process: true when a signal
    // is to end the run; then `abandonForSignal` prints the fatal message and ends the
    // process (the GUI may never answer).
    bool (*signalPending)() = nullptr;
    void (*abandonForSignal)() = nullptr;
    TovGui *gui = nullptr;
    // Set when the interpreter thread has run its last statement and its end sequence;
    // written under `mutex`, so that Run's wait sees it.
    std::atomic<bool> interpreterFinished{false};

  private:
    friend void ti_exit(int code, TovInterface *app);
    // Written by one thread while the other waits for it (GUI errors on either side).
    int errorCode = 0;
    int currentLine = -1;
    std::string mainFileName;
    std::string currentFileName;
    std::string programName = "tov";
    bool localize = false;
    int windowCount = 0;
    std::thread::id interpreterId;

    void PrintStopped()
    {
        std::fputs("---Error: Program stopped due to an error \n", stderr);
        std::fflush(stderr);
        errorCode = -1;
    }
    void InterpreterMain();

    enum class GuiState { none, wanted, running, failed };
    std::mutex mutex;
    std::condition_variable changed;
    GuiState guiState = GuiState::none;
    std::string guiFailure;
    const TovGuiTable *table = nullptr;
    std::thread interpreterThread;
};
