// String functions and the string commands CHANGESTRING, TOKEN/SPLIT (and their $
// variants) and GLOB. Depends on the value stack, the symbols and the array descriptors.
#include "builtins/strings.h"

#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <malloc.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "builtins/functions.h"
#include "builtins/numeric.h"
#include "interpreter/arrays.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/names.h"
#include "interpreter/stack.h"
#include "interpreter/symbols.h"
#include "io/print.h"

namespace
{
// A new string of the `length` bytes at text.
char *copy_of(const char *text, std::size_t length)
{
    char *copy = string_block(length + 1);
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}
} // namespace

namespace
{
// The bytes of `text` from index `from` to index `to` inclusive, clipped, for a text whose
// length is known, or negative: then only the bytes up to `to` are measured, so that
// mid$(t$, i, 1) over a long text takes time by the part it returns, not by the whole text.
text_span substring(const char *text, long long length, long long from, long long to)
{
    if (from < 0)
        from = 0;
    if (to < from)
        return {text, 0};
    if (length < 0)
        length = static_cast<long long>(strnlen(text, static_cast<std::size_t>(to) + 1));
    if (to >= length)
        to = length - 1;
    if (to < from || from >= length)
        return {text, 0};
    return {text + from, static_cast<std::size_t>(to - from + 1)};
}

long long measured(const char *text, long long length)
{
    return length >= 0 ? length : static_cast<long long>(std::strlen(text));
}

char *copy_of(text_span span)
{
    return copy_of(span.start, span.length);
}
} // namespace

text_span left_of(const char *text, long long length, double count)
{
    return substring(text, length, 0, to_int(count) - 1LL);
}

text_span right_of(const char *text, long long length, double count)
{
    length = measured(text, length);
    return substring(text, length, length - to_int(count), length - 1);
}

text_span mid_of(const char *text, long long length, double position)
{
    length = measured(text, length);
    return substring(text, length, to_int(position) - 1LL, length);
}

// Positions before 1 count toward the length: mid$("hello", 0, 2) is "h".
text_span mid_count_of(const char *text, long long length, double position, double count)
{
    const long long p = to_int(position);
    return substring(text, length, p - 1, p + to_int(count) - 2);
}

bool is_string_comparison(int type)
{
    return type == cSTREQ || type == cSTRNE || type == cSTRLT || type == cSTRLE || type == cSTRGT ||
           type == cSTRGE;
}

char *fromto(const char *text, long long from, long long to)
{
    return copy_of(substring(text, -1, from, to));
}

char *fn_left(const char *text, long long length, double count)
{
    return copy_of(left_of(text, length, count));
}

char *fn_right(const char *text, long long length, double count)
{
    return copy_of(right_of(text, length, count));
}

char *fn_mid(const char *text, long long length, double position)
{
    return copy_of(mid_of(text, length, position));
}

char *fn_mid_count(const char *text, long long length, double position, double count)
{
    return copy_of(mid_count_of(text, length, position, count));
}

namespace
{
// ASCII case mapping only, so results never depend on the locale: the 26 letters from
// `first` on change case, which for ASCII is their bit 0x20. Without a branch per byte the
// loop is vectorised.
char *map_case(const char *text, char first)
{
    const std::size_t length = std::strlen(text);
    char *result = string_block(length + 1);
    const auto from = static_cast<unsigned char>(first);
    for (std::size_t i = 0; i < length; i++) {
        const auto c = static_cast<unsigned char>(text[i]);
        const unsigned char flip = static_cast<unsigned char>(c - from) < 26 ? 0x20 : 0;
        result[i] = static_cast<char>(c ^ flip);
    }
    result[length] = '\0';
    return result;
}

bool is_white(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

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
    return copy_of(start, length);
}
} // namespace

char *fn_upper(const char *text)
{
    return map_case(text, 'a');
}
char *fn_lower(const char *text)
{
    return map_case(text, 'A');
}
char *fn_ltrim(const char *text)
{
    return trimmed(text, true, false);
}
char *fn_rtrim(const char *text)
{
    return trimmed(text, false, true);
}
char *fn_trim(const char *text)
{
    return trimmed(text, true, true);
}

// The value is floored before the range test, so chr$(65.9) is "A" and chr$(-0.5) fails.
// The message is written in UTF-8, the encoding of the terminals this runs on.
char *fn_chr(double value)
{
    const double floored = std::floor(value);
    if (!(floored >= 0 && floored <= 255)) {
        errorf(eERROR, "can\u00b4t convert %g to character", value);
        return nullptr;
    }
    char *result = string_block(2);
    result[0] = static_cast<char>(static_cast<int>(floored));
    result[1] = '\0';
    return result;
}

// "%g": six significant digits. Whole numbers below a million print as plain integers
// under "%g", so they take a fast path that skips the floating-point formatter and writes
// two digits at a time.
char *fn_str(double value)
{
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324252627282930"
                                    "31323334353637383940414243444546474849505152535455565758596061"
                                    "62636465666768697071727374757677787980818283848586878889909192"
                                    "93949596979899";
    const double magnitude = std::fabs(value);
    // Negative zero keeps its "-0" through the formatter; a NaN fails the comparison.
    if (magnitude < 1e6 && static_cast<int>(magnitude) == magnitude &&
        !(value == 0 && std::signbit(value)) && fast_paths()) {
        char buffer[8];
        char *p = buffer + sizeof buffer;
        int whole = static_cast<int>(magnitude);
        while (whole >= 100) {
            const int rest = whole % 100;
            whole /= 100;
            p -= 2;
            std::memcpy(p, pairs + 2 * rest, 2);
        }
        if (whole >= 10) {
            p -= 2;
            std::memcpy(p, pairs + 2 * whole, 2);
        } else {
            *--p = static_cast<char>('0' + whole);
        }
        if (value < 0)
            *--p = '-';
        return copy_of(p, static_cast<std::size_t>(buffer + sizeof buffer - p));
    }
    char buffer[32];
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

namespace
{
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
    std::snprintf(buffer + used, sizeof buffer - used, "-%d", seconds_since_start());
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

namespace
{
// What PUSHSTRSYM may do without a copy (kept in its `args`): not decided yet, nothing,
// lend the block to `v$ = ...`, push the length for `len(v$)`, push the result of a
// function of v$ and constants or variables, such as `mid$(v$, i, 1)`, push the
// comparison of such a substring with a constant or a variable, or write v$ for the PRINT
// of one string that follows.
constexpr int spUNDECIDED = 0, spCOPY = 1, spLEND = 2, spLENGTH = 3, spFUNCTION = 4, spCOMPARE = 5,
              spPRINT = 6;

// Commands looked at after a PUSHSTRSYM for the end of its statement.
constexpr int LEND_SCAN_LIMIT = 64;

// Built-in functions that compute from their arguments alone, by code.
constexpr int FUNCTION_CODES = 120;
constexpr std::array<bool, FUNCTION_CODES> make_computing_codes()
{
    std::array<bool, FUNCTION_CODES> computes{};
    for (int code :
         {fRAN,    fDATE, fTIME,  fSIN,  fASIN, fCOS,   fACOS,  fTAN,    fATAN,    fEXP,
          fLOG,    fLEN,  fSTR,   fSQRT, fSQR,  fFRAC,  fABS,   fSIG,    fRAN2,    fINT,
          fVAL,    fASC,  fHEX,   fBIN,  fDEC,  fUPPER, fLOWER, fLTRIM,  fRTRIM,   fTRIM,
          fCHR,    fDEC2, fATAN2, fLEFT, fAND,  fOR,    fEOR,   fLOG2,   fRIGHT,   fINSTR,
          fRINSTR, fSTR2, fMOD,   fMIN,  fMAX,  fMID2,  fMID,   fINSTR2, fRINSTR2, fSTR3})
        computes[code] = true;
    return computes;
}
constexpr std::array<bool, FUNCTION_CODES> computing_codes = make_computing_codes();

// Commands of an expression that go on to the next command and reach no string variable:
// pushes of constants and numeric variables, operators and concatenation, by type code.
constexpr std::array<bool, NUM_TYPECODES> make_plain_commands()
{
    std::array<bool, NUM_TYPECODES> plain{};
    for (int type :
         {cPUSHDBL, cPUSHSTR, cPUSHDBLSYM, cPUSHFREE, cDBLADD, cDBLMIN, cDBLMUL, cDBLDIV, cDBLPOW,
          cNEGATE,  cLT,      cGT,         cLE,       cGE,     cEQ,     cNE,     cSTREQ,  cSTRNE,
          cSTRLT,   cSTRLE,   cSTRGT,      cSTRGE,    cAND,    cOR,     cNOT,    cCONCAT})
        plain[type] = true;
    return plain;
}
constexpr std::array<bool, NUM_TYPECODES> plain_commands = make_plain_commands();

// Pushes of a constant or a variable, which a function of a string variable may read for
// itself.
bool simple_argument(const command *c)
{
    return c->type == cPUSHDBL || c->type == cPUSHSTR || c->type == cPUSHDBLSYM ||
           c->type == cPUSHSTRSYM;
}

// The variable of the PUSHDBLSYM or PUSHSTRSYM `c` of `type`: the one its command found,
// the parameter in its slot, else a local of the innermost subroutine, which the command
// then keeps as its routine would; null for a name not found so.
const symbol *variable_of(const command *c, int type)
{
    return fast_variable(const_cast<command *>(c), type);
}

// Reads v$ and the constants and variables that the commands after the PUSHSTRSYM `cmd` push
// up to the FUNCTION into `a`; returns the FUNCTION, or null while a variable has no symbol
// yet (its command has not run).
const command *arguments_of_function(const command *cmd, const symbol *sym, function_arguments &a)
{
    a.text[0] = sym->pointer ? static_cast<const char *>(sym->pointer) : "";
    a.size[0] = static_cast<int>(symbol_length(sym));
    a.number[0] = 0;
    int i = 1;
    const command *c = cmd->next;
    for (; c->type != cFUNCTION; c = c->next, i++) {
        a.text[i] = "";
        a.number[i] = 0;
        if (c->type == cPUSHDBL) {
            a.number[i] = *static_cast<const double *>(c->pointer);
        } else if (c->type == cPUSHSTR) {
            a.text[i] = static_cast<const char *>(c->pointer);
        } else {
            const symbol *variable = variable_of(c, c->type == cPUSHDBLSYM ? syNUMBER : sySTRING);
            if (!variable)
                return nullptr;
            if (c->type == cPUSHDBLSYM)
                a.number[i] = variable->value;
            else if (variable->pointer)
                a.text[i] = static_cast<const char *>(variable->pointer),
                a.size[i] = static_cast<int>(symbol_length(variable));
        }
    }
    return c;
}

// Runs `v$`'s function for the PUSHSTRSYM `cmd`: reads v$ and the constants and variables
// that the commands up to the FUNCTION push (none of them changes a variable), pushes the
// function's result and makes the FUNCTION the current command, which the executor then
// steps over. False, with nothing done, while a variable has no symbol yet.
bool push_function_of_variable(const command *cmd, const symbol *sym)
{
    function_arguments a;
    const command *function = arguments_of_function(cmd, sym, a);
    if (!function)
        return false;
    // A message of the function names the FUNCTION's line, as when it runs itself.
    current = const_cast<command *>(function);
    push_function_result(function->args, a);
    return true;
}

// Whether the substring functions `code` gives the bytes of its first argument in place.
bool is_substring_code(int code)
{
    return code == fLEFT || code == fRIGHT || code == fMID2 || code == fMID;
}

text_span substring_of(int code, const function_arguments &a)
{
    switch (code) {
    case fLEFT:
        return left_of(a.text[0], a.size[0], a.number[1]);
    case fRIGHT:
        return right_of(a.text[0], a.size[0], a.number[1]);
    case fMID2:
        return mid_of(a.text[0], a.size[0], a.number[1]);
    default:
        return mid_count_of(a.text[0], a.size[0], a.number[1], a.number[2]);
    }
}

// Runs `mid$(v$, ...) = x$` and the other comparisons of a substring of v$ with a constant
// or a variable for the PUSHSTRSYM `cmd` without making either text: pushes the result and
// makes the comparison the current command, which the executor then steps over. False,
// with nothing done, while a variable has no symbol yet.
bool compare_function_of_variable(const command *cmd, const symbol *sym)
{
    function_arguments a;
    const command *function = arguments_of_function(cmd, sym, a);
    if (!function)
        return false;
    const command *other = function->next;
    text_span other_text;
    if (other->type == cPUSHSTR) {
        const auto *text = static_cast<const char *>(other->pointer);
        other_text = {text, std::strlen(text)};
    } else {
        const symbol *variable = variable_of(other, sySTRING);
        if (!variable)
            return false;
        other_text = {variable->pointer ? static_cast<const char *>(variable->pointer) : "",
                      symbol_length(variable)};
    }
    const int order = compare_spans(substring_of(function->args, a), other_text);
    current = other->next;
    push_number(string_comparison_holds(current->type, order) ? 1 : 0);
    return true;
}

bool same_name(const command *a, const command *b)
{
    return !a->name || !b->name || std::strcmp(a->name, b->name) == 0;
}

// A command of an expression that goes on to the next command and touches no string
// variable but its own: constants, variables other than `variable`, operators, functions
// that compute only, and array elements read.
bool keeps_apart(const command *c, const command *variable)
{
    const unsigned type = static_cast<unsigned>(c->type);
    if (type < NUM_TYPECODES && plain_commands[type])
        return true;
    switch (c->type) {
    case cPUSHSTRSYM:
        return !same_name(c, variable);
    case cFUNCTION:
        return c->args >= 0 && c->args < FUNCTION_CODES && computing_codes[c->args];
    case cDOARRAY:
        return c->tag == daREAD_NUMBER || c->tag == daREAD_STRING;
    default:
        return false;
    }
}

// What the PUSHSTRSYM `cmd` may do. A name not decided yet between array and call stops
// the scan without a decision, so that the scan is made again once it is decided. Out of
// line: it runs once per command, and inlined it would weigh on every push.
[[gnu::noinline]] int string_push_kind(const command *cmd)
{
    const command *next = cmd->next;
    if (next->type == cFUNCTION && next->args == fLEN)
        return spLENGTH;
    if (next->type == cPRINT && next->tag == 's')
        return spPRINT;
    // v$ is the first argument when the function pops exactly v$ and the pushes after it.
    int pushes = 0;
    const command *last = next;
    for (; last != cmdhead && pushes < function_arguments::MAX - 1 && simple_argument(last);
         last = last->next)
        pushes++;
    if (last != cmdhead && last->type == cFUNCTION && computes_only(last->args) &&
        function_arity(last->args) == pushes + 1) {
        const command *other = last->next;
        if (is_substring_code(last->args) &&
            (other->type == cPUSHSTR || other->type == cPUSHSTRSYM) &&
            is_string_comparison(other->next->type))
            return spCOMPARE;
        return spFUNCTION;
    }
    int seen = 0;
    for (const command *c = next; c != cmdhead && seen < LEND_SCAN_LIMIT; c = c->next, seen++) {
        if (c->type == cPOPSTRSYM && same_name(c, cmd))
            return spLEND;
        if (c->type == cFUNCTION_OR_ARRAY || c->type == cSTRINGFUNCTION_OR_ARRAY)
            return spUNDECIDED;
        if (!keeps_apart(c, cmd))
            break;
    }
    return spCOPY;
}
} // namespace

bool push_string_variable(command *cmd, symbol *sym)
{
    if (cmd != current)
        return false;
    int kind = cmd->args;
    if (kind == spUNDECIDED)
        kind = cmd->args = string_push_kind(cmd);
    if (kind == spFUNCTION)
        return push_function_of_variable(cmd, sym);
    if (kind == spCOMPARE)
        return compare_function_of_variable(cmd, sym);
    if (kind == spLENGTH) {
        push_number(static_cast<double>(symbol_length(sym)));
        current = current->next; // the executor then steps over the FUNCTION
        return true;
    }
    if (kind == spPRINT) {
        // The PRINT writes the text where it is, and reports what goes wrong as its own.
        current = current->next; // the executor then steps over it
        print_text(sym->pointer ? static_cast<const char *>(sym->pointer) : "", symbol_length(sym));
        return true;
    }
    if (kind != spLEND)
        return false;
    stackentry *entry = push();
    entry->type = stSTRING;
    entry->length = static_cast<int>(symbol_length(sym));
    entry->pointer = sym->pointer ? sym->pointer : my_strdup("");
    sym->pointer = nullptr;
    appending_entry = entry;
    return true;
}

namespace
{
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

namespace
{
constexpr const char *DEFAULT_SEPARATORS = " \t";

// The bytes of a separator string as a lookup table, and, when there are at most four of
// them, as a list for the scan that compares many bytes at once.
struct separator_set {
    bool member[256] = {};
    char few[4] = {};
    int few_count = 0;
    bool many = false;
    explicit separator_set(const char *separators)
    {
        for (const char *c = separators; *c; c++) {
            const auto byte = static_cast<unsigned char>(*c);
            if (member[byte])
                continue;
            member[byte] = true;
            if (few_count < 4)
                few[few_count++] = *c;
            else
                many = true;
        }
    }
    bool operator()(char c) const { return member[static_cast<unsigned char>(c)]; }
};

// Bit i set when byte i of the n (at most 64) bytes at p is a separator.
std::uint64_t separator_bits(const char *p, std::size_t n, const separator_set &is_separator)
{
#if defined(__SSE2__)
    if (n == 64 && !is_separator.many) {
        std::uint64_t bits = 0;
        for (int k = 0; k < 64; k += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
            __m128i hits = _mm_setzero_si128();
            for (int s = 0; s < is_separator.few_count; s++)
                hits =
                    _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(is_separator.few[s])));
            bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << k;
        }
        return bits;
    }
#endif
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < n; i++)
        bits |= static_cast<std::uint64_t>(is_separator(p[i])) << i;
    return bits;
}

// Hands each field of text to `take` (start, length) and returns their count. SPLIT ends a
// field at every separator, so empty fields occur; TOKEN takes the maximal runs of
// non-separators. The text is read 64 bytes at a time as a mask of its separators, and a
// field costs only the bits at its ends.
template <typename Take>
long long for_each_field(const char *text, const separator_set &is_separator, bool split, Take take)
{
    const std::size_t length = std::strlen(text);
    if (split && length == 0)
        return 0;
    long long count = 0;
    std::size_t start = 0;
    std::uint64_t before = 1; // TOKEN: the byte before the text counts as a separator
    for (std::size_t base = 0; base < length; base += 64) {
        const std::size_t n = length - base < 64 ? length - base : 64;
        const std::uint64_t bits = separator_bits(text + base, n, is_separator);
        if (split) {
            for (std::uint64_t rest = bits; rest; rest &= rest - 1) {
                const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(rest));
                take(text + start, at - start);
                count++;
                start = at + 1;
            }
            continue;
        }
        // Where a byte differs from the one before it, a field starts or ends.
        std::uint64_t changes = bits ^ ((bits << 1) | before);
        if (n < 64)
            changes &= (std::uint64_t{1} << n) - 1;
        before = bits >> 63;
        for (; changes; changes &= changes - 1) {
            const int bit = std::countr_zero(changes);
            const std::size_t at = base + static_cast<std::size_t>(bit);
            if ((bits >> bit) & 1) {
                take(text + start, at - start);
                count++;
            } else {
                start = at;
            }
        }
    }
    if (split || (length > 0 && !is_separator(text[length - 1]))) {
        take(text + start, length - start);
        count++;
    }
    return count;
}

// The number of fields for_each_field finds, from the same masks: the separators (SPLIT)
// or the bytes where a field starts (TOKEN), counted 64 at a time.
long long count_fields(const char *text, const separator_set &is_separator, bool split)
{
    const std::size_t length = std::strlen(text);
    if (length == 0)
        return 0;
    long long count = split ? 1 : 0;
    std::uint64_t before = 1;
    for (std::size_t base = 0; base < length; base += 64) {
        const std::size_t n = length - base < 64 ? length - base : 64;
        const std::uint64_t bits = separator_bits(text + base, n, is_separator);
        if (split) {
            count += std::popcount(bits);
            continue;
        }
        std::uint64_t starts = ~bits & ((bits << 1) | before);
        if (n < 64)
            starts &= (std::uint64_t{1} << n) - 1;
        before = bits >> 63;
        count += std::popcount(starts);
    }
    return count;
}

// Gives a one-dimensional string array exactly count + 1 elements: an unset element 0 and
// the fields. The descriptor itself is kept, so commands that cached it stay valid. The
// element blocks (and the block of pointers) that are large enough are filled again, since
// a program splits into the same array again and again. After every step the array holds
// as many strings as its extent says, so a failed allocation leaves nothing dangling.
void rebuild_with_fields(array *arr, const char *text, const separator_set &is_separator,
                         bool split, long long count)
{
    forget_element_lengths();
    arr->capacity = 0; // the block is reused or replaced by its own rules
    auto **elements = static_cast<char **>(arr->elements);
    const long long wanted = count + 1;
    long long held = elements ? arr->bounds[0] : 0;
    for (long long i = wanted; i < held; i++)
        free_element_text(elements[i]);
    // The walk below asks the allocator for the room of each old block; an element that
    // holds the shared empty text holds no block until then (the allocator's room of null
    // is 0), so the walk needs no test of its own.
    if (!arr->texts_owned)
        for (long long i = 1; i < held && i < wanted; i++)
            if (elements[i] == UNSET_ELEMENT)
                elements[i] = nullptr;
    if (held > wanted)
        held = arr->bounds[0] = static_cast<int>(wanted);
    const std::size_t room = static_cast<std::size_t>(wanted) * sizeof(char *);
    if (!elements || malloc_usable_size(elements) < room) {
        auto **fresh = static_cast<char **>(my_malloc(room));
        if (held)
            std::memcpy(fresh, elements, static_cast<std::size_t>(held) * sizeof(char *));
        std::free(elements);
        arr->elements = elements = fresh;
    }
    if (held) {
        free_element_text(elements[0]);
    } else {
        held = arr->bounds[0] = 1;
    }
    elements[0] = UNSET_ELEMENT;
    const char *const readable_end = text + std::strlen(text) + 1;
    long long index = 1;
    auto store = [&](const char *start, std::size_t length) {
        char *block;
        // Bytes the block may take: what the allocator says of an old one, and at least what
        // my_malloc asked for (its margin included) of a new one.
        std::size_t block_room = length + 5;
        if (index < held) {
            block = elements[index];
            const std::size_t old_room = malloc_usable_size(block);
            if (old_room >= length + 5) {
                block_room = old_room;
            } else {
                elements[index] = static_cast<char *>(my_malloc(length + 1));
                my_free(block);
                block = elements[index];
            }
        } else {
            // Never past the count, as both walks read the same masks (held <= wanted above).
            if (index >= wanted)
                return;
            block = elements[index] = static_cast<char *>(my_malloc(length + 1));
            arr->bounds[0] = static_cast<int>(++held);
        }
        // A short field goes over as one word when both blocks have the bytes: no call.
        if (length < 8 && block_room >= 8 && readable_end - start >= 8)
            std::memcpy(block, start, 8);
        else
            std::memcpy(block, start, length);
        block[length] = '\0';
        index++;
    };
    for_each_field(text, is_separator, split, store);
    arr->texts_owned = true;
}

const char *popped_text(int type)
{
    const void *text = pop(type)->pointer;
    return text ? static_cast<const char *>(text) : "";
}
} // namespace

// TOKEN, TOKEN2, SPLIT, SPLIT2: pops the separators (the forms with 2), the array reference
// and the text; fills the array with the fields and pushes their count; pushes 0 when the
// array is missing or not one-dimensional. The popped strings are read in their entries,
// which only the final push reuses. Advances.
void token(command *cmd)
{
    const bool split = cmd->type == cSPLIT || cmd->type == cSPLIT2;
    const bool given = cmd->type == cTOKEN2 || cmd->type == cSPLIT2;
    const char *separators = given ? popped_text(stSTRING) : DEFAULT_SEPARATORS;
    const char *name = popped_text(stSTRINGARRAYREF);
    const char *text = popped_text(stSTRING);
    symbol *sym = get_sym(name, syARRAY, amSEARCH);
    auto *arr = sym ? static_cast<array *>(sym->pointer) : nullptr;
    double result = 0;
    if (!arr || arr->dimensions == 0) {
        errorf(eERROR, "array '%s()' is not defined", strip(name));
    } else if (arr->dimensions != 1) {
        error(eERROR, "only one dimensional arrays allowed");
    } else {
        const separator_set is_separator(separators);
        const long long count = count_fields(text, is_separator, split);
        rebuild_with_fields(arr, text, is_separator, split, count);
        result = static_cast<double>(count);
    }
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
