// PRINT and INPUT, and the escape processing of string literals. Terminal input goes
// through a line buffer so that one typed line can feed several INPUT items. Depends on the
// streams for selection and checked writes, and on myformat for PRINT USING.
#include "io/print.h"

#include <poll.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "builtins/format.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"
#include "interpreter/symbols.h"
#include "io/streams.h"

int read_controls;

namespace
{
// Kind of the item printed last: 'd' number, 's' string, 'n' newline, 't' tab.
char last_printed = 0;
// Set when anything is written to the terminal, cleared when a new line is read.
bool prompted = false;

// The current line of terminal input. line_continues: the line was longer than the buffer,
// so its rest is still unread on standard input.
char linebuffer[LINEBUFFER_SIZE];
std::size_t line_length, currchar;
bool line_continues;

bool terminal_selected()
{
    return currstr == STDIO_STREAM || currstr == -STDIO_STREAM;
}

// Waits until the file has input (or its end) to read, looking every 100 ms whether a
// signal is to end the run: the signal may have been taken by another thread, so the read
// itself is not always interrupted. False when the run is to end.
bool wait_for_input(FILE *file)
{
    // Bytes already in the stdio buffer (glibc's FILE layout) need no waiting.
    if (file->_IO_read_ptr < file->_IO_read_end)
        return true;
    pollfd watched{fileno(file), POLLIN, 0};
    while (!signal_arrived) {
        const int ready = poll(&watched, 1, 100);
        if (ready != 0 && !(ready < 0 && errno == EINTR))
            return true;
    }
    return false;
}

// getc that waits interruptibly and retries after an interrupted read; EOF when a signal
// is to end the run.
int getc_retrying(FILE *file)
{
    for (;;) {
        if (!wait_for_input(file))
            return EOF;
        errno = 0;
        const int c = getc_unlocked(file);
        if (c != EOF || !ferror_unlocked(file) || signal_arrived)
            return c;
        if (errno != EINTR) {
            read_failed(file);
            return EOF;
        }
        std::clearerr(file);
    }
}

// Reads the next line (at most LINEBUFFER_SIZE - 1 bytes, the newline included) from
// standard input into the line buffer. False when nothing could be read.
bool readline()
{
    std::fflush(stdout);
    line_length = currchar = 0;
    line_continues = false;
    prompted = false;
    while (line_length < LINEBUFFER_SIZE - 1) {
        const int c = getc_retrying(stdin);
        if (c == EOF) {
            if (signal_arrived)
                std::clearerr(stdin);
            break;
        }
        linebuffer[line_length++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (line_length == LINEBUFFER_SIZE - 1 && linebuffer[line_length - 1] != '\n')
        line_continues = true;
    linebuffer[line_length] = '\0';
    return line_length > 0;
}

bool is_control(int c)
{
    return (c < 32 || c == 127) && c != ' ' && c != '\t' && c != '\n';
}

// One character of the selected input, 0 for the end of the line or of the input. Terminal
// input reads a new line only at the start of an item (new_item) or when the current line
// continues beyond the buffer. Control characters are dropped unless read_controls is set.
int onechar(bool new_item)
{
    if (!checkstream())
        return 0;
    const bool terminal = terminal_selected();
    for (;;) {
        int c;
        if (terminal) {
            if (currchar >= line_length) {
                if (!new_item && !line_continues)
                    return 0;
                if (!readline())
                    return 0;
            }
            c = static_cast<unsigned char>(linebuffer[currchar++]);
        } else {
            c = getc_retrying(cinstr);
            if (c == EOF)
                return 0;
        }
        if (c == '\n')
            return 0;
        // A zero byte cannot be part of a string: it is dropped even with read_controls.
        if (c == 0 || (!read_controls && is_control(c)))
            continue;
        return c;
    }
}

// Puts the last character read by onechar back.
void backchar(int c)
{
    if (terminal_selected()) {
        if (currchar > 0)
            currchar--;
    } else if (cinstr) {
        std::ungetc(c, cinstr);
    }
}

bool is_blank(int c)
{
    return c == ' ' || c == '\t';
}

// True when one of the n bytes at p is dropped on input: a zero byte, or a control
// character unless read_controls is set. Without a branch per byte the loop is vectorised.
bool has_dropped_bytes(const unsigned char *p, std::size_t n)
{
    unsigned char found = 0;
#if defined(__SSE2__)
    // 16 bytes at a time: a byte is at most 31 when the unsigned minimum with 31 is itself.
    const __m128i limit = _mm_set1_epi8(31), tab = _mm_set1_epi8('\t'), del = _mm_set1_epi8(127),
                  zero = _mm_setzero_si128();
    __m128i hits = zero;
    for (; n >= 16; p += 16, n -= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (read_controls) {
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, zero));
        } else {
            const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, limit), bytes);
            hits = _mm_or_si128(hits, _mm_andnot_si128(_mm_cmpeq_epi8(bytes, tab), low));
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, del));
        }
    }
    if (_mm_movemask_epi8(hits))
        return true;
#endif
    if (read_controls) {
        for (std::size_t i = 0; i < n; i++)
            found |= static_cast<unsigned char>(p[i] == 0);
    } else {
        // is_control without its branches (the newline never gets here).
        for (std::size_t i = 0; i < n; i++) {
            const unsigned char c = p[i];
            found |= static_cast<unsigned char>(((c < 32) & (c != '\t')) | (c == 127));
        }
    }
    return found != 0;
}

// LINE INPUT from a stream that is not the terminal: what onechar and read_item do byte
// by byte, on the bytes in stdio's buffer a run at a time (glibc's FILE layout, as getc
// itself reads it). Only an empty buffer goes through getc_retrying, which refills it.
// Returns the length of the line read.
std::size_t read_file_line(char *item)
{
    std::size_t length = 0;
    if (checkstream()) {
        FILE *file = cinstr;
        for (bool done = false; !done;) {
            if (file->_IO_read_ptr >= file->_IO_read_end) {
                const int c = getc_retrying(file);
                if (c == EOF)
                    break;
                std::ungetc(c, file); // the byte is taken below, with the others
            }
            auto *p = reinterpret_cast<unsigned char *>(file->_IO_read_ptr);
            const auto *end = reinterpret_cast<unsigned char *>(file->_IO_read_end);
            // The usual line, plain text up to a newline that fits the item, is one copy.
            const auto *newline = static_cast<const unsigned char *>(
                std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const std::size_t run = static_cast<std::size_t>((newline ? newline : end) - p);
            if (length + run <= MAX_ITEM && !has_dropped_bytes(p, run)) {
                std::memcpy(item + length, p, run);
                length += run;
                p += run;
                if (newline) {
                    p++;
                    done = true;
                }
                file->_IO_read_ptr = reinterpret_cast<char *>(p);
                continue;
            }
            for (; p < end; p++) {
                const int c = *p;
                if (c == '\n') {
                    p++;
                    done = true;
                    break;
                }
                // A zero byte cannot be part of a string: it is dropped even with read_controls.
                if (c == 0 || (!read_controls && is_control(c)))
                    continue;
                if (length == MAX_ITEM) { // the byte stays for the next read
                    done = true;
                    break;
                }
                item[length++] = static_cast<char>(c);
            }
            file->_IO_read_ptr = reinterpret_cast<char *>(p);
        }
    }
    item[length] = '\0';
    return length;
}

// Reads one item into `item`: for INPUT a word (up to a blank or tab), for LINE INPUT the
// rest of the line. The blanks after a word are skipped, and so is the end of the line
// when only blanks are left on it. Returns the length of the item.
std::size_t read_item(char *item, bool line_input)
{
    if (line_input && !terminal_selected() && fast_paths())
        return read_file_line(item);
    std::size_t length = 0;
    int c = onechar(true);
    if (!line_input)
        while (is_blank(c))
            c = onechar(false);
    bool cut = false;
    while (c != 0) {
        if ((!line_input && is_blank(c)) || length == MAX_ITEM) {
            backchar(c);
            cut = true;
            break;
        }
        item[length++] = static_cast<char>(c);
        c = onechar(false);
    }
    item[length] = '\0';
    if (cut && !line_input) {
        do
            c = onechar(false);
        while (is_blank(c));
        if (c != 0)
            backchar(c);
    }
    return length;
}

void print_number(double v)
{
    char text[64];
    int used = 0;
    if (last_printed == 'd')
        text[used++] = ' ';
    if (v == std::trunc(v) && v > -2147483648.0 && v < 2147483647.0)
        *std::to_chars(text + used, text + sizeof text - 1, static_cast<int>(v)).ptr = '\0';
    else
        std::snprintf(text + used, sizeof text - used, "%g", v);
    write_selected(text);
}

// PRINT USING: pops the separators (with_separators), the format and the number.
void print_using(bool with_separators)
{
    const char *separators = with_separators ? pop_string() : nullptr;
    const char *format = pop_string();
    const double value = pop_number();
    static char text[STRING_SIZE + 1];
    std::size_t used = 0;
    if (last_printed == 'd')
        text[used++] = ' ';
    if (!myformat(text + used, STRING_SIZE, value, format, separators)) {
        errorf(eERROR, "'%s' is not a valid format", format);
        return;
    }
    write_selected(text);
}

// Pops what a PRINT of this kind would have printed.
void drop_operands(int kind)
{
    switch (kind) {
    case 'd':
        pop(stNUMBER);
        break;
    case 's':
        pop(stSTRING);
        break;
    case 'U':
        pop(stSTRING);
        [[fallthrough]];
    case 'u':
        pop(stSTRING);
        pop(stNUMBER);
        break;
    default:
        break;
    }
}
} // namespace

// PRINT with the item kind in tag.
void create_print(char kind)
{
    command *cmd = add_command(cPRINT, nullptr);
    cmd->tag = kind;
}

// READ with the item kind in tag and args = 1 for LINE INPUT.
void create_myread(char kind, int line_input)
{
    command *cmd = add_command(cREAD, nullptr);
    cmd->tag = kind;
    cmd->args = line_input;
}

// Writes one item to the selected stream: 'd' a number (a blank first when the previous
// item was a number), 's' a string, 'n' a newline, 't' a tab, 'u'/'U' a number with a
// USING format (and separators). Pops the item's operands even when the stream may not be
// written. Advances.
void print(command *cmd)
{
    if (!checkstream()) {
        drop_operands(cmd->tag);
        return;
    }
    switch (cmd->tag) {
    case 'd':
        print_number(pop_number());
        last_printed = 'd';
        break;
    case 's':
        write_selected(pop_string());
        last_printed = 's';
        break;
    case 'n':
        write_selected("\n");
        last_printed = 'n';
        break;
    case 't':
        write_selected("\t");
        last_printed = 't';
        break;
    case 'u':
    case 'U':
        print_using(cmd->tag == 'U');
        last_printed = 'd';
        break;
    default:
        break;
    }
}

void print_text(const char *text, std::size_t length)
{
    if (!checkstream())
        return;
    write_selected(text, length);
    last_printed = 's';
}

void onestring(const char *text)
{
    if (!checkstream())
        return;
    write_selected(text);
    std::fflush(terminal_selected() ? stdout : coutstr);
    prompted = true;
}

// Writes the carried text to the selected stream and flushes it. Advances.
void onestring(command *cmd)
{
    onestring(static_cast<const char *>(cmd->pointer));
}

void note_terminal_output()
{
    prompted = true;
}

void init_print()
{
    last_printed = 0;
    prompted = false;
    line_length = currchar = 0;
    line_continues = false;
    read_controls = 0;
}

namespace
{
// The string `item` read by `cmd` straight into the variable of the POPSTRSYM after it,
// in the variable's own block when it has room, with the fast paths on and once that
// command has found its variable; the executor then steps over the POPSTRSYM. False, with
// nothing done, otherwise (and after a failed read, which stops the run before the store).
bool store_item(command *cmd, const char *item, std::size_t length)
{
    symbol *target = endreason == erNONE ? string_store_after(cmd) : nullptr;
    if (!target)
        return false;
    auto *text = string_with_room(static_cast<char *>(target->pointer), length + 1, false);
    std::memcpy(text, item, length);
    text[length] = '\0';
    target->pointer = text;
    target->length = static_cast<int>(length);
    current = cmd->next;
    return true;
}
} // namespace

// Reads one item from the selected input and pushes it: tag 's' the text, tag 'd' its
// leading number (0 when there is none). args = 1 for LINE INPUT. Advances.
void myread(command *cmd)
{
    static char item[LINEBUFFER_SIZE];
    const std::size_t length = read_item(item, cmd->args != 0);
    if (cmd->tag == 's') {
        if (!store_item(cmd, item, length))
            push_string(item, length);
        return;
    }
    double value = 0;
    if (item[0]) {
        char *end;
        value = std::strtod(item, &end);
        if (end == item)
            value = 0;
    }
    push_number(value);
}

// Between two INPUT items: when the typed line is used up and nothing was written since,
// prompts "?" for the next line. Advances.
void chkprompt(command *)
{
    if (currstr == STDIO_STREAM && currchar >= line_length && !line_continues && !prompted)
        onestring("?");
}

int terminal_byte()
{
    if (currchar < line_length)
        return static_cast<unsigned char>(linebuffer[currchar++]);
    std::fflush(stdout);
    const int c = getc_retrying(stdin);
    return c == EOF ? -1 : c;
}

bool terminal_input_ended()
{
    if (currchar < line_length)
        return false;
    std::fflush(stdout);
    const int c = getc_retrying(stdin);
    if (c == EOF)
        return true;
    std::ungetc(c, stdin);
    return false;
}

namespace
{
int hex_value(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return std::tolower(c) - 'a' + 10;
}
} // namespace

char *replace(char *text)
{
    char *out = text;
    for (const char *in = text; *in; in++) {
        if (*in != '\\' || !in[1]) {
            *out++ = *in;
            continue;
        }
        const char c = in[1];
        char result;
        switch (c) {
        case '"':
        case '\'':
        case '?':
        case '\\':
            result = c;
            break;
        case 'a':
            result = '\a';
            break;
        case 'b':
            result = '\b';
            break;
        case 'f':
            result = '\f';
            break;
        case 'n':
            result = '\n';
            break;
        case 'r':
            result = '\r';
            break;
        case 't':
            result = '\t';
            break;
        case 'v':
            result = '\v';
            break;
        case 'x': {
            int value = 0, digits = 0;
            while (digits < 2 && std::isxdigit(static_cast<unsigned char>(in[2 + digits]))) {
                value = value * 16 + hex_value(in[2 + digits]);
                digits++;
            }
            if (digits == 0) {
                *out = '\0';
                return text;
            }
            *out++ = static_cast<char>(value);
            in += 1 + digits;
            continue;
        }
        default:
            *out++ = '\\';
            *out++ = c;
            in++;
            continue;
        }
        *out++ = result;
        in++;
    }
    *out = '\0';
    return text;
}
