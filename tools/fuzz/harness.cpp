// The shared fuzz harness: compile and run one input with the interpreter's globals reset,
// and a sandbox that refuses shell commands, sleeps and files outside the working
// directory while an input is being handled. libFuzzer itself uses system() to start its
// workers, so the refusals apply only while `sandboxed` is set.
#include "tools/fuzz/harness.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "builtins/functions.h"
#include "frontend/buffers.h"
#include "frontend/frontend.h"
#include "interpreter/diagnostics.h"
#include "interpreter/symbols.h"
#include "interpreter/executor.h"
#include "interpreter/reset.h"
#include "interpreter/startup.h"

namespace
{
bool sandboxed;
// The sleeps of the input being run (see clock_nanosleep).
int sandboxed_sleeps;

// The libraries that `import` finds in the working directory: a chain five deep, so that
// the nesting limit is reachable, and one with a subroutine and DATA.
const struct {
    const char *name;
    const char *text;
} libraries[] = {
    {"lib1.tov", "import lib2\nexport sub one(a)\n  return a + 1\nend sub\ndata 1, \"x\"\n"},
    {"lib2.tov", "import lib3\nsub two$(a$)\n  return a$ + a$\nend sub\n"},
    {"lib3.tov", "import lib4\nlabel three\n"},
    {"lib4.tov", "import lib5\n"},
    {"lib5.tov", "a = 5\n"},
};

bool is_library(const char *name)
{
    for (const auto &lib : libraries)
        if (std::strcmp(lib.name, name) == 0)
            return true;
    return false;
}

// Where libFuzzer runs and keeps its findings; it writes there while an input crashes.
char home_path[4096];

// Only plain relative names stay inside the working directory.
bool path_allowed(const char *path)
{
    if (!path || std::strstr(path, ".."))
        return false;
    const std::size_t home_length = std::strlen(home_path);
    return path[0] != '/' || (home_length && std::strncmp(path, home_path, home_length) == 0 &&
                              path[home_length] == '/');
}

// The PEEK names answered by the user interface (desktop and deskbar metrics).
bool names_desktop_metric(const char *text)
{
    if (!text)
        return false;
    std::string lowered(text);
    for (char &c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char *word : {"deskbar", "desktop", "scrollbarwidth", "menuheight", "tabheight"})
        if (lowered.find(word) != std::string::npos)
            return true;
    return false;
}

// A process without the application object cannot run user-interface statements or
// functions, so programs that contain them (or BIND) are only compiled.
bool uses_gui(const command *from)
{
    for (const command *c = from; c && c != cmdhead; c = c->next) {
        if (c->type >= cOPENWIN && c->type <= cG_STATUSBARSET)
            return true;
        // BIND copies the running executable, which here is the fuzzer.
        if (c->type == cBIND)
            return true;
        if (c->type == cFUNCTION && is_gui_code(c->args))
            return true;
        if (c->type == cPUSHSTR && names_desktop_metric(static_cast<const char *>(c->pointer)))
            return true;
    }
    return false;
}

template <typename F> F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// libFuzzer reads its corpus relative to the directory it was started in, so the working
// directory is entered only while an input is handled.
int home_fd = -1, work_fd = -1;

struct sandbox {
    sandbox()
    {
        if (fchdir(work_fd) != 0)
            std::abort();
        sandboxed = true;
        sandboxed_sleeps = 0;
    }
    ~sandbox()
    {
        sandboxed = false;
        if (fchdir(home_fd) != 0)
            std::abort();
    }
};
} // namespace

extern "C" {
int system(const char *command)
{
    if (sandboxed) {
        errno = EPERM;
        return -1;
    }
    static auto next = real<int (*)(const char *)>("system");
    return next(command);
}

FILE *popen(const char *command, const char *mode)
{
    if (sandboxed) {
        errno = EPERM;
        return nullptr;
    }
    static auto next = real<FILE *(*)(const char *, const char *)>("popen");
    return next(command, mode);
}

FILE *fopen(const char *path, const char *mode)
{
    if (sandboxed && !path_allowed(path)) {
        errno = EACCES;
        return nullptr;
    }
    static auto next = real<FILE *(*)(const char *, const char *)>("fopen");
    return next(path, mode);
}

FILE *fopen64(const char *path, const char *mode)
{
    if (sandboxed && !path_allowed(path)) {
        errno = EACCES;
        return nullptr;
    }
    static auto next = real<FILE *(*)(const char *, const char *)>("fopen64");
    return next(path, mode);
}

int nanosleep(const struct timespec *request, struct timespec *remaining)
{
    if (sandboxed)
        return 0;
    static auto next = real<int (*)(const struct timespec *, struct timespec *)>("nanosleep");
    return next(request, remaining);
}

// Sleeps return at once while sandboxed; a sleep until a deadline of the monotonic clock
// moves that clock on to it instead, so that a loop sleeping in slices until a deadline
// (WAIT) ends at once too. WAIT sleeps in slices of a tenth of a second and may be given
// 10^12 seconds, so the moves grow: the 16 n-th sleep of an input moves the clock 2^n times
// as far as it asked. The skew is kept in whole seconds and nanoseconds, since it may hold
// more nanoseconds than a long long.
static timespec monotonic_skew;

// a + b for b.tv_nsec in (-10^9, 10^9), normalised to 0 <= tv_nsec < 10^9.
static timespec add_time(timespec a, timespec b)
{
    timespec sum{a.tv_sec + b.tv_sec, a.tv_nsec + b.tv_nsec};
    if (sum.tv_nsec >= 1000000000L) {
        sum.tv_sec++;
        sum.tv_nsec -= 1000000000L;
    } else if (sum.tv_nsec < 0) {
        sum.tv_sec--;
        sum.tv_nsec += 1000000000L;
    }
    return sum;
}

int clock_gettime(clockid_t clock, struct timespec *now)
{
    static auto next = real<int (*)(clockid_t, struct timespec *)>("clock_gettime");
    const int result = next(clock, now);
    if (result == 0 && clock == CLOCK_MONOTONIC)
        *now = add_time(*now, monotonic_skew);
    return result;
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec *request,
                    struct timespec *remaining)
{
    if (sandboxed) {
        if (clock == CLOCK_MONOTONIC && (flags & TIMER_ABSTIME)) {
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            const timespec ahead =
                add_time({request->tv_sec - now.tv_sec, 0}, {0, request->tv_nsec - now.tv_nsec});
            if (ahead.tv_sec >= 0 && (ahead.tv_sec > 0 || ahead.tv_nsec > 0)) {
                const int growth = sandboxed_sleeps++ / 16;
                const long double seconds = std::min(
                    std::ldexp(ahead.tv_sec + ahead.tv_nsec * 1e-9L, std::min(growth, 50)), 1e15L);
                const auto whole = static_cast<time_t>(seconds);
                const auto part = static_cast<long>((seconds - whole) * 1e9L);
                monotonic_skew = add_time(monotonic_skew, {whole, std::min(part, 999999999L)});
            }
        }
        return 0;
    }
    static auto next = real<int (*)(clockid_t, int, const struct timespec *, struct timespec *)>(
        "clock_nanosleep");
    return next(clock, flags, request, remaining);
}

int usleep(useconds_t usec)
{
    if (sandboxed)
        return 0;
    static auto next = real<int (*)(useconds_t)>("usleep");
    return next(usec);
}

unsigned int sleep(unsigned int seconds)
{
    if (sandboxed)
        return 0;
    static auto next = real<unsigned int (*)(unsigned int)>("sleep");
    return next(seconds);
}
}

namespace harness
{

void setup()
{
    // Our diagnostics go to a sink; libFuzzer and the sanitizers keep the real stderr,
    // which they captured before this runs.
    if (!std::getenv("TOV_FUZZ_VERBOSE")) {
        if (FILE *sink = std::fopen("/dev/null", "w"))
            stderr = sink;
        if (!std::freopen("/dev/null", "w", stdout))
            std::perror("stdout");
    }
    if (!std::freopen("/dev/null", "r", stdin))
        std::perror("stdin");
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {16 << 20, 16 << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    char dir[] = "/tmp/tov-fuzz-XXXXXX";
    home_fd = open(".", O_RDONLY | O_DIRECTORY);
    if (!getcwd(home_path, sizeof home_path))
        home_path[0] = '\0';
    if (!mkdtemp(dir) || chdir(dir) != 0 || home_fd < 0) {
        std::perror("working directory");
        std::abort();
    }
    work_fd = open(".", O_RDONLY | O_DIRECTORY);
    for (const auto &lib : libraries) {
        FILE *file = std::fopen(lib.name, "w");
        if (!file)
            std::abort();
        std::fputs(lib.text, file);
        std::fclose(file);
    }
    init_diagnostics();
    if (fchdir(home_fd) != 0)
        std::abort();
}

bool compile(const std::uint8_t *data, std::size_t size)
{
    sandbox active;
    reset_interpreter();
    // Blocks of up to 64 MB: a string of gigabytes would exhaust the fuzzer's memory limit.
    allocation_limit = std::size_t{64} << 20;
    // A recursion that grows a string argument holds a copy at every level: at the usual
    // ceiling of two million levels that is quadratic memory, far past the fuzzer's limit.
    max_call_depth = 1000;
    infolevel = eWARNING;
    std::snprintf(library_path, sizeof library_path, "%s", "");
    is_bound = 0;
    interactive = 0;
    check_compat = 0;
    // fmemopen reads a zero-sized buffer as an error, so an empty input gets one newline.
    static const std::uint8_t newline = '\n';
    FILE *source =
        fmemopen(const_cast<std::uint8_t *>(size ? data : &newline), size ? size : 1, "r");
    if (!source)
        return false;
    bool ok = false;
    try {
        initialize();
        program_state = psINITIALIZED;
        open_main(source, nullptr, "fuzz.tov");
        program_state = psCOMPILING;
        compile_program();
        add_command(cEND, nullptr);
        ok = errorlevel > eERROR && !uses_gui(cmdroot);
    } catch (const interpreter_exit &) {
        ok = false;
    }
    std::fclose(source);
    // The scanner may still refer to the closed file; it is not read again.
    return ok;
}

int run(long long jumps)
{
    sandbox active;
    int status;
    try {
        program_state = psRUNNING;
        step_budget = jumps;
        run_it();
        status = exitcode;
    } catch (const interpreter_exit &done) {
        status = done.code;
    }
    step_budget = 0;
    program_state = psFINISHED;
    return status;
}

void clean_directory()
{
    sandbox active;
    DIR *dir = opendir(".");
    if (!dir)
        return;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.' || is_library(entry->d_name))
            continue;
        if (unlink(entry->d_name) != 0)
            rmdir(entry->d_name);
    }
    closedir(dir);
}

} // namespace harness
