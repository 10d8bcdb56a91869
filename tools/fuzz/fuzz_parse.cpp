// Fuzz target: any byte string goes through the scanner, the grammar and code generation;
// it compiles or reports an error, and nothing runs.
#include <cstddef>
#include <cstdint>

#include "tools/fuzz/harness.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    harness::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    harness::compile(data, size);
    return 0;
}
