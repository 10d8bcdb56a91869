// The FUNCTION command: the argument count of each code range, the order in which the
// arguments reach a function, and the codes that have no function.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "builtins/functions.h"
#include "builtins/numeric.h"
#include "builtins/strings.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"

namespace
{
TEST(FunctionArity, CodeRanges)
{
    const struct {
        int code, arity;
    } cases[] = {
        {-1, 0},  {0, 0},   {8, 0},   {9, 1},   {44, 1},  {65, 1},  {66, 2},  {96, 2},  {97, 3},
        {109, 3}, {110, 4}, {115, 4}, {116, 5}, {117, 5}, {118, 6}, {119, 6}, {120, 0}, {9999, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(function_arity(c.code), c.arity) << "code " << c.code;
}

class Dispatch : public ::testing::Test
{
  protected:
    // Once for the suite: the stack keeps its entries for reuse.
    static void SetUpTestSuite()
    {
        init_diagnostics();
        init_stack();
    }
    static void run(int code)
    {
        command cmd{};
        cmd.type = cFUNCTION;
        cmd.args = code;
        function(&cmd);
    }
};

TEST_F(Dispatch, FirstArgumentIsDeepest)
{
    push_string("hello");
    push_number(2);
    push_number(3);
    run(fMID);
    EXPECT_STREQ(pop_string(), "ell");
    push_number(1);
    push_number(-1);
    run(fATAN2);
    EXPECT_GT(pop_number(), 2.3); // atan2(1, -1) = 3π/4
    push_string("abcabc");
    push_string("c");
    push_number(4);
    run(fINSTR2);
    EXPECT_EQ(pop_number(), 6);
    EXPECT_EQ(stack_depth(), 0);
}

// An argument entry that is neither a string nor a number is reported, and the function
// reads the empty string in its place.
TEST_F(Dispatch, AnArgumentOfAnotherTypeIsReportedAndReadAsEmpty)
{
    for (int code : {fLEN, fUPPER}) {
        stackentry *reference = push();
        reference->type = stNUMBERARRAYREF;
        reference->pointer = my_strdup("a");
        testing::internal::CaptureStderr();
        run(code);
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_NE(messages.find("expected a string or a number but found a reference to a "
                                "numeric array"),
                  std::string::npos)
            << "code " << code;
        if (code == fLEN)
            EXPECT_EQ(pop_number(), 0);
        else
            EXPECT_STREQ(pop_string(), "");
        while (stack_depth() > 0)
            pop(stANY);
    }
}

TEST_F(Dispatch, UnassignedCodesPopTheirArgumentsAndPushNothing)
{
    for (int code : {8, 65, 96, 109, 115, 117, 120}) {
        for (int i = 0; i < function_arity(code); i++)
            push_number(i);
        testing::internal::CaptureStderr();
        run(code);
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_NE(messages.find("function called but not implemented"), std::string::npos)
            << "code " << code;
        EXPECT_EQ(stack_depth(), 0) << "code " << code;
    }
}
// val reads plain decimals itself and everything else with strtod; both must agree to the
// last bit, the sign of zero included.
TEST(Val, ReadsWhatStrtodReads)
{
    const auto same = [](const std::string &text) {
        const double expected = std::strtod(text.c_str(), nullptr), got = fn_val(text.c_str());
        EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0)
            << "'" << text << "': " << got << " instead of " << expected;
    };
    for (const char *text : {"0",
                             "-0",
                             "-0.0",
                             "+7",
                             "1.",
                             ".5",
                             "-.5",
                             ".",
                             "-",
                             "  \t42x",
                             "12.5abc",
                             "1e5",
                             "-.5e1",
                             "2.5E-3",
                             "1.5e",
                             "999999999999999",
                             "123456789012345",
                             "1234567890123456",
                             "9007199254740993",
                             "0.000000000000001",
                             "0.1",
                             "0.3",
                             "3.14159265358979",
                             "000000000000000000012",
                             "1..2",
                             "inf",
                             "nan",
                             "+-5",
                             " 17 ",
                             "\n\v\f\r-3.5\t",
                             "1 2",
                             "- 5",
                             "1e15",
                             "1e16",
                             "1000000000000000",
                             "10000000000000000"})
        same(text);
    std::mt19937 generator(7);
    for (int round = 0; round < 20000; round++) {
        std::string text = round % 3 == 0 ? "-" : "";
        const int length = 1 + static_cast<int>(generator() % 18);
        const int point = static_cast<int>(generator() % (length + 2)) - 1;
        for (int i = 0; i < length; i++) {
            if (i == point)
                text += '.';
            text += static_cast<char>('0' + generator() % 10);
        }
        same(text);
    }
}

// str$ writes whole numbers below a million itself and everything else with "%g"; both
// must give the same text, "-0" and the exponent forms included.
TEST(Str, WritesWhatTheFormatterWrites)
{
    const auto same = [](double value) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%g", value);
        char *got = fn_str(value);
        EXPECT_STREQ(got, expected) << "for " << value;
        my_free(got);
    };
    for (double value : {0.0,   -0.0,         1.0,          -1.0,         9.0,
                         10.0,  99.0,         100.0,        999999.0,     -999999.0,
                         1e6,   -1e6,         999999.5,     123456.7,     0.1,
                         -0.1,  0.5,          1e-7,         1e15,         -1e15,
                         1e16,  2147483647.0, 2147483648.0, 4294967296.0, 9007199254740993.0,
                         1e300, HUGE_VAL,     -HUGE_VAL,    std::nan(""), -std::nan(""),
                         5e-324})
        same(value);
    for (int k = -100000; k <= 1100000; k += 7)
        same(k);
    std::mt19937 generator(11);
    for (int round = 0; round < 2000; round++)
        same(static_cast<double>(generator()) / (1 + generator() % 1000));
}

// mod takes whole numbers through integers and everything else through fmod; the results
// must be fmod's to the last bit, with an exact multiple giving 0 and never -0.
TEST(Mod, GivesTheRemainderOfFmod)
{
    const auto same = [](double x, double y) {
        const double expected = y == 0 ? x : std::fmod(x, y) + 0.0, got = fn_mod(x, y);
        EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0)
            << "mod(" << x << ", " << y << "): " << got << " instead of " << expected;
    };
    const double two53 = 9007199254740992.0;
    const double values[] = {0,         -0.0,      1,     -1,     7,    -7,       6,         -6,
                             3,         -3,        5.5,   -2.5,   1e12, -1e12,    two53,     -two53,
                             two53 + 2, two53 - 1, 1e300, -1e300, 0.1,  INFINITY, -INFINITY, NAN};
    for (double x : values)
        for (double y : values)
            same(x, y);
    std::mt19937_64 generator(11);
    // Differences of two numbers below 2^63, whole numbers of every size up to that.
    const auto whole = [&generator](int shift) {
        return static_cast<double>(static_cast<std::int64_t>(generator() >> shift) -
                                   static_cast<std::int64_t>(generator() >> shift));
    };
    for (int round = 0; round < 20000; round++) {
        const double x = whole(1 + round % 60), y = whole(4 + round % 59);
        same(x, y);
    }
}

} // namespace
