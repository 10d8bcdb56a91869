// The numeric operations whose meaning a routine shares with the executor's fast paths (its
// inline forms and the fused runs): arithmetic with the division threshold and power's
// domain, comparisons, truth, FOR's test and the numeric functions that cannot fail. Each
// is written here once; the routine, the inline form and the fused operation all call it,
// so that they cannot drift apart. Depends on the C library and the type codes only.
#pragma once

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>

#include "interpreter/executor.h"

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

// Truth of a number for AND, OR and NOT: its truncation to an integer is not zero (a NaN
// is false).
inline bool truth(double v)
{
    return to_int(v) != 0;
}

// A divisor of zero or a subnormal one has a message of its own (and gives the largest
// double), so no fast path divides by it.
inline bool divisor_too_small(double b)
{
    return std::fabs(b) < DBL_MIN;
}

// 0 to a power of 0 or less, and a negative base to a power with a fraction, have no real
// result. The exponent's fraction is tested on the double itself, so (-2)^1e10 is a real
// (if infinite) power.
inline bool power_is_real(double a, double b)
{
    return !((a == 0 && b <= 0) || (a < 0 && b != std::trunc(b)));
}

// a op b for DBLADD, DBLMIN, DBLMUL, DBLDIV and DBLPOW; a division or a power outside its
// domain (see above) is the caller's to refuse first.
constexpr double arithmetic(int type, double a, double b)
{
    switch (type) {
    case cDBLADD:
        return a + b;
    case cDBLMIN:
        return a - b;
    case cDBLMUL:
        return a * b;
    case cDBLDIV:
        return a / b;
    default:
        return std::pow(a, b);
    }
}

// Whether the comparison of type EQ, NE, LT, LE, GT or GE holds for a and b.
constexpr bool holds(int type, double a, double b)
{
    switch (type) {
    case cEQ:
        return a == b;
    case cNE:
        return a != b;
    case cLT:
        return a < b;
    case cLE:
        return a <= b;
    case cGT:
        return a > b;
    default:
        return a >= b;
    }
}

// FORCHECK's test: the loop variable v lies between start and limit in the step's
// direction (a step of 0 goes on while v is start and limit alike).
inline bool for_goes_on(double v, double start, double limit, double step)
{
    return (start <= v && v <= limit && step >= 0) || (limit <= v && v <= start && step <= 0);
}

// The fraction, with the sign of x: frac(-1.25) is -0.25.
inline double fn_frac(double x)
{
    return x >= 0 ? x - std::floor(x) : x + std::floor(-x);
}

// Toward zero.
inline double fn_int(double x)
{
    return x >= 0 ? std::floor(x) : -std::floor(-x);
}

// -1, 1, or 0 for zero and NaN.
inline double fn_sig(double x)
{
    return x < 0 ? -1 : x > 0 ? 1 : 0;
}

inline double fn_sqr(double x)
{
    return x * x;
}

// The smaller and the larger of two numbers; with a NaN, the second and the first one.
inline double fn_min(double a, double b)
{
    return a > b ? b : a;
}
inline double fn_max(double a, double b)
{
    return a > b ? a : b;
}

// The remainder of x / y with the sign of x; a divisor of 0 leaves x. fmod gives the exact
// remainder even when the quotient does not fit an integer (mod(1e12, 7) is 1), which is
// what truncating the quotient would give wherever that is representable. An exact
// multiple gives 0, never -0. Whole numbers up to 2^53 take the integer remainder, which is
// the same exact value with the same sign.
inline double fn_mod(double x, double y)
{
    if (y == 0)
        return x;
    constexpr double EXACT = 9007199254740992.0; // 2^53
    if (std::fabs(x) <= EXACT && std::fabs(y) <= EXACT) {
        const auto a = static_cast<std::int64_t>(x), b = static_cast<std::int64_t>(y);
        if (static_cast<double>(a) == x && static_cast<double>(b) == y)
            return static_cast<double>(a % b);
    }
    return std::fmod(x, y) + 0.0;
}

// The numeric functions that cannot fail, as FUNCTION's creator marks them in the command's
// `tag` for the fused runs: one argument (INT … SQRT) or two (MOD, MIN, MAX).
enum pure_function : int {
    pfNONE,
    pfINT,
    pfFRAC,
    pfABS,
    pfSIG,
    pfSQR,
    pfSQRT,
    pfMOD,
    pfMIN,
    pfMAX
};

// The value of a pure function of one argument.
inline double pure_value(int function, double x)
{
    switch (function) {
    case pfINT:
        return fn_int(x);
    case pfFRAC:
        return fn_frac(x);
    case pfABS:
        return std::fabs(x);
    case pfSIG:
        return fn_sig(x);
    case pfSQR:
        return fn_sqr(x);
    default:
        return std::sqrt(x);
    }
}

// The value of a pure function of two arguments.
inline double pure_value(int function, double x, double y)
{
    switch (function) {
    case pfMOD:
        return fn_mod(x, y);
    case pfMIN:
        return fn_min(x, y);
    default:
        return fn_max(x, y);
    }
}
