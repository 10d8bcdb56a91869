// Tables of cases for the number formatter, the base conversions, the glob matcher and the
// substring clipping.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "builtins/format.h"
#include "builtins/strings.h"
#include "interpreter/diagnostics.h"

namespace
{
// One row of the printf and picture tables; both tests send their rows through formatted().
struct format_case {
    double value;
    const char *format;
    // Null keeps the comma for groups and the point for decimals. Two characters replace them in
    // that order: ".," turns 1234.5 under "#,###.#" into "1.234,5".
    const char *separators;
    const char *expected; // null: the format is refused
};

// Turns a refusal into the text "<invalid>", so that refusals and results go through the same
// string comparison.
std::string formatted(const format_case &c, std::size_t size = 10000)
{
    // The non-zero fill exposes a missing terminator: the text would then run on through the fill
    // and fail the comparison.
    std::string out(size, '\x7f');
    if (!myformat(out.data(), size, c.value, c.format, c.separators))
        return "<invalid>";
    // Going through c_str() cuts the copy at the terminator; returning the buffer itself would
    // give a string of the full size.
    return std::string(out.c_str());
}

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// A conversion needs a width or a precision to be accepted, and nothing may stand around it. For
// 1e308 with 9800 decimals the result has 309 digits, a point and 9800 more, 10110 characters for
// a buffer of 10000.
const format_case printf_cases[] = {
    {3.14159, "%.2f", nullptr, "3.14"},
    {3.14159, "%8.3f", nullptr, "   3.142"},
    {2, "%-+8.1f", nullptr, "+2.0    "},
    {1234.5, "%.2e", nullptr, "1.23e+03"},
    {1234.5, "%.2E", nullptr, "1.23E+03"},
    {2.5, "%5.f", nullptr, "    2"},
    {42, "%+06g", nullptr, "+00042"},
    {0.5, "%# 8.3G", nullptr, "   0.500"},
    {1, "%5g", nullptr, "    1"},
    {3.14159, "%f", nullptr, nullptr}, // a conversion alone
    {3, "%d", nullptr, nullptr},       // not a floating conversion
    {3, "%5.2fx", nullptr, nullptr},   // text after the conversion
    {3, "%.f", nullptr, nullptr},      // a point alone
    {3, "%--5f", nullptr, nullptr},    // a repeated flag
    {3, "%005f", nullptr, nullptr},    // a repeated flag, even the zero
    {3, "%5.2", nullptr, nullptr},     // no conversion
    {3, "%5.2l", nullptr, nullptr},
    {3, "%5.2.1f", nullptr, nullptr},
    {3, "%", nullptr, nullptr},
    {3, "%5f%s", nullptr, nullptr},
    {3, "%99999.99999f", nullptr, nullptr}, // wider than the buffer
    {1e308, "%.9800f", nullptr, nullptr},   // precision fits, result does not
    {3, "%99999999999999999999999f", nullptr, nullptr},
};

// An accepted picture gives a text as long as the picture. A value that has no room, or is not
// finite, gives the picture itself, which is not a refusal; only a malformed picture is refused.
// The sign is decided after rounding: -0.001 under "#.##" becomes "0.00", but -0.5 under "##"
// becomes "-1".
const format_case picture_cases[] = {
    {1234.567, "##,###.##", nullptr, " 1,234.57"},
    {-5.5, "###.#", nullptr, " -5.5"},
    {0, "###.##", nullptr, "  0.00"},
    {-0.001, "#.##", nullptr, "0.00"},
    {1234.5, "#,###.#", ".,", "1.234,5"},
    {1234.5, "#,###.#", ".", "1,234.5"}, // one separator character changes nothing
    {1234.5, "###", nullptr, "###"},
    {-12, "##", nullptr, "##"},
    {-12, "###", nullptr, "-12"},
    {0.5, "#", nullptr, "1"},
    {-0.5, "##", nullptr, "-1"}, // half a unit rounds up and keeps its sign
    {-0.4, "##", nullptr, " 0"},
    {-0.5, "#.#", nullptr, "#.#"}, // no room for the minus before the 0
    {7, "#####", nullptr, "    7"},
    {100, "###", nullptr, "100"},
    {1000, "#,###", nullptr, "1,000"},
    {999, "#,###", nullptr, "  999"},
    {1e6, "#,###,###", nullptr, "1,000,000"},
    {12345, "#,###", nullptr, "#,###"},
    {0.25, ".##", nullptr, ".25"}, // no place for the zero before the point
    {-0.25, ".##", nullptr, ".##"},
    {3, "##.", nullptr, " 3."},
    {2.75, "#", nullptr, "3"},
    {inf, "###.#", nullptr, "###.#"},
    {-inf, "###", nullptr, "###"},
    {nan, "##.##", nullptr, "##.##"},
    {1e300, "###", nullptr, "###"},
    {5, "", nullptr, ""},
    {5, "#.#.#", nullptr, nullptr},
    {5, "#.#,#", nullptr, nullptr},
    {5, "#a#", nullptr, nullptr},
    {5, " ###", nullptr, nullptr},
};

TEST(MyFormat, PrintfBranch)
{
    for (const auto &c : printf_cases)
        EXPECT_EQ(formatted(c), c.expected ? c.expected : "<invalid>") << c.format;
}

TEST(MyFormat, PictureBranch)
{
    for (const auto &c : picture_cases)
        EXPECT_EQ(formatted(c), c.expected ? c.expected : "<invalid>")
            << c.value << " under '" << c.format << "'";
}

TEST(MyFormat, ResultsThatDoNotFitAreRefused)
{
    // The size includes the terminator: a width of 20 needs 21 bytes and is refused, a width of 19
    // fills the 20 bytes exactly.
    EXPECT_EQ(formatted({1, "%20f", nullptr, nullptr}, 20), "<invalid>");
    EXPECT_EQ(formatted({1, "%19f", nullptr, nullptr}, 20), "           1.000000");
    // The same limit for pictures: 9999 characters and the terminator just fit the default 10000,
    // one more does not.
    const std::string long_picture(9999, '#');
    EXPECT_EQ(formatted({7, long_picture.c_str(), nullptr, nullptr}).size(), 9999u);
    const std::string too_long(10000, '#');
    EXPECT_EQ(formatted({7, too_long.c_str(), nullptr, nullptr}), "<invalid>");
}

// The fraction is cut, not rounded, so 255.9 gives "ff". A negative value keeps its minus even
// when only 0 is left (-0.5 gives "-0"), while negative zero has none. 1e20 shows that values
// beyond 64 bits keep all their digits.
TEST(BaseConversion, ToOtherBase)
{
    const struct {
        double value;
        int base;
        const char *expected;
    } cases[] = {
        {255.9, 16, "ff"},
        {-255, 16, "-ff"},
        {5, 2, "101"},
        {0, 2, "0"},
        {0, 16, "0"},
        {-0.5, 16, "-0"},
        {-0.0, 16, "0"},
        {4294967296.0, 16, "100000000"},
        {1e20, 16, "56bc75e2d63100000"},
        {inf, 16, "inf"},
        {-inf, 2, "-inf"},
        {nan, 16, "nan"},
    };
    for (const auto &c : cases) {
        char *text = dec2other(c.value, c.base);
        EXPECT_STREQ(text, c.expected) << c.value;
        // The converted text belongs to the caller, who has to release it.
        my_free(text);
    }
    // The largest double lies just below 2 to the power 1024, hence 1024 binary digits.
    char *huge = dec2other(1.7976931348623157e308, 2);
    EXPECT_EQ(std::string(huge).size(), 1024u);
    my_free(huge);
}

// Digits are read in either case and an empty text is 0. A fractional base is cut: 2.9 counts as
// 2, so 32 ones give 4294967295.
TEST(BaseConversion, FromOtherBase)
{
    const struct {
        const char *text;
        double base;
        double expected;
    } cases[] = {
        {"1010", 2, 10},
        {"FF", 16, 255},
        {"ff", 16, 255},
        {"", 16, 0},
        {"0", 2, 0},
        {"DeadBeef", 16, 3735928559.0},
        {"11111111111111111111111111111111", 2.9, 4294967295.0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(other2dec(c.text, c.base), c.expected) << c.text;
    // Each hexadecimal digit adds four bits, so 10000 of them go far beyond the range of a double;
    // the result must become infinity.
    const std::string many(10000, 'f');
    EXPECT_TRUE(std::isinf(other2dec(many.c_str(), 16)));
}

// The pattern has to cover the whole text, and case matters. A star may stand for nothing, a
// question mark needs exactly one character, and a backslash does not escape: "a\*c" does not
// match "a*c". In "abcbc" the star of "*bc" has to reach past the first "bc".
TEST(Glob, Patterns)
{
    const struct {
        const char *text, *pattern;
        bool match;
    } cases[] = {
        {"hello", "h*o", true},
        {"Hello", "h*", false},
        {"", "*", true},
        {"ab", "?", false},
        {"a", "?", true},
        {"", "?", false},
        {"", "", true},
        {"a", "", false},
        {"abc", "abc", true},
        {"abc", "ab", false},
        {"abc", "*c", true},
        {"abc", "*b", false},
        {"abcbc", "*bc", true},
        {"abc", "a*b*c", true},
        {"ac", "a*b*c", false},
        {"a*c", "a\\*c", false},
        {"x.txt", "*.txt", true},
        {"x.txt", "*.?xt", true},
        {"aaa", "a**a", true},
        {"abc", "***", true},
        {"abcd", "a?c?", true},
        {"mississippi", "*sip*", true},
        {"mississippi", "m*s*s*p*i", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(do_glob(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;
}

// A matcher that retried every star at every position would practically never finish here, since
// the missing b is noticed only at the end of the pattern.
TEST(Glob, ManyStarsStayFast)
{
    const std::string text(5000, 'a');
    EXPECT_FALSE(do_glob(text.c_str(), "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b"));
    EXPECT_TRUE(do_glob(text.c_str(), "*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a"));
}

// Positions count from 0 and both ends are included. The range is clipped to the text, so -5 to 1
// gives "he", and a range that lies outside or runs backwards gives an empty string. With the
// extreme bounds, a length computed before clipping would overflow.
TEST(Fromto, Clipping)
{
    const struct {
        long long from, to;
        const char *expected;
    } cases[] = {
        {0, 4, "hello"}, {1, 2, "el"},
        {-5, 1, "he"},   {3, 100, "lo"},
        {2, 1, ""},      {-3, -1, ""},
        {5, 9, ""},      {4, 4, "o"},
        {0, 0, "h"},     {-9223372036854775807LL, 9223372036854775807LL, "hello"},
    };
    for (const auto &c : cases) {
        char *part = fromto("hello", c.from, c.to);
        EXPECT_STREQ(part, c.expected) << c.from << ".." << c.to;
        my_free(part);
    }
}
} // namespace
