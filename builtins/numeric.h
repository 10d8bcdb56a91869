// Numeric built-in functions: conversions of doubles to integers, mod, frac, int, sig,
// val and the search functions instr and rinstr. No dependencies beyond the C library.
#pragma once

#include <climits>
#include <cmath>

// A double truncated toward zero to a 32-bit signed integer. Values outside the range are
// clamped to its ends first and a NaN counts as 0, so no conversion is undefined.
inline int to_int(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(value);
}

double fn_frac(double x);
double fn_int(double x);
double fn_sig(double x);
double fn_mod(double x, double y);
double fn_random(); // between 0 and 1 inclusive
double fn_val(const char *text);
double fn_asc(const char *text);
double fn_instr(const char *text, const char *sought);
double fn_instr_from(const char *text, const char *sought, double from);
double fn_rinstr(const char *text, const char *sought);
double fn_rinstr_from(const char *text, const char *sought, double from);
