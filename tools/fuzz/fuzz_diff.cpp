// Fuzz target: any byte string that compiles runs twice, with the fast paths (the inline
// forms, the fused runs and the routines' shortcuts) and in plain mode, under the same jump
// budget and random seed; what each run writes to standard output and standard error and
// its exit status must be the same. A difference traps, with both outcomes on stderr.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "interpreter/diagnostics.h"
#include "tools/fuzz/harness.h"

namespace
{
// As fuzz_run's: loops of a few thousand rounds, an input well under a second.
constexpr long long JUMP_BUDGET = 20000;
// The most of either stream compared; a program that writes more is cut there alike.
constexpr long CAPTURE_LIMIT = 1 << 20;

struct outcome {
    bool compiled = false;
    int status = 0;
    std::string out, err;

    bool operator==(const outcome &) const = default;
};

// The files the interpreter's standard output and standard error go to during a run.
FILE *captured_out, *captured_err;

std::string contents(FILE *file)
{
    std::fflush(file);
    std::string text;
    const long size = std::ftell(file);
    text.resize(static_cast<std::size_t>(size < CAPTURE_LIMIT ? size : CAPTURE_LIMIT));
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    return text;
}

void empty(FILE *file)
{
    std::fflush(file);
    std::rewind(file);
    if (ftruncate(fileno(file), 0) != 0)
        std::abort();
}

// Compiles and runs the input in one mode, from a fresh interpreter and an empty working
// directory.
outcome run_once(const std::uint8_t *data, std::size_t size, bool plain)
{
    empty(captured_out);
    empty(captured_err);
    stdout = captured_out;
    stderr = captured_err;
    plain_mode = plain;
    outcome result;
    result.compiled = harness::compile(data, size);
    if (result.compiled) {
        std::srand(1);
        result.status = harness::run(JUMP_BUDGET);
    }
    harness::clean_directory();
    result.out = contents(captured_out);
    result.err = contents(captured_err);
    return result;
}

// Where two texts first differ, with some text of each around it.
void show_difference(const char *stream, const std::string &fast, const std::string &plain,
                     FILE *to)
{
    std::size_t at = 0;
    while (at < fast.size() && at < plain.size() && fast[at] == plain[at])
        at++;
    if (at == fast.size() && at == plain.size())
        return;
    const std::size_t from = at > 200 ? at - 200 : 0;
    std::fprintf(to, "-- %s differs at byte %zu (%zu and %zu bytes):\n", stream, at, fast.size(),
                 plain.size());
    std::fprintf(to, "   fast paths: [%s]\n", fast.substr(from, at - from + 200).c_str());
    std::fprintf(to, "   plain:      [%s]\n", plain.substr(from, at - from + 200).c_str());
}

[[noreturn]] void report(const outcome &fast, const outcome &plain, FILE *to)
{
    std::fprintf(to, "== fuzz_diff: status %d with the fast paths, %d in plain mode\n", fast.status,
                 plain.status);
    show_difference("stdout", fast.out, plain.out, to);
    show_difference("stderr", fast.err, plain.err, to);
    std::fflush(to);
    // A trap, which libFuzzer catches to keep the input (an abort goes past it under the
    // sanitizers).
    __builtin_trap();
}

FILE *real_stderr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // libFuzzer and the sanitizers keep the real standard error.
    real_stderr = fdopen(dup(2), "w");
    harness::setup();
    captured_out = std::tmpfile();
    captured_err = std::tmpfile();
    if (!real_stderr || !captured_out || !captured_err)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const outcome fast = run_once(data, size, false);
    if (!fast.compiled)
        return 0;
    const outcome plain = run_once(data, size, true);
    if (fast == plain)
        return 0;
    // A program that reads the clock, or anything else that changes between two runs, may
    // differ from itself: only a difference that each mode repeats counts.
    if (run_once(data, size, false) != fast || run_once(data, size, true) != plain)
        return 0;
    report(fast, plain, real_stderr);
}
