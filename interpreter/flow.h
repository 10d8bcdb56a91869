// Control flow: labels and their chain, jumps, GOSUB/RETURN, FOR, SWITCH, BREAK, CONTINUE.
#pragma once

#include "interpreter/executor.h"

// Flags of search_label.
constexpr int slSUB = 1, slLINK = 2, slLABEL = 4, slBARE = 8;

extern command *labelroot, *labelhead;
extern int labelcount;
extern int in_loop;

void create_label(const char *name, int type);
void create_goto(const char *name);
void create_gosub(const char *name);
void link_label(command *cmd);
command *search_label(const char *name, int flags);
void pushlabel();
void poplabel();
void pushgoto();
void popgoto();
void storelabel();
void matchgoto();
void create_break_mark(int minor, int major);
void create_clean_switch_mark(int keep, int to_return);
void push_switch_id();
void pop_switch_id();
int get_switch_id();
int get_switch_depth();
void reset_flow();

// Whether the commands from `label` on are a FOR loop's increment and test: LABEL
// PUSHDBLSYM v FORINCREMENT POPDBLSYM v PUSHDBLSYM v FORCHECK DECIDE, which the fast paths
// run as one pass of the loop.
inline bool is_for_increment(const command *label)
{
    static constexpr int pass[] = {cLABEL,      cPUSHDBLSYM, cFORINCREMENT, cPOPDBLSYM,
                                   cPUSHDBLSYM, cFORCHECK,   cDECIDE};
    for (int type : pass) {
        if (label->type != type)
            return false;
        label = label->next;
    }
    return true;
}

void jump(command *cmd);
void myreturn(command *cmd);
void findnop(command *cmd);
void startfor(command *cmd);
void forcheck(command *cmd);
void forincrement(command *cmd);
void push_switch_mark(command *cmd);
void clean_switch_mark(command *cmd);
void next_case(command *cmd);
void mybreak(command *cmd);
void mycontinue(command *cmd);
void myend(command *cmd);
void myexit(command *cmd);
void nop(command *cmd);
