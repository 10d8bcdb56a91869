// Start-up: from the process entry to the end of the BASIC program (mmain, the command
// line, initialize, end_it).
#pragma once

#include <cstdio>

extern int enterkeyflag;
extern char *to_bind;
extern char *explicit_program;
extern char *main_file_name;
extern char *progname;
extern char *interpreter_path;
extern char **tovargv;
extern int tovargc;

// The whole life of the interpreter; returns the exit code.
int mmain(int argc, char **argv);
void initialize();
void parse_arguments(int argc, char **argv);
bool equal(const char *option, const char *word, int min_length);
// Whole seconds since compilation started (time$ shows them).
double seconds_since_compilation_start();
