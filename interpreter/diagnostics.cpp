// Diagnostics: every message of the interpreter goes through error_with_line, which
// prints prefix, location and text on standard error and stops the run on errors.
#include "interpreter/diagnostics.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

#include "frontend/buffers.h"
#include "frontend/lexer_interface.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"
#include "interpreter/symbols.h"

int infolevel = eWARNING, errorlevel = eDEBUG;
bool plain_mode;
int error_count, warning_count, note_count, debug_count;
char *string;
char *errorstring;

namespace
{
bool first_location = true;
int lastline = -1;

const char *const prefixes[] = {"---Fatal",   "---Error", "---Info", "---Dump",
                                "---Warning", "---Note",  "---Debug"};

void count_message(int level)
{
    switch (level) {
    case eERROR:
        error_count++;
        break;
    case eWARNING:
        warning_count++;
        break;
    case eNOTE:
        note_count++;
        break;
    case eDEBUG:
        debug_count++;
        break;
    default:
        break;
    }
}

// The file and line a message refers to, if any.
bool find_location(const char **file, int *line)
{
    if (program_state == psCOMPILING && currlib) {
        *file = currlib->path;
        *line = yylineno;
        return true;
    }
    if (program_state == psRUNNING && current && current->line > 0 && current->lib) {
        *file = current->lib->path;
        *line = current->line;
        return true;
    }
    return false;
}
} // namespace

namespace
{
#if defined(__SANITIZE_ADDRESS__)
#define TOV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOV_ADDRESS_SANITIZER 1
#endif
#endif

// Without a ceiling the kernel grants memory it does not have and ends the process once it
// is used (a runaway recursion, an ever growing array); with the heap limited to half the
// machine's memory the allocator fails first and the run ends with "Can't malloc", while
// the rest of the system keeps room. A limit set from outside is kept; the address
// sanitizer needs its reserved space.
bool heap_limited;

void limit_heap_to_memory()
{
#ifndef TOV_ADDRESS_SANITIZER
    struct rlimit limit {
    };
    const long pages = sysconf(_SC_PHYS_PAGES), page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0 || getrlimit(RLIMIT_DATA, &limit) != 0 ||
        limit.rlim_cur != RLIM_INFINITY)
        return;
    limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(page_size) / 2;
    if (setrlimit(RLIMIT_DATA, &limit) == 0)
        heap_limited = true;
#endif
}
} // namespace

// Programs started by the BASIC program inherit limits at fork: they get the unlimited heap
// tov was started with, not tov's own ceiling.
commands_heap::commands_heap()
{
    struct rlimit limit {
    };
    if (heap_limited && getrlimit(RLIMIT_DATA, &limit) == 0) {
        saved = limit.rlim_cur;
        limit.rlim_cur = RLIM_INFINITY;
        lifted = setrlimit(RLIMIT_DATA, &limit) == 0;
    }
}

commands_heap::~commands_heap()
{
    struct rlimit limit {
    };
    if (lifted && getrlimit(RLIMIT_DATA, &limit) == 0) {
        limit.rlim_cur = saved;
        setrlimit(RLIMIT_DATA, &limit);
    }
}

void init_diagnostics()
{
    static const bool limited = (limit_heap_to_memory(), true);
    (void)limited;
    // Scratch buffers, always written before they are read: not cleared, which would cost
    // the start of every run a pass over them.
    for (char **buffer : {&string, &errorstring}) {
        if (!*buffer) {
            *buffer = static_cast<char *>(std::malloc(STRING_SIZE));
            if (*buffer)
                **buffer = '\0';
        }
    }
    reset_diagnostics();
}

void reset_diagnostics()
{
    errorlevel = eDEBUG;
    error_count = warning_count = note_count = debug_count = 0;
    first_location = true;
    lastline = -1;
}

void error(int level, const char *message)
{
    int line = -1;
    if (program_state == psCOMPILING)
        line = yylineno;
    else if (program_state == psRUNNING && current && current->line > 0)
        line = current->line;
    error_with_line(level, message, line);
}

void error_with_line(int level, const char *message, int line)
{
    if (level <= infolevel) {
        // Program output written so far comes first on a shared terminal.
        std::fflush(stdout);
        count_message(level);
        std::fputs(prefixes[level < 0 ? 0 : level > eDEBUG ? eDEBUG : level], stderr);
        const char *file;
        int where;
        if (line >= 0 && find_location(&file, &where)) {
            if (first_location || where != lastline)
                std::fprintf(stderr, " in %s, line %d", file, where);
            first_location = false;
            lastline = where;
        }
        std::fprintf(stderr, ": %s\n", message);
        if (program_state == psRUNNING && level <= eERROR)
            dump_sub(true);
    }
    if (level < errorlevel)
        errorlevel = level;
    if (level <= eERROR) {
        program_state = psFINISHED;
        endreason = erERROR;
        exitcode = 1;
    }
    if (level == eFATAL) {
        std::fputs("---Immediate exit to system, due to a fatal error.\n", stderr);
        end_it();
    }
}

void errorf(int level, const char *format, ...)
{
    std::va_list args;
    va_start(args, format);
    char *buffer = string ? string : static_cast<char *>(std::calloc(STRING_SIZE, 1));
    std::vsnprintf(buffer, STRING_SIZE, format, args);
    va_end(args);
    error(level, buffer);
}

namespace
{
// Appends the trace form of one stack entry to the buffer.
void append_entry(char *buffer, std::size_t size, const stackentry *entry)
{
    const std::size_t used = std::strlen(buffer);
    // A long string before this entry may have filled the room already.
    if (used + 1 >= size)
        return;
    char *out = buffer + used;
    const std::size_t room = size - used;
    const char *text = static_cast<const char *>(entry->pointer);
    switch (entry->type) {
    case stGOTO:
        std::snprintf(out, room, "goto");
        break;
    case stSTRING:
        std::snprintf(out, room, "'%s'", text ? text : "");
        break;
    case stSTRINGARRAYREF:
    case stNUMBERARRAYREF:
        std::snprintf(out, room, "%s()", (text && *text) ? text : "ARRAY");
        break;
    case stNUMBER:
        std::snprintf(out, room, "%g", entry->value);
        break;
    case stLABEL:
        std::snprintf(out, room, "label");
        break;
    case stRETADD:
        std::snprintf(out, room, "retadd");
        break;
    case stRETADDCALL:
        std::snprintf(out, room, "retaddcall");
        break;
    case stFREE:
        std::snprintf(out, room, "free");
        break;
    case stROOT:
        std::snprintf(out, room, "root");
        break;
    case stSWITCH_MARK:
        std::snprintf(out, room, "switch_mark");
        break;
    case stSWITCH_STRING:
        std::snprintf(out, room, "switch_string");
        break;
    case stSWITCH_NUMBER:
        std::snprintf(out, room, "switch_number");
        break;
    default:
        std::snprintf(out, room, "unknown");
        break;
    }
}
} // namespace

void std_diag(const char *label, int type, const char *name)
{
    if (infolevel < eDEBUG)
        return;
    // A local buffer: callers may be composing their own message in `string`.
    static char trace[STRING_SIZE];
    if (type < 0 || type >= NUM_TYPECODES)
        std::snprintf(trace, sizeof trace, "%s Illegal %d ", label, type);
    else if (name)
        std::snprintf(trace, sizeof trace, "%s '%s' (%s) ", label, explanation[type], name);
    else
        std::snprintf(trace, sizeof trace, "%s '%s' ", label, explanation[type]);
    if (stackhead && stackhead->next && stackhead->next != stackroot) {
        std::strncat(trace, "t[", sizeof trace - std::strlen(trace) - 1);
        int shown = 0, total = 0;
        for (stackentry *e = stackhead->next; e && e != stackroot; e = e->next) {
            total++;
            if (shown < 5) {
                if (shown)
                    std::strncat(trace, ",", sizeof trace - std::strlen(trace) - 1);
                append_entry(trace, sizeof trace - 16, e);
                shown++;
            }
        }
        const std::size_t used = std::strlen(trace);
        if (total > shown)
            std::snprintf(trace + used, sizeof trace - used, ";+%d]b", total - shown);
        else
            std::snprintf(trace + used, sizeof trace - used, "]b");
    }
    error(eDEBUG, trace);
}

namespace
{
const char *after_first_dot(const char *name)
{
    const char *dot = std::strchr(name, '.');
    return dot ? dot + 1 : name;
}
} // namespace

void dump_sub(bool short_form)
{
    // After an error in a runaway recursion the trace would run to millions of lines; the
    // innermost calls say where it happened, the rest is counted.
    constexpr long SHORT_TRACE_CALLS = 100;
    bool any = false;
    long shown = 0, hidden = 0;
    char line[STRING_SIZE];
    for (stackentry *e = stackhead->next; e && e != stackroot; e = e->next) {
        if (e->type != stRETADDCALL)
            continue;
        auto *call = static_cast<command *>(e->pointer);
        if (!call || (call->type != cCALL && call->type != cQCALL))
            continue;
        if (!any && !short_form)
            error(eDUMP, "Executing in:");
        any = true;
        if (short_form && shown == SHORT_TRACE_CALLS) {
            hidden++;
            continue;
        }
        shown++;
        const char *called = call->pointer ? static_cast<const char *>(call->pointer) : "";
        std::snprintf(line, sizeof line, "sub %s() called in %s,%d", after_first_dot(called),
                      call->lib ? call->lib->path : "", call->line);
        error(eDUMP, line);
    }
    if (hidden) {
        std::snprintf(line, sizeof line, "... and %ld more subroutine calls", hidden);
        error(eDUMP, line);
    }
    if (!short_form) {
        if (!any)
            error(eDUMP, "Executing in:");
        error(eDUMP, "main program");
    }
}

void dump_sym()
{
    error(eDUMP, "head of symbol stack");
    for (symstack *list = symhead; list; list = list->outer) {
        std::size_t used = 0;
        string[0] = '\0';
        // A planned call without a record for numparams shows it first all the same, where
        // its entry commands would have made it, and not where a lookup made it later.
        const call_plan *plan = list->plan;
        const bool count_apart = plan && plan->first;
        if (count_apart)
            used = static_cast<std::size_t>(
                std::snprintf(string, STRING_SIZE, " NUMBER:%s", plan->names[0]));
        for (symbol *s = list->first; s; s = s->next) {
            if (count_apart && s->type == syNUMBER && s->key == plan->keys[0])
                continue;
            const char *kind = s->type == sySTRING   ? " STRING:"
                               : s->type == syNUMBER ? " NUMBER:"
                               : s->type == syFREE   ? " FREE:"
                               : s->type == syARRAY  ? " ARRAY:"
                                                     : " UNKNOWN:";
            int n = std::snprintf(string + used, STRING_SIZE - used, "%s%s", kind, s->name);
            if (n < 0 || used + n >= STRING_SIZE)
                break;
            used += n;
        }
        error(eDUMP, string);
    }
    error(eDUMP, "root of symbol stack");
}

void do_error(command *cmd)
{
    for (stackentry *e = stackhead->next; e && e != stackroot; e = e->next) {
        if (e->type == stRETADDCALL && e->pointer) {
            auto *call = static_cast<command *>(e->pointer);
            cmd->line = call->line;
            cmd->lib = call->lib;
            break;
        }
    }
    const char *message = pop_string();
    error(eERROR, message ? message : "");
}

void yyerror(const char *message)
{
    // Bison's own wording is translated into the wording our users know.
    if (std::strcmp(message, "syntax error") == 0)
        message = "parse error";
    else if (std::strcmp(message, "memory exhausted") == 0)
        message = "parser stack overflow";
    char buffer[STRING_SIZE];
    int used = std::snprintf(buffer, sizeof buffer, "%s at ", message);
    // The token's length, not its terminator, bounds it: a NUL byte is a token of its own.
    const char *token = current_token_text();
    const int length = token ? current_token_length() : 0;
    if (length <= 0 || *token == '\n') {
        std::snprintf(buffer + used, sizeof buffer - used, "end of line");
    } else {
        std::size_t room = sizeof buffer - used - 16;
        char *out = buffer + used;
        *out++ = '"';
        const auto *p = reinterpret_cast<const unsigned char *>(token);
        const auto *end = p + length;
        while (p < end && std::isprint(*p) && room > 1) {
            *out++ = static_cast<char>(*p++);
            room--;
        }
        if (p < end && !std::isprint(*p))
            out += std::snprintf(out, 8, "0x%02x", *p);
        *out++ = '"';
        *out = '\0';
    }
    error(eERROR, buffer);
}

std::size_t allocation_limit = MAX_ALLOCATION;

void *my_malloc(std::size_t size)
{
    // Larger requests fail like exhausted memory, before the system's allocator promises
    // memory it may not have.
    void *memory = size <= allocation_limit ? std::malloc(size + 4) : nullptr;
    if (!memory) {
        errorf(eFATAL, "Can't malloc %zu bytes of memory", size);
        leave_interpreter(1);
    }
    return memory;
}

void my_free(void *pointer)
{
    std::free(pointer);
}

char *my_strndup(const char *text, std::size_t length)
{
    auto *copy = static_cast<char *>(my_malloc(length + 1));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char *my_strdup(const char *text)
{
    if (!text)
        return my_strndup("", 0);
    return my_strndup(text, std::strlen(text));
}

const char *my_strerror(int errnum)
{
    return std::strerror(errnum);
}

void leave_interpreter(int code)
{
    throw interpreter_exit{code};
}
