// Number formatting under printf-style formats and '#' pictures, and the conversions to and
// from bases 2 and 16. Depends on the diagnostics for the conversion errors.
#include "builtins/format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "builtins/numeric.h"
#include "interpreter/diagnostics.h"

namespace
{
constexpr char FLAGS[] = "+- #0";
constexpr char DIGITS[] = "0123456789abcdef";

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Skips an unsigned decimal number; false when there is none. A number with more digits
// than `limit` has is marked too large.
bool skip_number(const char *&p, std::size_t limit, bool &too_large)
{
    const char *start = p;
    std::size_t value = 0;
    while (is_digit(*p)) {
        if (value <= limit)
            value = value * 10 + static_cast<std::size_t>(*p - '0');
        p++;
    }
    if (value > limit)
        too_large = true;
    return p != start;
}

// "%" flags (each of + - space # 0 at most once), then width.precision, width., .precision
// or width, then one conversion of f e E g G that ends the format. Width and precision
// beyond the buffer are refused, and so is a result that would not fit.
bool printf_format(char *out, std::size_t size, double value, const char *format)
{
    const char *p = format + 1;
    unsigned seen = 0;
    for (const char *flag; *p && (flag = std::strchr(FLAGS, *p)); p++) {
        const unsigned bit = 1u << (flag - FLAGS);
        if (seen & bit)
            return false;
        seen |= bit;
    }
    bool too_large = false;
    const bool width = skip_number(p, size, too_large);
    bool precision = false;
    const bool point = *p == '.';
    if (point) {
        p++;
        precision = skip_number(p, size, too_large);
    }
    if (!width && !precision)
        return false;
    if (!*p || !std::strchr("feEgG", *p) || p[1] || too_large)
        return false;
    const int needed = std::snprintf(nullptr, 0, format, value);
    if (needed < 0 || static_cast<std::size_t>(needed) >= size)
        return false;
    std::snprintf(out, size, format, value);
    return true;
}

struct picture {
    std::size_t length;  // n: every result has this many characters
    std::size_t integer; // b + c: positions before the point
    int decimals;        // a: '#' after the point
};

// Only '#', ',' and '.', at most one '.', no ',' after it.
bool parse_picture(const char *format, picture &pic)
{
    pic = {std::strlen(format), 0, 0};
    const char *point = nullptr;
    for (const char *p = format; *p; p++) {
        if (*p == '.') {
            if (point)
                return false;
            point = p;
        } else if (*p == ',') {
            if (point)
                return false;
        } else if (*p == '#') {
            if (point)
                pic.decimals++;
        } else {
            return false;
        }
    }
    pic.integer = point ? static_cast<std::size_t>(point - format) : pic.length;
    return true;
}

// The lowest decimal digit of a non-negative whole number, which is then divided by 10.
int take_digit(double &whole)
{
    const int digit = static_cast<int>(std::fmod(whole, 10));
    whole = std::floor(whole / 10);
    return digit;
}

// Writes the integer positions right to left; false on overflow (no room for the digits
// or the pending minus).
bool integer_positions(char *out, const char *format, std::size_t count, double whole, bool minus)
{
    long pos = static_cast<long>(count) - 1;
    if (whole == 0 && pos >= 0) {
        out[pos--] = '0';
    } else {
        for (; pos >= 0; pos--) {
            if (minus && whole == 0) {
                out[pos] = '-';
                minus = false;
            } else if (format[pos] == '#') {
                const int digit = take_digit(whole);
                out[pos] = whole == 0 && digit == 0 ? ' ' : static_cast<char>('0' + digit);
            } else {
                out[pos] = whole != 0 ? ',' : ' ';
            }
        }
    }
    if (whole != 0 || (minus && pos < 0))
        return false;
    if (minus)
        out[pos--] = '-';
    for (; pos >= 0; pos--)
        out[pos] = ' ';
    return true;
}

// The picture result: the value rounded half up at the last place shown (the half unit is
// added before the digits are taken), the minus in front of the first digit, leading zeros
// as spaces. When the number does not fit, the result is the format itself.
void picture_format(char *out, double value, const char *format, const picture &pic,
                    const char *separators)
{
    bool minus = value < 0;
    const double x = std::fabs(value);
    const double half = 0.5 / std::pow(10.0, pic.decimals);
    // A value that is shown as zero gets no minus. (Only below the half unit: exactly half
    // a unit rounds up to one unit, which keeps its sign.)
    if (x < half)
        minus = false;
    const double whole = std::floor(x + half);
    double fraction = x + half - whole;
    if (!(fraction >= 0 && fraction <= 1))
        fraction = 0;
    if (!std::isfinite(x) || !integer_positions(out, format, pic.integer, whole, minus)) {
        std::memcpy(out, format, pic.length + 1);
        return;
    }
    if (pic.integer < pic.length)
        out[pic.integer] = '.';
    for (std::size_t pos = pic.integer + 1; pos < pic.length; pos++) {
        fraction *= 10;
        int digit = static_cast<int>(fraction);
        digit = digit < 0 ? 0 : digit > 9 ? 9 : digit;
        out[pos] = static_cast<char>('0' + digit);
        fraction -= digit;
    }
    out[pic.length] = '\0';
    if (separators && separators[0] && separators[1])
        for (char *c = out; *c; c++)
            *c = *c == ',' ? separators[0] : *c == '.' ? separators[1] : *c;
}
} // namespace

bool myformat(char *out, std::size_t size, double value, const char *format, const char *separators)
{
    if (format[0] == '%')
        return printf_format(out, size, value, format);
    picture pic;
    if (!parse_picture(format, pic) || pic.length >= size)
        return false;
    picture_format(out, value, format, pic, separators);
    return true;
}

char *dec2other(double value, int base)
{
    if (std::isnan(value))
        return my_strdup("nan");
    if (std::isinf(value))
        return my_strdup(value < 0 ? "-inf" : "inf");
    // 1024 binary digits hold the largest double; one more for the sign, one for the end.
    char buffer[1030];
    char *p = buffer + sizeof buffer - 1;
    *p = '\0';
    double whole = std::floor(std::fabs(value));
    do {
        *--p = DIGITS[static_cast<int>(std::fmod(whole, base))];
        whole = std::floor(whole / base);
    } while (whole > 0);
    if (value < 0)
        *--p = '-';
    return my_strdup(p);
}

double other2dec(const char *text, double base)
{
    const int b = to_int(base);
    if (b != 2 && b != 16) {
        errorf(eERROR, "Cannot convert base-%d numbers", b);
        return 0;
    }
    double result = 0;
    for (const char *p = text; *p; p++) {
        const char c = *p >= 'A' && *p <= 'Z' ? static_cast<char>(*p - 'A' + 'a') : *p;
        const char *digit = c ? std::strchr(DIGITS, c) : nullptr;
        if (!digit || digit - DIGITS >= b) {
            errorf(eERROR, "Not a base-%d number: '%s'", b, text);
            return 0;
        }
        result = result * b + static_cast<double>(digit - DIGITS);
    }
    return result;
}
