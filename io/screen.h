// The terminal-screen statements (this build has no screen support).
#pragma once

struct command;

void create_colour(int flag);

void mymove(command *cmd);
void clearscreen(command *cmd);
void colour(command *cmd);
void putchars(command *cmd);

// getscreen$(x1, y1 to x2, y2), newly allocated (a FUNCTION code).
char *fn_getchar(double x1, double y1, double x2, double y2);
