// Subroutines, COMPILE and EXECUTE, and the embedded documentation.
#pragma once

struct command;

void create_call(const char *name);
void create_require(int type);
void create_retval(int supplied, int kind);
void create_endfunction();
void create_sublink(const char *name);
void create_execute(int string_flag);
void create_docu(const char *text);
void create_docu_array();
// Forgets the DOCU commands collected so far (before another program is compiled).
void reset_docu();
void create_function_or_array(const char *name, bool string_result);
// Starts a subroutine's own chain of named commands with its opening CLEARREFS, and ends it.
void begin_sub_chain();
void end_sub_chain();
extern command *firstref;
// CLEARREFS POPSYMLIST RETVAL RET_FROM_FUN: the way out of a subroutine; `supplied` is
// 0 nothing, 1 a number, 2 a string; `kind` the subroutine's kind (1 numeric, 2 string).
void create_sub_return(int supplied, int kind);

// The entry of the subroutine a qualified name calls: its own, or the one a library
// exports under the "main." form of the name. Null when there is none.
command *find_subroutine(const char *name);

struct stackentry;
// Moves the return address on top below the argument marker and puts the arguments in
// source order.
void reshufflestack(stackentry *ret);
// Pushes the return address of a call made by `cmd` and reshuffles it below the arguments.
void push_call_return(command *cmd);

void require(command *cmd);
void retval(command *cmd);
void function_or_array(command *cmd);
void compile(command *cmd);
void execute(command *cmd);
