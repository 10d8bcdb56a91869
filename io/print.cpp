// PRINT and INPUT, and the escape processing of string literals.
#include "io/print.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"
#include "io/streams.h"

namespace {
char last_printed = 0;

FILE *output_file() { return stdout; }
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

void create_onestring(const char *text)
{
    command *cmd = add_command(cONESTRING, nullptr);
    cmd->pointer = my_strdup(text);
}

namespace {
void print_number(FILE *out, double v)
{
    if (last_printed == 'd')
        std::fputc(' ', out);
    if (v == std::trunc(v) && v > -2147483648.0 && v < 2147483647.0)
        std::fprintf(out, "%d", static_cast<int>(v));
    else
        std::fprintf(out, "%g", v);
}
} // namespace

// Writes one item to the selected stream: 'd' a number, 's' a string, 'n' a newline,
// 't' a tab. Advances.
void print(command *cmd)
{
    FILE *out = output_file();
    switch (cmd->tag) {
    case 'd':
        print_number(out, pop_number());
        last_printed = 'd';
        break;
    case 's':
        std::fputs(pop_string(), out);
        last_printed = 's';
        break;
    case 'n':
        std::fputc('\n', out);
        last_printed = 'n';
        break;
    case 't':
        std::fputc('\t', out);
        last_printed = 't';
        break;
    default:
        break;
    }
}

void onestring(command *cmd)
{
    std::fputs(static_cast<const char *>(cmd->pointer), output_file());
    std::fflush(output_file());
}

namespace {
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
