// String functions and the string commands CHANGESTRING, TOKEN/SPLIT (and their $
// variants) and GLOB. Depends on the value stack, the symbols and the array descriptors.
#include "builtins/strings.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "builtins/numeric.h"
#include "interpreter/arrays.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/names.h"
#include "interpreter/stack.h"
#include "interpreter/symbols.h"

char *fromto(const char *text, long long from, long long to)
{
    const long long length = static_cast<long long>(std::strlen(text));
    if (from < 0)
        from = 0;
    if (to >= length)
        to = length - 1;
    if (to < from || from >= length)
        return my_strdup("");
    return my_strndup(text + from, static_cast<std::size_t>(to - from + 1));
}

char *fn_left(const char *text, double count) { return fromto(text, 0, to_int(count) - 1LL); }

char *fn_right(const char *text, double count)
{
    const long long length = static_cast<long long>(std::strlen(text));
    return fromto(text, length - to_int(count), length - 1);
}

char *fn_mid(const char *text, double position)
{
    return fromto(text, to_int(position) - 1LL, static_cast<long long>(std::strlen(text)));
}

// Positions before 1 count toward the length: mid$("hello", 0, 2) is "h".
char *fn_mid_count(const char *text, double position, double count)
{
    const long long p = to_int(position);
    return fromto(text, p - 1, p + to_int(count) - 2);
}

namespace {
// ASCII case mapping only, so results never depend on the locale.
char *map_case(const char *text, char from_first, char from_last, int shift)
{
    char *result = my_strdup(text);
    for (char *c = result; *c; c++)
        if (*c >= from_first && *c <= from_last)
            *c = static_cast<char>(*c + shift);
    return result;
}

bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char *trimmed(const char *text, bool leading, bool trailing)
{
    const char *start = text;
    if (leading)
        while (is_white(*start))
            start++;
    std::size_t length = std::strlen(start);
    if (trailing)
        while (length > 0 && is_white(start[length - 1]))
            length--;
    return my_strndup(start, length);
}
} // namespace

char *fn_upper(const char *text) { return map_case(text, 'a', 'z', 'A' - 'a'); }
char *fn_lower(const char *text) { return map_case(text, 'A', 'Z', 'a' - 'A'); }
char *fn_ltrim(const char *text) { return trimmed(text, true, false); }
char *fn_rtrim(const char *text) { return trimmed(text, false, true); }
char *fn_trim(const char *text) { return trimmed(text, true, true); }

// The value is floored before the range test, so chr$(65.9) is "A" and chr$(-0.5) fails.
// The message is written in UTF-8, the encoding of the terminals this runs on.
char *fn_chr(double value)
{
    const double floored = std::floor(value);
    if (!(floored >= 0 && floored <= 255)) {
        errorf(eERROR, "can\u00b4t convert %g to character", value);
        return nullptr;
    }
    char *result = static_cast<char *>(my_malloc(2));
    result[0] = static_cast<char>(static_cast<int>(floored));
    result[1] = '\0';
    return result;
}

// "%g": six significant digits. Whole numbers below a million print as plain integers
// under "%g", so they take a fast path that skips the floating-point formatter.
char *fn_str(double value)
{
    char buffer[32];
    // Negative zero keeps its "-0" through the formatter.
    const bool negative_zero = value == 0 && std::signbit(value);
    if (value == std::trunc(value) && std::fabs(value) < 1e6 && !negative_zero) {
        char *p = buffer + sizeof buffer;
        *--p = '\0';
        int whole = static_cast<int>(std::fabs(value));
        do {
            *--p = static_cast<char>('0' + whole % 10);
            whole /= 10;
        } while (whole > 0);
        if (value < 0)
            *--p = '-';
        return my_strdup(p);
    }
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return my_strdup(buffer);
}

// Weekday number, month, day, year, weekday and month names: 3-06-21-2006-Wed-Jun.
char *fn_date()
{
    char buffer[100];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    if (std::strftime(buffer, sizeof buffer, "%w-%m-%d-%Y-%a-%b", &local) == 0)
        buffer[0] = '\0';
    return my_strdup(buffer);
}

namespace {
// Taken when the interpreter is loaded, which is when compilation starts as far as whole
// seconds can tell; a steady clock, so changes of the wall clock do not disturb the count.
const std::chrono::steady_clock::time_point interpreter_start = std::chrono::steady_clock::now();

int seconds_since_start()
{
    const auto elapsed = std::chrono::steady_clock::now() - interpreter_start;
    return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}
} // namespace

// Hours, minutes, seconds and the whole seconds since the run started: 14-05-09-12.
char *fn_time()
{
    char buffer[100];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::size_t used = std::strftime(buffer, sizeof buffer, "%H-%M-%S", &local);
    std::snprintf(buffer + used, sizeof buffer - used, "-%d",
                  seconds_since_start());
    return my_strdup(buffer);
}

// Backtracks to the most recent `*` only, which decides the same matches as trying every
// suffix for every `*` but takes at most text length × pattern length steps, so patterns
// with many stars cannot make a program hang.
bool do_glob(const char *text, const char *pattern)
{
    const char *star_pattern = nullptr, *star_text = nullptr;
    for (;;) {
        if (debugging())
            errorf(eDEBUG, "globbing '%s' on '%s'", text, pattern);
        if (*pattern == '*') {
            star_pattern = ++pattern;
            star_text = text;
            continue;
        }
        if (!*text) {
            if (!*pattern)
                return true;
        } else if (*pattern == '?' || *pattern == *text) {
            text++;
            pattern++;
            continue;
        }
        if (!star_pattern || !*star_text)
            return false;
        pattern = star_pattern;
        text = ++star_text;
    }
}

// Pops the pattern and the text; pushes 1 on a match, else 0. Advances.
void glob(command *)
{
    char *pattern = pop_string_owned();
    char *text = pop_string_owned();
    const bool match = do_glob(text, pattern);
    my_free(pattern);
    my_free(text);
    push_number(match ? 1 : 0);
}

namespace {
// Pops the string entry that PUSHSTRPTR or DOARRAY left for an in-place change and takes its
// text away from the entry, which does not own it.
char *pop_target()
{
    stackentry *entry = pop(stSTRING);
    auto *target = static_cast<char *>(entry->pointer);
    entry->pointer = nullptr;
    return target;
}

// Copies source into the byte positions [start, end) of target (0-based, possibly outside
// the target), skipping the source bytes that fall before the target's start and stopping
// at the end of either string.
void overwrite(char *target, long long start, long long end, const char *source)
{
    const long long length = static_cast<long long>(std::strlen(target));
    const long long source_length = static_cast<long long>(std::strlen(source));
    if (end > length)
        end = length;
    for (long long i = start < 0 ? 0 : start; i < end; i++) {
        const long long k = i - start;
        if (k >= source_length)
            break;
        target[i] = source[k];
    }
}
} // namespace

// Pops the new text, the length (kind 'a'), the position or count and the target; changes
// the target in place without changing its length. Advances.
void changestring(command *cmd)
{
    char *source = pop_string_owned();
    const long long count = cmd->tag == 'a' ? to_int(pop_number()) : 0;
    const long long position = to_int(pop_number());
    char *target = pop_target();
    const long long length = static_cast<long long>(std::strlen(target));
    switch (cmd->tag) {
    case 'D': // left$(t, n) = s
        overwrite(target, 0, position, source);
        break;
    case 'I': // right$(t, n) = s
        overwrite(target, length - position, length, source);
        break;
    case 'Q': // mid$(t, p) = s
        overwrite(target, position - 1, length, source);
        break;
    default: // mid$(t, p, n) = s
        overwrite(target, position - 1, position - 1 + count, source);
        break;
    }
    my_free(source);
}

namespace {
constexpr const char *DEFAULT_SEPARATORS = " \t";

// The bytes of a separator string as a lookup table; the end byte is never a separator.
struct separator_set {
    bool member[256] = {};
    explicit separator_set(const char *separators)
    {
        for (const char *c = separators; *c; c++)
            member[static_cast<unsigned char>(*c)] = true;
    }
    bool operator()(char c) const { return member[static_cast<unsigned char>(c)]; }
};

// Fields of text: SPLIT ends a field at every separator, so empty fields occur; TOKEN takes
// the maximal runs of non-separators. Fills fields (when not null) and returns the count.
long long collect_fields(const char *text, const separator_set &is_separator, bool split,
                         char **fields)
{
    long long count = 0;
    const char *p = text;
    if (split && !*p)
        return 0;
    for (;;) {
        if (!split) {
            while (is_separator(*p))
                p++;
            if (!*p)
                return count;
        }
        const char *start = p;
        while (*p && !is_separator(*p))
            p++;
        if (fields)
            fields[count + 1] = my_strndup(start, static_cast<std::size_t>(p - start));
        count++;
        if (!*p)
            return count;
        p++;
    }
}

// Gives a one-dimensional string array exactly count + 1 elements: an empty element 0 and
// the fields. The descriptor itself is kept, so commands that cached it stay valid.
void rebuild_with_fields(array *arr, const char *text, const separator_set &is_separator,
                         bool split, long long count)
{
    auto **old_elements = static_cast<char **>(arr->elements);
    for (int i = 0; old_elements && i < arr->bounds[0]; i++)
        my_free(old_elements[i]);
    my_free(old_elements);
    auto **fields =
        static_cast<char **>(my_malloc(static_cast<std::size_t>(count + 1) * sizeof(char *)));
    fields[0] = my_strdup("");
    collect_fields(text, is_separator, split, fields);
    arr->elements = fields;
    arr->bounds[0] = static_cast<int>(count + 1);
}
} // namespace

// TOKEN, TOKEN2, SPLIT, SPLIT2: pops the separators (the forms with 2), the array reference
// and the text; fills the array with the fields and pushes their count; pushes 0 when the
// array is missing or not one-dimensional. Advances.
void token(command *cmd)
{
    const bool split = cmd->type == cSPLIT || cmd->type == cSPLIT2;
    const bool given = cmd->type == cTOKEN2 || cmd->type == cSPLIT2;
    char *separators = given ? pop_string_owned() : my_strdup(DEFAULT_SEPARATORS);
    char *name = my_strdup(static_cast<const char *>(pop(stSTRINGARRAYREF)->pointer));
    char *text = pop_string_owned();
    symbol *sym = get_sym(name, syARRAY, amSEARCH);
    auto *arr = sym ? static_cast<array *>(sym->pointer) : nullptr;
    double result = 0;
    if (!arr || arr->dimensions == 0) {
        errorf(eERROR, "array '%s()' is not defined", strip(name));
    } else if (arr->dimensions != 1) {
        error(eERROR, "only one dimensional arrays allowed");
    } else {
        const separator_set is_separator(separators);
        const long long count = collect_fields(text, is_separator, split, nullptr);
        rebuild_with_fields(arr, text, is_separator, split, count);
        result = static_cast<double>(count);
    }
    my_free(separators);
    my_free(name);
    my_free(text);
    push_number(result);
}

// TOKENALT, TOKENALT2, SPLITALT, SPLITALT2: pops the separators (the forms with 2) and the
// target string; takes the first field off the target, which is shortened in place, and
// pushes the field. Advances.
void tokenalt(command *cmd)
{
    const bool split = cmd->type == cSPLITALT || cmd->type == cSPLITALT2;
    const bool given = cmd->type == cTOKENALT2 || cmd->type == cSPLITALT2;
    char *separators = given ? pop_string_owned() : my_strdup(DEFAULT_SEPARATORS);
    char *target = pop_target();
    const separator_set is_separator(separators);
    const char *p = target;
    if (!split)
        while (is_separator(*p))
            p++;
    const char *start = p;
    while (*p && !is_separator(*p))
        p++;
    char *field = my_strndup(start, static_cast<std::size_t>(p - start));
    if (*p) {
        p++;
        if (!split)
            while (is_separator(*p))
                p++;
    }
    std::memmove(target, p, std::strlen(p) + 1);
    my_free(separators);
    push_owned_string(field);
}
