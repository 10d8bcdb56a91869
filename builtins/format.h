// Number formatting: str$ with a format, PRINT USING, hex$, bin$ and dec.
#pragma once

#include <cstddef>

// Formats value with a printf-style format ("%" flags, width, precision and one of f e E g G)
// or a picture of '#', ',' and '.' into out (size bytes). `separators` may be null; with
// two or more characters its first replaces ',' and its second '.' in a picture result.
// Returns false, leaving out untouched, when the format is not valid or its result would
// not fit in out.
bool myformat(char *out, std::size_t size, double value, const char *format,
              const char *separators);

// The whole part of |value| in base 2 or 16 (lower-case digits), with '-' for a negative
// value; "inf", "-inf" and "nan" for the values without digits. Newly allocated.
char *dec2other(double value, int base);

// The value of text read as digits of base 2 or 16 (either case, no sign, no prefix);
// reports an error and gives 0 for another base or a foreign character.
double other2dec(const char *text, double base);
