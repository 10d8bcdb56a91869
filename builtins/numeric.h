// Numeric built-in functions: random numbers, val, asc and the search functions instr and
// rinstr; the conversions and the functions that cannot fail (int, frac, sig, mod …) are
// the interpreter's operations (operations.h), which the fast paths share.
#pragma once

#include <cstddef>

#include "interpreter/operations.h"

double fn_random(); // between 0 and 1 inclusive
double fn_val(const char *text);
double fn_asc(const char *text);
// The texts come with their lengths.
double fn_instr(const char *text, std::size_t length, const char *sought,
                std::size_t sought_length);
double fn_instr_from(const char *text, std::size_t length, const char *sought,
                     std::size_t sought_length, double from);
double fn_rinstr(const char *text, const char *sought);
double fn_rinstr_from(const char *text, const char *sought, double from);
