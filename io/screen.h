// The terminal-screen statements (this build has no screen support).
#pragma once

struct command;

void create_colour(int flag);

void mymove(command *cmd);
void clearscreen(command *cmd);
void colour(command *cmd);
void putchars(command *cmd);
