// The front end as the rest of the interpreter sees it: compile the current input.
#pragma once

extern int fi_pending;
extern int flex_line;
extern int interactive;
extern int check_compat;
extern int is_bound;
extern int function_type;
extern char *current_function;

// Compiles the text opened by open_main or open_string; 0 on success.
int compile_program();
// Switches the parser's own trace (on standard error) on or off.
void parser_trace(bool on);
// Compile-time state is reset before the main program is compiled.
void reset_parser_state();
// Reports the missing terminators (if any) at the given level; used by IMPORT and SUB.
void report_missing(int level, const char *message);
