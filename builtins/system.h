// PEEK, POKE, SYSTEM, WAIT, BELL and the interrupt setting.
#pragma once

struct command;

void create_poke(char kind);
void create_exception(int flag);

void poke(command *cmd);
void pokefile(command *cmd);
void exception(command *cmd);
void mywait(command *cmd);
void mybell(command *cmd);
