// PEEK and POKE (interpreter settings, host information, single stream bytes), shell
// commands, WAIT, BELL and ON INTERRUPT. Depends on the streams, the terminal input and the
// diagnostics.
#include "builtins/system.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "frontend/buffers.h"
#include "frontend/frontend.h"
#include "gui/ti.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"
#include "interpreter/startup.h"
#include "interpreter/symbols.h"
#include "io/print.h"
#include "io/screen.h"
#include "io/streams.h"

namespace
{
// Program arguments already handed out by peek$("argument").
int arguments_taken;

// The name of a PEEK or POKE, lowered.
std::string lowered(const char *name)
{
    std::string key(name ? name : "");
    for (char &c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// Desktop metrics come from the application object (this starts the user interface).
bool desktop_metric(const std::string &key, double *value)
{
    static const struct {
        const char *key;
        double (*ask)();
    } metrics[] = {
        {"deskbarposition", [] { return double(ti_DeskbarPosition(tov_app)); }},
        {"deskbarexpanded", [] { return double(ti_DeskbarExpanded(tov_app)); }},
        {"deskbarwidth", [] { return double(ti_DeskbarWidth(tov_app)); }},
        {"deskbarheight", [] { return double(ti_DeskbarHeight(tov_app)); }},
        {"deskbar-x", [] { return double(ti_DeskbarX(tov_app)); }},
        {"deskbar-y", [] { return double(ti_DeskbarY(tov_app)); }},
        {"desktopwidth", [] { return double(ti_DesktopWidth(tov_app)); }},
        {"desktopheight", [] { return double(ti_DesktopHeight(tov_app)); }},
        {"scrollbarwidth", [] { return ti_ScrollbarWidth(tov_app); }},
        {"menuheight", [] { return ti_MenuHeight(tov_app); }},
        {"tabheight", [] { return ti_TabHeight(tov_app); }},
    };
    for (const auto &metric : metrics) {
        if (key == metric.key) {
            if (current && current->lib)
                ti_SetCurrentLineNumber(current->line, current->lib->shortname, tov_app);
            *value = metric.ask();
            return true;
        }
    }
    return false;
}

const char *infolevel_word()
{
    switch (infolevel) {
    case eDEBUG:
        return "debug";
    case eNOTE:
        return "note";
    case eWARNING:
        return "warning";
    case eERROR:
        return "error";
    case eFATAL:
        return "fatal";
    default:
        return "unkown";
    }
}

int remaining_arguments()
{
    return tovargc > arguments_taken ? tovargc - arguments_taken : 0;
}

void set_infolevel_word(const char *word)
{
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
    const bool was_debug = infolevel == eDEBUG;
    switch (letter) {
    case 'd':
        infolevel = eDEBUG;
        break;
    case 'e':
        infolevel = eERROR;
        break;
    case 'f':
        infolevel = eFATAL;
        break;
    case 'n':
        infolevel = eNOTE;
        break;
    case 'w':
        infolevel = eWARNING;
        break;
    default:
        error(eERROR, "invalid infolevel");
        return;
    }
    if (infolevel == eDEBUG)
        errorf(eDEBUG, "switching infolevel to '%c'", letter);
    else if (was_debug)
        forget_slot_caches();
}

bool poke_string(const std::string &name, const char *value)
{
    if (name == "dump") {
        if (std::strcmp(value, "symbols") == 0) {
            dump_sym();
            return true;
        }
        for (const char *word : {"sub", "subs", "subroutine", "subroutines"}) {
            if (std::strcmp(value, word) == 0) {
                dump_sub(false);
                return true;
            }
        }
        return false;
    }
    if (name == "infolevel") {
        set_infolevel_word(value);
        return true;
    }
    if (name == "stdout") {
        write_checked(stdout, STDIO_STREAM, value, std::strlen(value));
        note_terminal_output();
        return true;
    }
    return false;
}

bool poke_number(const std::string &name, double value)
{
    if (name == "read_controls") {
        read_controls = value != 0 ? 1 : 0;
        return true;
    }
    return false;
}

// A shell command's end as the shell reports it in $?: the exit code, or 128 plus the
// number of the signal that ended it.
// A shell command killed by the keyboard's interrupt or quit counts as that signal to the
// program, as shells treat it: it then ends the run (ON INTERRUPT BREAK, or the default),
// or is dropped (ON INTERRUPT CONTINUE). While the command ran, the signal was ignored.
void pass_on_interrupt(int status)
{
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT))
        std::raise(WTERMSIG(status));
}

double shell_status(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return status;
}

// Sleeps until the deadline; returns early when a signal is to end the run. The signal
// may have been taken by another thread, so the sleep looks for it every 100 ms.
void sleep_until(const timespec &deadline)
{
    while (!signal_arrived) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        timespec slice = now;
        slice.tv_nsec += 100000000L;
        if (slice.tv_nsec >= 1000000000L) {
            slice.tv_sec++;
            slice.tv_nsec -= 1000000000L;
        }
        const bool last = slice.tv_sec > deadline.tv_sec ||
                          (slice.tv_sec == deadline.tv_sec && slice.tv_nsec >= deadline.tv_nsec);
        const timespec &until = last ? deadline : slice;
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR)
            if (signal_arrived)
                return;
        if (last)
            return;
    }
}
} // namespace

double peek_number(const char *name)
{
    const std::string key = lowered(name);
    double value;
    if (key == "screenheight")
        return LINES;
    if (key == "screenwidth")
        return COLS;
    if (desktop_metric(key, &value))
        return value;
    if (key == "argument" || key == "arguments")
        return remaining_arguments();
    if (key == "version")
        return 1.0;
    if (key == "error")
        return errorcode;
    if (key == "read_controls")
        return read_controls;
    if (key == "isbound")
        return is_bound ? 1 : 0;
    if (key[0] == '#')
        error(eERROR, "don't use quotes when peeking into a file");
    else
        error(eERROR, "invalid peek");
    return 0;
}

char *peek_string(const char *name)
{
    const std::string key = lowered(name);
    if (key == "infolevel")
        return my_strdup(infolevel_word());
    if (key == "error")
        return my_strdup(errorcode == seNONE ? "" : errorstring);
    if (key == "library")
        return my_strdup(current && current->lib ? current->lib->shortname : "");
    if (key == "os")
        return my_strdup("ZETA");
    if (key == "directory")
        return my_strdup(appdirectory ? appdirectory : "");
    // The document the desktop opened the program with, if any.
    if (key == "refsreceived")
        return my_strdup(tov_refs_received());
    if (key == "argument" || key == "arguments") {
        if (remaining_arguments() == 0)
            return my_strdup("");
        return my_strdup(tovargv[arguments_taken++]);
    }
    error(eERROR, "invalid peek");
    return my_strdup("");
}

char *peek_string2(const char *name, const char *argument)
{
    const std::string key = lowered(name);
    if (key != "env" && key != "environment") {
        error(eERROR, "invalid peek");
        return my_strdup("");
    }
    const char *value = std::getenv(argument);
    return my_strdup(value ? value : "");
}

double peek_stream(double stream)
{
    const int n = stream_number(stream);
    if (n == 0 || n == STDIO_STREAM)
        return terminal_byte();
    if (badstream(n, 0))
        return 0;
    if (stream_modes[n] != smREAD) {
        errorf(eERROR, "stream %d not open for reading", n);
        return 0;
    }
    const int c = std::getc(streams[n]);
    return c == EOF ? -1 : c;
}

// Pops the value (a string for kind 's', a number for 'd') and the name; sets the named
// setting. Advances.
void poke(command *cmd)
{
    bool done;
    std::string name;
    if (cmd->tag == 's') {
        char *value = pop_string_owned();
        name = lowered(pop_string());
        done = poke_string(name, value);
        my_free(value);
    } else {
        const double value = pop_number();
        name = lowered(pop_string());
        done = poke_number(name, value);
    }
    if (!done)
        error(eERROR, name[0] == '#' ? "don't use quotes when poking into file" : "invalid poke");
}

// Pops the value (a string for kind 'S', a byte for 'D') and the stream number, and writes
// the value to the stream. Advances.
void pokefile(command *cmd)
{
    char *text = nullptr;
    double byte = 0;
    if (cmd->tag == 'S')
        text = pop_string_owned();
    else
        byte = pop_number();
    const int n = stream_number(pop_number());
    FILE *file = nullptr;
    if (badstream(n, 0)) {
        my_free(text);
        return;
    }
    if (n == STDIO_STREAM)
        file = stdout;
    else if (n > 0 && stream_modes[n] == smWRITE)
        file = streams[n];
    if (!file) {
        errorf(eERROR, "Stream %d not open for writing", n);
    } else if (text) {
        write_checked(file, n, text, std::strlen(text));
    } else if (!(byte >= 0 && byte < 256)) {
        error(eERROR, "stream poke out of byte range (0..255)");
    } else {
        const char c = static_cast<char>(static_cast<int>(byte));
        write_checked(file, n, &c, 1);
    }
    my_free(text);
}

double fn_system(const char *command_line)
{
    sync_streams();
    int status;
    {
        commands_heap unlimited;
        status = std::system(command_line);
    }
    if (status == -1) {
        errorf(eERROR, "couldn't execute '%s'", command_line);
        return -1;
    }
    pass_on_interrupt(status);
    return shell_status(status);
}

char *fn_system_string(const char *command_line)
{
    sync_streams();
    FILE *pipe;
    {
        commands_heap unlimited;
        pipe = popen(command_line, "r");
    }
    if (!pipe) {
        errorf(eERROR, "couldn't execute '%s'", command_line);
        return my_strdup("");
    }
    std::string output;
    char block[100];
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, pipe);
        output.append(block, got);
        if (got == sizeof block)
            continue;
        if (std::ferror(pipe) && errno == EINTR && !signal_arrived) {
            std::clearerr(pipe);
            continue;
        }
        break;
    }
    pass_on_interrupt(pclose(pipe));
    return my_strdup(output.c_str());
}

// Pops the time in seconds and sleeps that long (negative and NaN times count as 0). A
// signal that ends the run cuts the wait short. Advances.
void mywait(command *)
{
    double seconds = pop_number();
    if (!(seconds > 0))
        return;
    sync_streams();
    // About 30000 years; longer waits cannot end anyway.
    if (seconds > 1e12)
        seconds = 1e12;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const double whole = std::floor(seconds);
    deadline.tv_sec += static_cast<time_t>(whole);
    deadline.tv_nsec += static_cast<long>((seconds - whole) * 1e9);
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec++;
        deadline.tv_nsec -= 1000000000L;
    }
    sleep_until(deadline);
}

// Rings the terminal's bell: on standard output when it is a terminal, else on standard
// error when that is one; without a terminal there is nothing to ring. Advances.
void mybell(command *)
{
    if (isatty(STDOUT_FILENO)) {
        write_checked(stdout, STDIO_STREAM, "\a", 1);
        std::fflush(stdout);
    } else if (isatty(STDERR_FILENO)) {
        std::fputc('\a', stderr);
    }
}

namespace
{
// ON INTERRUPT CONTINUE: the signals are caught and dropped. A handler rather than
// SIG_IGN, so that shell commands started later still get the default actions.
void drop_signal(int) {}

constexpr int interrupt_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGTERM};
} // namespace

// EXCEPTION: args 1 (ON INTERRUPT BREAK) makes the interrupt signals end the run with a
// message; args 0 (ON INTERRUPT CONTINUE) lets the program go on. Advances.
void exception(command *cmd)
{
    // Reads and writes in progress are restarted after the handler; the waits of INPUT and
    // WAIT look at signal_arrived themselves, so the run still ends promptly.
    struct sigaction action {
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = cmd->args ? signal_handler : drop_signal;
    for (const int sig : interrupt_signals)
        sigaction(sig, &action, nullptr);
}
