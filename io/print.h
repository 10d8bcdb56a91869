// PRINT and INPUT: output of items, the terminal line buffer and escape processing.
#pragma once

#include <cstddef>

struct command;

void create_print(char kind);
void create_myread(char kind, int line_input);
void create_onestring(const char *text);
// Turns the backslash sequences of a string literal into characters, in place.
char *replace(char *text);

void print(command *cmd);
void myread(command *cmd);
void onestring(command *cmd);
void chkprompt(command *cmd);

// inkey$(timeout): one key from the terminal, newly allocated (a FUNCTION code).
char *fn_inkey(double timeout);
