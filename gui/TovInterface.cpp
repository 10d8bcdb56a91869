// The application object's part without Qt: the interpreter thread, the main thread's wait,
// loading the GUI library on first use, the error context, the end sequence and the
// document the program was launched with. Depends on the interpreter's start-up (mmain)
// and diagnostics (leave_interpreter).
#include "gui/TovInterface.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstring>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <system_error>

#include "gui/catalog.h"
#include "gui/ti.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/startup.h"
#include "packaging/bind.h"
#include "packaging/places.h"

TovInterface *tov_app;

namespace
{
constexpr auto GUI_START_LIMIT = std::chrono::seconds(10);
const TovGuiTable *attached_table;

[[noreturn]] void leave(int code)
{
    leave_interpreter(code);
}

// The end of a run asks for RETURN while a window is still open.
int open_windows()
{
    return tov_app->WindowCount();
}

bool signal_pending()
{
    return signal_arrived && signal_text(signal_arrived);
}

// The fatal report of a signal, as the executor gives it, at the GUI statement that waits.
void abandon_for_signal()
{
    std::fflush(stdout);
    std::fprintf(stderr, "---Fatal in %s, line %d: %s\n", tov_app->CurrentFileName().c_str(),
                 tov_app->CurrentLine(), signal_text(signal_arrived));
    std::fputs("---Immediate exit to system, due to a fatal error.\n", stderr);
    tov_app->terminate(1);
}

[[noreturn]] void end_process(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code & 0xff);
}

// True if a library in `directory` may be loaded by this executable: the library and its
// directory belong to the executable's owner or to root, and neither is writable by others
// (a library planted in a shared directory would run with the caller's rights).
bool trusted_beside(const std::string &directory, const std::string &path)
{
    struct stat executable, folder, library;
    if (stat("/proc/self/exe", &executable) != 0 || stat(directory.c_str(), &folder) != 0 ||
        stat(path.c_str(), &library) != 0)
        return false;
    auto trusted = [&](const struct stat &info) {
        const bool owner = info.st_uid == executable.st_uid || info.st_uid == 0;
        return owner && !(info.st_mode & (S_IWGRP | S_IWOTH));
    };
    return trusted(folder) && trusted(library);
}

void *load_gui_library(const std::string &path, std::string &failure)
{
    if (void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
        return handle;
    failure = gui_load_failure(dlerror());
    return nullptr;
}

// The copy a bound program carries, loaded from an in-memory file; null when it has none.
void *load_carried_gui_library(std::string &failure)
{
    const int fd = carried_gui_library();
    if (fd < 0)
        return nullptr;
    void *handle = load_gui_library("/proc/self/fd/" + std::to_string(fd), failure);
    close(fd);
    return handle;
}

// The library beside the executable wins (a build tree, or a library put there on purpose);
// then the copy a bound program carries, which matches its interpreter exactly where an
// installed library of another version might not; then the install's directories.
void *open_gui_library(std::string &failure)
{
    const std::vector<std::string> places = gui_library_directories();
    for (std::size_t i = 0; i < places.size(); i++) {
        const std::string path = places[i] + "/" + GUI_LIBRARY_NAME;
        // A library beside the executable that another user could have planted is skipped.
        const bool usable = i != 0 || trusted_beside(places[i], path);
        if (usable && access(path.c_str(), F_OK) == 0)
            return load_gui_library(path, failure);
        if (i == 0) {
            void *handle = load_carried_gui_library(failure);
            if (handle || !failure.empty())
                return handle;
        }
    }
    failure = gui_library_missing(places);
    return nullptr;
}
} // namespace

namespace
{
bool starts_with_word(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// Appends the dot-separated words of `text` to `id`, each holding only ASCII letters,
// digits, "_" and "-" and never starting with a digit (as bus names and desktop ids).
void append_words(std::string &id, std::string_view text, bool lower)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of("./", start), text.size());
        std::string word;
        for (char c : text.substr(start, end - start)) {
            const auto u = static_cast<unsigned char>(c);
            const bool kept = u < 128 && (std::isalnum(u) || c == '_' || c == '-');
            word += kept ? static_cast<char>(lower ? std::tolower(u) : u) : '_';
        }
        if (!word.empty()) {
            if (std::isdigit(static_cast<unsigned char>(word[0])))
                word.insert(0, "_");
            id += "." + word;
        }
        start = end + 1;
    }
}
} // namespace

std::string desktop_id(const std::string &signature)
{
    std::string_view rest = signature;
    if (rest.empty())
        rest = DEFAULT_SIGNATURE;
    if (starts_with_word(rest, "application/"))
        rest.remove_prefix(std::strlen("application/"));
    constexpr std::string_view VENDOR_TREE = "x-vnd.";
    const std::size_t dash = rest.find('-', VENDOR_TREE.size());
    std::string id = "net";
    if (starts_with_word(rest, VENDOR_TREE) && dash != std::string_view::npos &&
        dash > VENDOR_TREE.size() && dash + 1 < rest.size()) {
        append_words(id, rest.substr(VENDOR_TREE.size(), dash - VENDOR_TREE.size()), true);
        append_words(id, rest.substr(dash + 1), false);
    } else {
        id += ".tov";
        append_words(id, rest, false);
    }
    return id;
}

TovInterface::TovInterface(int count, char **vector, const char *sig)
    : argc(count), argv(vector), signature(sig && *sig ? sig : DEFAULT_SIGNATURE),
      desktopId(desktop_id(signature)), applicationDirectory(running_executable_directory())
{
    tov_app = this;
    stop = leave;
    terminate = end_process;
    signalPending = signal_pending;
    abandonForSignal = abandon_for_signal;
    translate = catalog_lookup;
    startup_open_window_count = open_windows;
    try {
        interpreterThread = std::thread([this] { InterpreterMain(); });
    } catch (const std::system_error &) {
        std::fputs("Can not start thread. Out of memory or maximum thread amount reached.\n",
                   stdout);
        std::fputs("Exiting now \n\n", stdout);
        terminate(1);
    }
}

TovInterface::~TovInterface()
{
    if (interpreterThread.joinable())
        interpreterThread.join();
}

void TovInterface::InterpreterMain()
{
    interpreterId = std::this_thread::get_id();
    pthread_setname_np(pthread_self(), "TovInterpreter");
    const int code = mmain(argc, argv);
    ti_exit(code, this);
    std::fflush(stdout);
    std::lock_guard<std::mutex> lock(mutex);
    interpreterFinished = true;
    changed.notify_all();
}

int TovInterface::Run()
{
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return interpreterFinished || guiState == GuiState::wanted; });
    if (guiState == GuiState::wanted) {
        lock.unlock();
        const char *failure = table->Start(this);
        lock.lock();
        guiState = failure ? GuiState::failed : GuiState::running;
        if (failure)
            guiFailure = failure;
        changed.notify_all();
        lock.unlock();
        if (!failure)
            table->Exec(this);
    } else {
        lock.unlock();
    }
    interpreterThread.join();
    return errorCode;
}

void TovInterface::AttachGui(const TovGuiTable *gui_table)
{
    attached_table = gui_table;
}

const TovGuiTable &TovInterface::Gui()
{
    std::unique_lock<std::mutex> lock(mutex);
    if (guiState == GuiState::running)
        return *table;
    lock.unlock();
    std::string failure;
    if (attached_table) {
        table = attached_table;
        if (const char *reason = table->Start(this))
            failure = reason;
    } else {
        void *handle = open_gui_library(failure);
        if (handle) {
            auto get =
                reinterpret_cast<const TovGuiTable *(*)()>(dlsym(handle, TOV_GUI_TABLE_SYMBOL));
            if (get)
                table = get();
            else
                failure = "the GUI library has no entry point";
        }
        if (table) {
            lock.lock();
            guiState = GuiState::wanted;
            changed.notify_all();
            // A display that takes the connection and never answers would hold the program
            // for ever: the GUI gets a time limit to start.
            if (!changed.wait_for(lock, GUI_START_LIMIT,
                                  [this] { return guiState != GuiState::wanted; })) {
                lock.unlock();
                PrintErrorLine(
                    "the display does not answer: the GUI did not start within 10 seconds");
                terminate(-1);
            }
            if (guiState == GuiState::failed)
                failure = guiFailure;
            lock.unlock();
        }
    }
    if (!failure.empty()) {
        PrintErrorLine(failure.c_str());
        errorCode = -1;
        lock.lock();
        guiState = GuiState::failed;
        lock.unlock();
        Stop(-1);
    }
    lock.lock();
    guiState = GuiState::running;
    return *table;
}

void TovInterface::SettleGui()
{
    std::unique_lock<std::mutex> lock(mutex);
    const bool running = guiState == GuiState::running;
    lock.unlock();
    if (running)
        table->Settle(this);
}

void ti_exit(int code, TovInterface *app)
{
    TOV_ASSERT_THREAD(app->OnInterpreterThread());
    app->errorCode = code;
    std::unique_lock<std::mutex> lock(app->mutex);
    const bool running = app->guiState == TovInterface::GuiState::running;
    lock.unlock();
    if (running)
        app->table->ExitRequested(app);
}

void ti_SetCurrentLineNumber(int line, const char *library, TovInterface *app)
{
    if (!app->HasMainFileName() && main_file_name)
        app->SetMainFileName(main_file_name);
    app->SetCurrentLineNumber(line, library);
}

void ti_SetMainFileName(const char *name, TovInterface *app)
{
    app->SetMainFileName(name);
}

void ti_SetProgramName(const char *name, TovInterface *app)
{
    app->SetProgramName(name);
}

const char *ti_GetApplicationDirectory(TovInterface *app)
{
    return app->applicationDirectory.c_str();
}

// --- Launch documents ---------------------------------------------------------------------

// A desktop opens a document with an application by naming it on the command line (the
// %f of a desktop entry): the first argument handed to the program that names an existing
// file is the launch document, as a full path. Documents opened while the program runs
// arrive as "_RefsReceived:" texts instead.
const char *tov_refs_received()
{
    static std::string document;
    static bool looked = false;
    if (!looked) {
        looked = true;
        for (int i = 0; i < tovargc && document.empty(); i++) {
            char resolved[PATH_MAX];
            struct stat info;
            if (tovargv[i] && stat(tovargv[i], &info) == 0 && S_ISREG(info.st_mode) &&
                realpath(tovargv[i], resolved))
                document = resolved;
        }
    }
    return document.c_str();
}

const TovGuiTable &gui_table(TovInterface *app)
{
    return app->Gui();
}
