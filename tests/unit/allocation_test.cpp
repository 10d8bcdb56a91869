// The allocation limit: my_malloc hands out blocks up to MAX_ALLOCATION bytes and ends
// the run with the fatal allocation message for anything larger, however large.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"

namespace
{

class Allocation : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        init_diagnostics();
        if (!stackroot)
            init_stack();
        infolevel = eWARNING;
        program_state = psINITIALIZED; // no location
        endreason = erNONE;
        exitcode = 0;
    }
};

TEST_F(Allocation, AtTheLimitSucceeds)
{
    void *block = my_malloc(MAX_ALLOCATION);
    ASSERT_NE(block, nullptr);
    my_free(block);
}

TEST_F(Allocation, PastTheLimitIsFatal)
{
    const struct {
        std::size_t size;
        const char *text;
    } cases[] = {
        {MAX_ALLOCATION + 1, "2147483644"},
        {SIZE_MAX / 2, "9223372036854775807"},
        {SIZE_MAX, "18446744073709551615"}, // size + 4 would wrap around to a tiny block
    };
    for (const auto &c : cases) {
        SetUp();
        testing::internal::CaptureStderr();
        EXPECT_THROW(my_malloc(c.size), interpreter_exit);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("---Fatal: Can't malloc ") + c.text +
                      " bytes of memory\n---Immediate exit to system, due to a fatal error.\n");
        EXPECT_EQ(exitcode, 1);
    }
}

} // namespace
