// The terminal-screen statements. This build has no screen support: the statements that
// need the screen report that it has not been set up, and nothing is ever drawn.
#include "io/screen.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"
#include "io/print.h"
#include "io/streams.h"

namespace
{
// Set by CLEAR SCREEN.
bool curinized;

// A GETSCREEN$ region may have at most this many cells (5 bytes each in the result).
constexpr long long MAX_SCREEN_CELLS = 1000000;

// The text of one cell: the character and its foreground and background colour names.
// Without a screen every cell, inside the 80 x 25 screen or outside it, is a blank.
constexpr char BLANK_CELL[] = " blbl";

int coordinate(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

// Whether text starts with "%d,%d:".
bool screen_string_header(const char *text)
{
    char *end;
    std::strtol(text, &end, 10);
    if (end == text || *end != ',')
        return false;
    const char *second = end + 1;
    std::strtol(second, &end, 10);
    return end != second && *end == ':';
}
} // namespace

bool screen_was_initialised()
{
    return curinized;
}

void program_done_prompt()
{
    myswitch(-STDIO_STREAM);
    onestring("---Program done, press RETURN---\n");
    int c;
    do
        c = std::getchar();
    while (c != EOF && c != '\n');
}

// Pops the two coordinates of PRINT AT / INPUT AT; the text goes to the current position.
// Advances.
void mymove(command *)
{
    pop_number();
    pop_number();
}

// CLEAR SCREEN: the screen counts as initialised, then reports that there is no screen
// support (the run stops). Advances.
void clearscreen(command *)
{
    curinized = true;
    error(eERROR, "ncurses support was not compiled!");
}

// COLOUR: args 0 resets the attributes (nothing to do without a screen); 1 (reverse), 2 and
// 3 (one or two colour names on the stack, popped) need the screen. Advances.
void colour(command *cmd)
{
    if (cmd->args == 0)
        return;
    for (int i = 1; i < cmd->args; i++)
        pop(stSTRING);
    error(eERROR, "need to call 'clear screen' first");
}

// PUTSCREEN s$ TO x, y: pops y, x and the screen string; checks the string's header and
// draws nothing. Advances.
void putchars(command *)
{
    pop_number();
    pop_number();
    const char *text = pop_string();
    if (!screen_string_header(text))
        error(eERROR, "illegal screen string");
}

char *fn_getchar(double x1, double y1, double x2, double y2)
{
    long long left = coordinate(x1), top = coordinate(y1);
    long long right = coordinate(x2), bottom = coordinate(y2);
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    const long long width = right - left + 1, height = bottom - top + 1;
    if (width > MAX_SCREEN_CELLS || height > MAX_SCREEN_CELLS ||
        width * height > MAX_SCREEN_CELLS) {
        errorf(eERROR, "screen region of %lld x %lld cells is too large", width, height);
        return my_strdup("");
    }
    const std::size_t cell = sizeof BLANK_CELL - 1;
    const std::size_t size = static_cast<std::size_t>(width * height) * cell + 32;
    char *result = static_cast<char *>(my_malloc(size));
    std::size_t used =
        static_cast<std::size_t>(std::snprintf(result, size, "%lld,%lld:", width, height));
    for (long long i = 0; i < width * height; i++) {
        std::memcpy(result + used, BLANK_CELL, cell);
        used += cell;
    }
    result[used - 1] = '\0';
    return result;
}

char *fn_inkey(double)
{
    error(eERROR, "need to call 'clear screen' first");
    return my_strdup("");
}
