// Numeric built-in functions evaluated by the FUNCTION command.
#include "builtins/numeric.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

// The standard generator's integer over its maximum (2147483647 with glibc).
double fn_random()
{
    return std::rand() / 2147483647.0;
}

namespace
{
// Digits and fraction digits of a number that the quick reading takes: its digits then make
// an integer below 2^53 and the divisor a power of ten that a double holds exactly.
constexpr int QUICK_DIGITS = 15;
constexpr double powers_of_ten[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The value of the plain decimal number at p (digits, perhaps a point and more digits, no
// exponent) when it has at most QUICK_DIGITS digits: both the integer of its digits and the
// power of ten are exact, so their one correctly rounded quotient is the number strtod
// reads. False for anything else, which strtod then reads.
bool quick_decimal(const char *p, bool negative, double &value)
{
    std::uint64_t digits = 0;
    int count = 0, fraction = 0;
    for (; *p >= '0' && *p <= '9'; p++, count++)
        digits = digits * 10 + static_cast<unsigned>(*p - '0');
    if (*p == '.')
        for (p++; *p >= '0' && *p <= '9'; p++, count++, fraction++)
            digits = digits * 10 + static_cast<unsigned>(*p - '0');
    if (count == 0 || count > QUICK_DIGITS || *p == 'e' || *p == 'E')
        return false;
    const double magnitude = static_cast<double>(digits) / powers_of_ten[fraction];
    value = negative ? -magnitude : magnitude;
    return true;
}
} // namespace

// The number at the start of text read as a decimal floating-point number; 0 when none can
// be read. Hexadecimal notation is not decimal: "0x1f" reads as its leading 0.
double fn_val(const char *text)
{
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    const char *digits = p + (*p == '+' || *p == '-');
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        return *p == '-' ? -0.0 : 0.0;
    double value;
    if (quick_decimal(digits, *p == '-', value))
        return value;
    return std::strtod(p, nullptr);
}

// The first byte as 0 to 255, 0 for the empty string.
double fn_asc(const char *text)
{
    return static_cast<unsigned char>(text[0]);
}

// Position (from 1) of the first occurrence; 0 when none or when sought is empty.
double fn_instr(const char *text, std::size_t length, const char *sought, std::size_t sought_length)
{
    if (!sought_length)
        return 0;
    const void *found = memmem(text, length, sought, sought_length);
    return found ? static_cast<double>(static_cast<const char *>(found) - text + 1) : 0;
}

// Position of the first occurrence at or after position from (0 counts as 1); 0 when from
// lies outside the text. An empty sought text is found at from itself.
double fn_instr_from(const char *text, std::size_t length, const char *sought,
                     std::size_t sought_length, double from)
{
    long long p = to_int(from);
    if (p < 0 || p > static_cast<long long>(length))
        return 0;
    if (p == 0)
        p = 1;
    if (!sought_length)
        return static_cast<double>(p);
    const std::size_t start = static_cast<std::size_t>(p - 1);
    const void *found = memmem(text + start, length - start, sought, sought_length);
    return found ? static_cast<double>(static_cast<const char *>(found) - text + 1) : 0;
}

namespace
{
// Last start position (from 1) at or before `last` where sought occurs, 0 if none.
double last_occurrence(const char *text, const char *sought, long last)
{
    const std::size_t sought_length = std::strlen(sought);
    for (long i = last - 1; i >= 0; i--)
        if (std::strncmp(text + i, sought, sought_length) == 0)
            return static_cast<double>(i + 1);
    return 0;
}
} // namespace

// Position of the last occurrence; 0 when none or text is empty; an empty sought text gives
// the length of text.
double fn_rinstr(const char *text, const char *sought)
{
    const long length = static_cast<long>(std::strlen(text));
    if (length == 0)
        return 0;
    if (!*sought)
        return static_cast<double>(length);
    return last_occurrence(text, sought, length);
}

// Position of the last occurrence starting at or before position from (lowered to the
// length of text); 0 when from is below 1.
double fn_rinstr_from(const char *text, const char *sought, double from)
{
    long p = to_int(from);
    if (p < 1)
        return 0;
    const long length = static_cast<long>(std::strlen(text));
    if (p > length)
        p = length;
    if (!*sought)
        return static_cast<double>(p);
    return last_occurrence(text, sought, p);
}
