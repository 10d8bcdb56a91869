// What the rest of the interpreter needs from the generated scanner.
#pragma once

#include <cstddef>
#include <cstdio>

// Text of the token the scanner returned last (for syntax-error messages).
const char *current_token_text();
int yylex();
int current_token_length();
// Buffer management used by the source buffers.
void *lexer_buffer_for_file(FILE *file);
void *lexer_buffer_for_string(const char *text);
// A buffer of the embedded program's size, filled by zread.
void *lexer_buffer_for_embedded(std::size_t text_size);
void lexer_switch_to(void *buffer);
void lexer_delete_buffer(void *buffer);
void lexer_reset();
// Frees the scanner's current buffer and its own tables, as before the first token.
void lexer_destroy();
void *lexer_current_buffer();
// True once the scanner has met input it has no rule for ("flex scanner jammed").
bool lexer_jammed();
// Makes the scanner read interactive input one line at a time.
void lexer_set_interactive(bool on);
