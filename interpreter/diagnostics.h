// Diagnostics: `error` with its seven levels, the traces and dumps, syntax-error format,
// and the memory routines that turn an allocation failure into a fatal error.
#pragma once

#include <cstddef>

struct command;

// Severity levels, most severe first.
constexpr int eFATAL = 0, eERROR = 1, eINFO = 2, eDUMP = 3, eWARNING = 4, eNOTE = 5, eDEBUG = 6;

constexpr std::size_t STRING_SIZE = 10000;

extern int infolevel, errorlevel;
extern int error_count, warning_count, note_count, debug_count;
extern char *string;      // shared scratch buffer of STRING_SIZE bytes for composing messages
extern char *errorstring; // text of the last stream error

void init_diagnostics();
void reset_diagnostics();
void error(int level, const char *message);
void error_with_line(int level, const char *message, int line);
// Formats into `string` (cut at its size) and reports at the given level.
void errorf(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
inline bool debugging()
{
    return infolevel >= eDEBUG;
}
// Plain mode, a debugging aid (TOV_PLAIN=1 in the environment): every command runs through
// its routine and every routine takes its general path, as at the debug level but without
// the trace, so that a result that differs from the normal run points at a fast path.
extern bool plain_mode;
// Whether the executor's inline forms, the fused runs and the routines' shortcuts may be
// taken: neither the trace nor plain mode is on.
inline bool fast_paths()
{
    return !plain_mode && infolevel < eDEBUG;
}

void std_diag(const char *label, int type, const char *name);
void dump_sub(bool short_form);
void dump_sym();
void do_error(command *cmd);
void yyerror(const char *message);

// The largest block my_malloc hands out: every length, count and size of one string, array
// or buffer then fits an int. Larger requests end the run with "Can't malloc".
constexpr std::size_t MAX_ALLOCATION = 2147483647 - 4;
// The largest block my_malloc, a growing string or an array's elements may take:
// MAX_ALLOCATION (arrays: the machine's memory), lowered by the fuzz driver only, so that an
// input asking for gigabytes ends with "Can't malloc" instead of exhausting its memory.
extern std::size_t allocation_limit;
void *my_malloc(std::size_t size);
void my_free(void *pointer);
char *my_strdup(const char *text);
char *my_strndup(const char *text, std::size_t length);
const char *my_strerror(int errnum);

// Every exit that does not return ends the interpreter by throwing this; the thread entry
// (or a test or the fuzz driver) catches it and takes the code.
struct interpreter_exit {
    int code;
};
[[noreturn]] void leave_interpreter(int code);

// While alive, the heap ceiling tov sets for itself is lifted, so that a shell command
// started meanwhile runs with the limits tov itself was given.
class commands_heap
{
  public:
    commands_heap();
    ~commands_heap();
    commands_heap(const commands_heap &) = delete;
    commands_heap &operator=(const commands_heap &) = delete;

  private:
    unsigned long long saved = 0;
    bool lifted = false;
};
