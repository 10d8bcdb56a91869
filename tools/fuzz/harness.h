// What the fuzz drivers share: quiet standard streams, a private working directory with a
// chain of small libraries to import, and a sandbox for the time an input runs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace harness
{

// Once per process: sends the interpreter's output to /dev/null, reads standard input from
// /dev/null, limits written files to a few MB and moves into a fresh temporary directory.
void setup();

// Resets the interpreter and compiles the bytes as the main program "fuzz.tov". Returns
// true when the program compiled without error and may run. Never throws.
bool compile(const std::uint8_t *data, std::size_t size);

// Runs the compiled program under a budget of jumps and returns the exit status the process
// would end with: the code of its exit, or `exitcode` when it ran to its end. Never throws.
int run(long long jumps);

// Removes what the last input wrote into the working directory.
void clean_directory();

} // namespace harness
