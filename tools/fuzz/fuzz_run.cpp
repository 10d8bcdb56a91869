// Fuzz target: any byte string is compiled and, when it compiles, run with a budget of
// jumps, so that every input ends; shell commands, sleeps and files outside the working
// directory are refused by the harness.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/harness.h"

namespace
{
// Enough for loops of a few thousand rounds, few enough to keep an input well under a second.
constexpr long long JUMP_BUDGET = 20000;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    harness::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (harness::compile(data, size))
        harness::run(JUMP_BUDGET);
    harness::clean_directory();
    return 0;
}
