// String functions and commands: substrings with clipping, case and trimming, chr$, str$,
// date$ and time$, glob, token and split, and the in-place changes of mid$/left$/right$.
// Results of the fn_ functions are newly allocated (my_malloc); the caller owns them.
#pragma once

#include <cstddef>
#include <cstring>

#include "interpreter/executor.h"

struct command;
struct symbol;

// Bytes from index `from` to index `to` inclusive (from 0), clipped to the text: empty when
// to < from, to < 0 or from lies beyond the end; a negative from counts as 0.
char *fromto(const char *text, long long from, long long to);

// The substring functions take the text's length where it is known, else a negative
// `length`: they then measure only as far as they must. The _of forms give the bytes in
// place, the fn_ forms a copy.
struct text_span {
    const char *start;
    std::size_t length;
};
text_span left_of(const char *text, long long length, double count);
text_span right_of(const char *text, long long length, double count);
text_span mid_of(const char *text, long long length, double position);
text_span mid_count_of(const char *text, long long length, double position, double count);
char *fn_left(const char *text, long long length, double count);
char *fn_right(const char *text, long long length, double count);
char *fn_mid(const char *text, long long length, double position);
char *fn_mid_count(const char *text, long long length, double position, double count);
char *fn_upper(const char *text);
char *fn_lower(const char *text);
char *fn_ltrim(const char *text);
char *fn_rtrim(const char *text);
char *fn_trim(const char *text);
// One byte (empty for 0); null after reporting an error when the value is not 0 to 255.
char *fn_chr(double value);
char *fn_str(double value);
char *fn_date();
char *fn_time();

// Whether `type` is one of the string comparisons STREQ ... STRGE, and whether it holds for
// texts whose strcmp order is `order` (negative, 0 or positive).
bool is_string_comparison(int type);
inline bool string_comparison_holds(int type, int order)
{
    switch (type) {
    case cSTREQ:
        return order == 0;
    case cSTRNE:
        return order != 0;
    case cSTRLT:
        return order < 0;
    case cSTRLE:
        return order <= 0;
    case cSTRGT:
        return order > 0;
    default:
        return order >= 0;
    }
}
// Texts in strcmp's order: bytes as unsigned, a text before the longer ones it begins.
inline int compare_spans(text_span a, text_span b)
{
    const int c = std::memcmp(a.start, b.start, a.length < b.length ? a.length : b.length);
    if (c != 0 || a.length == b.length)
        return c;
    return a.length < b.length ? -1 : 1;
}

// Whole text against whole pattern: `*` any sequence, `?` one byte, anything else itself.
bool do_glob(const char *text, const char *pattern);

// PUSHSTRSYM of `sym` with the fast paths on, when the commands after it allow it:
// `len(v$)` pushes the length and skips the FUNCTION; a computing function of v$ and
// constants or variables, such as `mid$(v$, i, 1)`, pushes its result from v$ itself and
// skips the other pushes and the FUNCTION; `v$ = <expression with v$>` whose
// other commands neither read v$ nor leave the straight path lends v$'s block to the entry
// instead of copying it, since the statement's POPSTRSYM v$ replaces it anyway. Returns
// false when the routine must push a copy. What the commands allow is decided on the
// first run and kept in the command's `args`.
bool push_string_variable(command *cmd, symbol *sym);

void create_changestring(char kind);

void changestring(command *cmd);
void token(command *cmd);
void tokenalt(command *cmd);
void glob(command *cmd);
