// The command list and the plain dispatch of the executor: commands live in an arena and
// are never freed; the printable names come from typecodes.def, the routines from
// routines.h. The fast paths are in inline_forms.cpp (and the fused runs they start);
// with the trace or in plain mode every command runs through its routine here.
#include "interpreter/executor.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "frontend/buffers.h"
#include "interpreter/diagnostics.h"
#include "interpreter/flow.h"
#include "interpreter/fused.h"
#include "interpreter/inline_forms.h"
#include "interpreter/routines.h"
#include "interpreter/startup.h"

command *cmdroot, *cmdhead, *current, *lastcmd, *lastref;
int commandcount;
int program_state = psINITIALIZING, endreason = erNONE, exitcode = 0;
int print_docu, hold_docu;
volatile std::sig_atomic_t signal_arrived;
long long step_budget;

namespace
{

// Commands are handed out from fixed-size blocks, so their addresses never move.
constexpr std::size_t ARENA_BLOCK = 4096;
// Never destroyed: commands and what they own must stay reachable until the process ends,
// also while static destructors run (the leak checker looks after them).
std::vector<std::unique_ptr<command[]>> &arena = *new std::vector<std::unique_ptr<command[]>>;
std::size_t arena_used = ARENA_BLOCK;

command *new_record()
{
    if (arena_used == ARENA_BLOCK) {
        // Left uninitialised: zeroing the whole block at start-up would touch every page of
        // it; each record is cleared when it is handed out instead.
        arena.emplace_back(new command[ARENA_BLOCK]);
        arena_used = 0;
    }
    command *record = &arena.back()[arena_used++];
    *record = command{};
    return record;
}

const char *printable_name(int type)
{
    return (type >= 0 && type < NUM_TYPECODES) ? explanation[type] : "???";
}

} // namespace

const char *explanation[NUM_TYPECODES] = {
#define TYPECODE(number, ident, printable, routine, positions) printable,
#include "interpreter/typecodes.def"
#undef TYPECODE
};

void free_command_list()
{
    // Only records handed out are initialised: every block but the last is full.
    for (std::size_t b = 0; b < arena.size(); b++) {
        const std::size_t used = b + 1 == arena.size() ? arena_used : ARENA_BLOCK;
        for (std::size_t i = 0; i < used; i++) {
            command &c = arena[b][i];
            my_free(c.name);
            // The constants of PUSHDBL and PUSHSTR are their own copies, and so are the
            // qualified name NUMPARAM makes on its first run and a call's subroutine name.
            if (c.type == cPUSHDBL || c.type == cPUSHSTR || c.type == cNUMPARAM ||
                c.type == cCALL || c.type == cQCALL)
                my_free(c.pointer);
        }
    }
    arena.clear();
    arena_used = ARENA_BLOCK;
    free_fused_runs();
    cmdroot = cmdhead = current = lastcmd = lastref = nullptr;
    commandcount = 0;
}

void init_command_list()
{
    cmdroot = new_record();
    cmdhead = cmdroot;
    current = cmdroot;
    lastcmd = nullptr;
    lastref = nullptr;
    commandcount = 0;
}

command *add_command(int type, const char *name)
{
    if (debugging())
        std_diag("creating", type, name);
    command *cmd = cmdhead;
    cmd->type = type;
    cmd->line = yylineno;
    cmd->lib = currlib;
    cmd->number = commandcount++;
    cmd->name = (name && *name) ? my_strdup(name) : nullptr;
    cmd->pointer = nullptr;
    cmd->jump = nullptr;
    cmd->nextlabel = nullptr;
    cmd->switch_id = get_switch_id();
    if (type == cDATA && currlib && !currlib->firstdata) {
        currlib->firstdata = cmd;
        currlib->datapointer = cmd;
    }
    if (name) {
        if (lastref)
            lastref->nextref = cmd;
        lastref = cmd;
    }
    command *fresh = new_record();
    fresh->prev = cmd;
    cmd->next = fresh;
    cmdhead = fresh;
    lastcmd = cmd;
    return cmd;
}

namespace
{

// Pauses the documentation listing until the user presses RETURN.
void wait_for_return(const char *prompt)
{
    std::fputs(prompt, stdout);
    std::fflush(stdout);
    char line[21];
    if (!std::fgets(line, sizeof line, stdin))
        return;
}

void print_documentation()
{
    int printed = 0;
    for (command *cmd = cmdroot; cmd != cmdhead; cmd = cmd->next) {
        if (cmd->type != cDOCU) {
            if (debugging())
                std_diag("skipping", cmd->type, cmd->name);
            continue;
        }
        if (debugging())
            std_diag("executing", cmd->type, cmd->name);
        std::printf("%s\n", static_cast<const char *>(cmd->pointer));
        printed++;
        if (hold_docu && printed % 24 == 0)
            wait_for_return("---Press RETURN to continue ");
    }
    if (printed == 0)
        std::fputs("---No embbeded documentation\n", stdout);
    if (hold_docu)
        wait_for_return("---End of embbedded documentation, press RETURN ");
}

} // namespace

void report_not_implemented(int type)
{
    errorf(eERROR, "Command %s (%d, right before '%s') not implemented", printable_name(type), type,
           printable_name(type + 1));
}

void not_implemented(command *cmd)
{
    report_not_implemented(cmd->type);
}

namespace
{
void report_outcome()
{
    if (errorlevel == eERROR)
        error(eERROR, "Program stopped due to an error");
    else if (errorlevel == eWARNING)
        error(eWARNING, "Program ended with a warning");
    else if (errorlevel >= eNOTE)
        error(eNOTE, "Program ended normally.");
}

// Runs one command through its routine, traced at the debug level: the plain run, and the
// traced one. Returns false when the command has no routine (the run then
// stops).
bool run_routine(command *cmd)
{
    if (signal_arrived)
        raise_signal_error();
    if (debugging()) {
        // A trace line costs as much as the stack is deep, so the jump budget counts the
        // traced commands too.
        if (step_budget && --step_budget == 0)
            leave_interpreter(STEP_BUDGET_EXIT);
        std_diag("executing", cmd->type, cmd->name);
    }
    return dispatch(cmd);
}
} // namespace

// With the fast paths on, run_untraced runs until it cannot go on; with the trace or in
// plain mode, every command runs through run_routine. A program may switch the trace on and
// off while it runs, so the loop looks again after each stretch.
void run_it()
{
    current = cmdroot;
    if (print_docu) {
        print_documentation();
    } else {
        while (current != cmdhead && endreason == erNONE) {
            if (fast_paths()) {
                run_untraced();
                if (current != cmdhead && endreason == erNONE && fast_paths())
                    break; // a command without routine
                continue;
            }
            if (!run_routine(current))
                break;
        }
    }
    program_state = psFINISHED;
    report_outcome();
}

void decide(command *)
{
    if (pop_number() != 0)
        current = current->next;
}

void skipper(command *)
{
    const double index = pop_number();
    // Huge indices select the last target like any index past the end.
    const long n = index >= 1e9 ? 1000000000L : index >= 2 ? static_cast<long>(index) : 1;
    current = current->next;
    for (long i = 2; i <= n; i++) {
        command *after_pair = current->next->next;
        if (after_pair->type == cNOP)
            break;
        current = after_pair;
    }
}

void skiponce(command *cmd)
{
    if (cmd->tag)
        current = current->next;
    cmd->tag = 0;
}

void resetskiponce(command *cmd)
{
    for (command *c = cmd; c && c != cmdhead; c = c->next) {
        if (c->type == cSKIPONCE) {
            c->tag = 1;
            return;
        }
    }
}

namespace
{
const char *signal_message(int sig)
{
    switch (sig) {
    case SIGHUP:
        return "received signal HANGUP, cannot proceed.";
    case SIGINT:
        return "keyboard interrupt, cannot proceed.";
    case SIGQUIT:
        return "received signal QUIT, cannot proceed.";
    case SIGABRT:
        return "received signal ABORT, cannot proceed.";
    default:
        return nullptr;
    }
}
} // namespace

// Only records the signal: formatting and printing are not async-signal-safe, so the
// executor raises the error between two commands.
void signal_handler(int sig)
{
    std::signal(sig, SIG_DFL);
    if (sig == SIGTERM)
        return;
    signal_arrived = sig;
}

const char *signal_text(int sig)
{
    return signal_message(sig);
}

void raise_signal_error()
{
    const int sig = signal_arrived;
    signal_arrived = 0;
    if (program_state == psFINISHED)
        leave_interpreter(1);
    if (const char *message = signal_message(sig))
        error(eFATAL, message);
}
