// Number formatting: str$ with a format, PRINT USING, hex$, bin$ and dec.
#pragma once

#include <cstddef>

// Formats value with a printf-style or picture format into out (size bytes). `separators`
// may be null. Returns false when the format is not valid.
bool myformat(char *out, std::size_t size, double value, const char *format,
              const char *separators);
