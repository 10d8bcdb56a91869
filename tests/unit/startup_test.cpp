// The abbreviation rules of command-line options.
#include <gtest/gtest.h>

#include "interpreter/startup.h"

namespace
{
TEST(Equal, AbbreviationsOfOptions)
{
    const struct {
        const char *option, *word;
        int min_length;
        bool expected;
    } cases[] = {
        {"-enter", "-e", 2, true},
        {"-execute", "-e", 3, false}, // so "-e" is -enter and -execute needs "-ex"
        {"-execute", "-ex", 3, true},
        {"-execute", "-execute", 3, true},
        {"-execute", "-executes", 3, false}, // longer than the option
        {"-execute", "-exc", 3, false},
        {"-bind", "-b", 3, false},
        {"-bind", "-bi", 3, true},
        {"-librarypath", "-lib", 4, true},
        {"-librarypath", "-li", 4, false},
        {"-help", "--help", 2, true}, // "--word" counts as "-word"
        {"-help", "--he", 2, true},
        {"-check", "--", 2, false}, // a bare "--" is not shortened
        {"-check", "-", 2, false},
        {"-version", "-verbose", -3, true}, // a negative length compares a prefix only
        {"-version", "-vx", -3, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(equal(c.option, c.word, c.min_length), c.expected)
            << c.option << " / " << c.word << " / " << c.min_length;
}
} // namespace
