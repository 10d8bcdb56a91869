// String commands: in-place changes of mid$/left$/right$, token and split, glob.
#pragma once

struct command;

void create_changestring(char kind);

void changestring(command *cmd);
void token(command *cmd);
void tokenalt(command *cmd);
void glob(command *cmd);
