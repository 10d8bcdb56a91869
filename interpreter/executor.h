// The command list and its executor: the `command` record, `add_command`, the type codes,
// `run_it` and the flow primitives. The routines and their dispatch are in routines.h, the
// fast paths in inline_forms.h and fused.h. Depends on the value stack and the diagnostics.
#pragma once

#include <csignal>

struct libfile;
struct call_plan;

// Type codes, built from typecodes.def: cGOTO, cQGOTO, ...
enum command_type {
#define TYPECODE(number, ident, printable, routine, positions) c##ident = number,
#include "interpreter/typecodes.def"
#undef TYPECODE
};

constexpr int NUM_TYPECODES = 268;

// One compiled instruction. The fields keep the order and meaning of the design; the
// routine of `type` comes from the table in routines.h.
struct command {
    int type;
    int number;
    command *prev;
    command *next;
    void *pointer;
    void *symbol;
    command *jump;
    char *name;
    command *nextref;
    command *nextlabel;
    int args;
    int tag;
    int line;
    libfile *lib;
    int switch_id;
    // A variable command of a planned subroutine that names one of its parameters (or
    // numparams): 1 + the record's index in the call's block, else 0, and the subroutine's
    // plan (see slot_variable).
    int slot;
    const call_plan *slot_plan;
    // The executor's cache: the fused run starting here (see fused.h), built on the
    // second arrival.
    void *fused;
};

// Program states and end reasons.
constexpr int psINITIALIZING = 0, psINITIALIZED = 1, psCOMPILING = 2, psRUNNING = 3, psFINISHED = 4;
constexpr int erNONE = 0, erERROR = 1, erEXIT = 2, erEND = 3;

extern command *cmdroot, *cmdhead, *current, *lastcmd, *lastref;
extern int commandcount;
extern int program_state, endreason, exitcode;
extern int print_docu, hold_docu;
extern volatile std::sig_atomic_t signal_arrived;
// The message of a signal that ends the run ("keyboard interrupt, cannot proceed."), or null.
const char *signal_text(int sig);
extern const char *explanation[NUM_TYPECODES];
// When not 0, the run ends (leave_interpreter(STEP_BUDGET_EXIT)) after this many GOTO,
// GOSUB and CALL commands, and commands traced at the debug level: every loop and every
// recursion passes one, and the straight path of the executor stays untouched. Set by the
// fuzz driver only.
extern long long step_budget;
constexpr int STEP_BUDGET_EXIT = 125;

// Creates the empty list (one empty record that is both root and head).
void init_command_list();
// Releases every command record and its name (between two runs of the fuzz driver).
void free_command_list();
// Appends a command of the given type; `name` may be null. Never returns null.
command *add_command(int type, const char *name);

void run_it();
[[noreturn]] void end_it();

// Flow primitives of the executor.
void decide(command *cmd);
void skipper(command *cmd);
void skiponce(command *cmd);
void resetskiponce(command *cmd);
// Executor reaction to a recorded signal; called between two commands.
void raise_signal_error();
void signal_handler(int sig);
