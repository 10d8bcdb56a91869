// The program block carried inside an executable: zlib data registered by a generated
// source file at start, inflated into the lexer's buffer by zread. Depends on zlib.
#pragma once

#include <cstddef>

struct embedded_program_block {
    const unsigned char *data; // zlib format (RFC 1950)
    std::size_t size;          // bytes of data
    std::size_t text_size;     // bytes of BASIC text it inflates to
};

// Called by the generated source of an executable that carries a program.
void register_embedded_program(const embedded_program_block *block);
// The registered block, or null in an executable without one.
const embedded_program_block *embedded_program();
// Inflates the first characters of the registered block (at most `size`) into `buffer` and
// returns how many it got, without touching what zread delivers; 0 without a block.
std::size_t embedded_program_head(char *buffer, std::size_t size);
// Inflates the embedded program into `buffer` (at most `max_size` characters) and returns
// the number produced; 0 once it has been delivered. A block that does not inflate to
// its recorded text is reported as an error and delivers nothing further.
int zread(char *buffer, int max_size);
// Forgets how much of the block was delivered (for a new compilation of it).
void reset_zread();
