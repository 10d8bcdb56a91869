// PRINT and INPUT: output of items, the terminal line buffer, reading items from the
// terminal and from streams, and the escape processing of string literals.
#pragma once

#include <cstddef>

struct command;

constexpr std::size_t LINEBUFFER_SIZE = 10000;
// An INPUT item holds at most this many characters; the rest stays for the next item.
constexpr std::size_t MAX_ITEM = LINEBUFFER_SIZE - 1;

// When 0 (the default), INPUT drops control characters other than blank, tab and newline.
extern int read_controls;

void create_print(char kind);
void create_myread(char kind, int line_input);
// Turns the backslash sequences of a string literal into characters, in place.
char *replace(char *text);

void print(command *cmd);
// What PRINT of a string does with the text of `length` bytes, taken from where it is.
void print_text(const char *text, std::size_t length);
void myread(command *cmd);
void onestring(command *cmd);
void chkprompt(command *cmd);

// Forgets buffered terminal input and the kind of the last item printed (a new run).
void init_print();
// Writes text to the selected output stream and flushes it (the prompt path).
void onestring(const char *text);
// Records that something was written to the terminal (no "?" re-prompt is then needed).
void note_terminal_output();
// The next byte of terminal input (the line buffer first, then standard input), or -1 when
// the input has ended.
int terminal_byte();
// Whether terminal input has ended; waits for input when none is buffered.
bool terminal_input_ended();

// inkey$(timeout): one key from the terminal, newly allocated (a FUNCTION code).
char *fn_inkey(double timeout);
