// DATA, READ and RESTORE: data items per source file and their reading position.
#pragma once

struct command;

// The last DATA command created; all DATA commands form one chain through nextlabel.
extern command *lastdata;

void create_dbldata(double value);
void create_strdata(const char *text);
void create_readdata(char kind);
void create_restore(const char *label);
// Forgets the DATA chain (before a new program is compiled).
void reset_data();

void readdata(command *cmd);
void restore(command *cmd);
