// The terminal-screen statements. This build has no screen library: the statements keep
// their syntax and report that the screen is not available.
#pragma once

struct command;

// The fixed screen size, also read by peek("screenwidth") and peek("screenheight").
constexpr int COLS = 80, LINES = 25;

void create_colour(int flag);

void mymove(command *cmd);
void clearscreen(command *cmd);
void colour(command *cmd);
void putchars(command *cmd);

// Whether CLEAR SCREEN has run; the end of the run then asks for RETURN.
bool screen_was_initialised();
// The end-of-run question: selects the terminal, prints "---Program done, press
// RETURN---" and reads standard input up to the end of a line.
void program_done_prompt();

// getscreen$(x1, y1 to x2, y2), newly allocated (a FUNCTION code).
char *fn_getchar(double x1, double y1, double x2, double y2);
