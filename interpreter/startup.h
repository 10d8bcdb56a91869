// Start-up: from the interpreter thread's entry to the end of the BASIC program (mmain, the
// command line, initialize, end_it). Depends on the front end, the executor and packaging.
#pragma once

#include <cstdio>

extern int enterkeyflag;
extern char *to_bind;
extern char *explicit_program;
extern char *main_file_name;
extern char *progname;
extern char *interpreter_path;
extern char *appdirectory;
extern char **tovargv;
extern int tovargc;

// Set by the user-interface side: the number of windows open now. While it is null no
// window counts as open, and the end of a run asks for RETURN only after screen use.
extern int (*startup_open_window_count)();

// The whole life of the interpreter; returns the exit code.
int mmain(int argc, char **argv);
void initialize();
void parse_arguments(int argc, char **argv);
// Whether `word` names `option`: an abbreviation of at least `min_length` characters, or,
// for a negative `min_length`, a word whose first -min_length characters match.
bool equal(const char *option, const char *word, int min_length);
// Prints the help text that `word` asks for (on standard error); the caller ends the run.
void do_help(const char *word);
