// DATA, READ and RESTORE: data items per source file and their reading position.
#pragma once

struct command;

void create_dbldata(double value);
void create_strdata(const char *text);
void create_readdata(char kind);
void create_restore(const char *label);

void readdata(command *cmd);
void restore(command *cmd);
