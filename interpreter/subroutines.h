// Subroutines, COMPILE and EXECUTE, and the embedded documentation.
#pragma once

#include "interpreter/stack.h"
#include "interpreter/symbols.h"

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

// Moves the return address on top below the argument marker and puts the arguments in
// source order.
void reshufflestack(stackentry *ret);

// Pushes the return address of a call made by `cmd` and reshuffles it below the arguments.
// No argument or one, the most frequent calls, move their entries at once: the marker (and
// the argument) go up one entry and the return address takes the marker's place, as
// reshufflestack would leave them. Inline, so that the executor's own form of a call
// needs no call.
inline void push_call_return(command *cmd)
{
    stackentry *ret = push();
    stackentry *below = ret->next;
    stackentry *marker = below->type == stFREE                               ? below
                         : below != stackroot && below->next->type == stFREE ? below->next
                                                                             : nullptr;
    if (!marker) {
        ret->type = stRETADDCALL;
        ret->pointer = cmd;
        reshufflestack(ret);
        return;
    }
    ret->type = below->type;
    ret->length = below->length;
    ret->pointer = below->pointer;
    ret->value = below->value;
    if (marker != below) {
        below->type = stFREE;
        below->pointer = marker->pointer;
        below->value = marker->value;
    }
    marker->type = stRETADDCALL;
    marker->pointer = cmd;
    marker->value = 0;
}

// The exit CLEARREFS POPSYMLIST RETVAL RET_FROM_FUN from `clear` on in one step (see
// is_plain_exit), returning the number `value`: it takes the entry of the call's address
// `ret`, which is on top once the value is off the stack, as RETVAL and RET_FROM_FUN leave
// it. Returns the command after the call.
[[gnu::always_inline]] inline command *return_number(command *clear, stackentry *ret, double value)
{
    close_call(clear);
    ret->type = stNUMBER;
    ret->value = value;
    command *call = static_cast<command *>(ret->pointer);
    ret->pointer = nullptr;
    return call->next;
}

// The same exit with the value returned on top and the call's address `ret` under it.
[[gnu::always_inline]] inline command *leave_call(command *clear, stackentry *ret)
{
    stackentry *top = stackhead->next;
    if (top->type == stNUMBER) {
        stackhead = top;
        return return_number(clear, ret, top->value);
    }
    close_call(clear);
    swap_top_entries();
    stackhead = ret;
    command *call = static_cast<command *>(ret->pointer);
    ret->pointer = nullptr;
    return call->next;
}

void require(command *cmd);
void retval(command *cmd);
void function_or_array(command *cmd);
void compile(command *cmd);
void execute(command *cmd);
