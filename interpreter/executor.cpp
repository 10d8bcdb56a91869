// The command list and its executor. Commands live in an arena and are never freed; the
// dispatch table and the printable names come from typecodes.def.
#include "interpreter/executor.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "frontend/buffers.h"
#include "interpreter/arrays.h"
#include "interpreter/diagnostics.h"
#include "interpreter/flow.h"
#include "builtins/numeric.h"
#include "interpreter/fused.h"
#include "interpreter/stack.h"
#include "interpreter/startup.h"
#include "interpreter/subroutines.h"
#include "interpreter/symbols.h"

command *cmdroot, *cmdhead, *current, *lastcmd, *lastref;
int commandcount;
int program_state = psINITIALIZING, endreason = erNONE, exitcode = 0;
int print_docu, hold_docu;
volatile std::sig_atomic_t signal_arrived;
long long step_budget;

#define TYPECODE(number, ident, printable, routine, positions) void routine(command *cmd);
#include "interpreter/typecodes.def"
#undef TYPECODE

namespace {

using routine_fn = void (*)(command *);

struct typecode_entry {
    const char *printable;
    routine_fn routine;
    bool positions_itself;
};

constexpr typecode_entry typecodes[NUM_TYPECODES] = {
#define TYPECODE(number, ident, printable, routine, positions) {printable, routine, positions != 0},
#include "interpreter/typecodes.def"
#undef TYPECODE
};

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
        for (std::size_t i = 0; i < used; i++)
            my_free(arena[b][i].name);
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

namespace {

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

void report_not_implemented(int type)
{
    errorf(eERROR, "Command %s (%d, right before '%s') not implemented", printable_name(type), type,
           printable_name(type + 1));
}

void report_outcome()
{
    if (errorlevel == eERROR)
        error(eERROR, "Program stopped due to an error");
    else if (errorlevel == eWARNING)
        error(eWARNING, "Program ended with a warning");
    else if (errorlevel >= eNOTE)
        error(eNOTE, "Program ended normally.");
}

} // namespace

void not_implemented(command *cmd) { report_not_implemented(cmd->type); }

namespace {

// Both topmost entries are numbers (the root has a type of its own, so a stack holding
// fewer than two values fails the test).
inline bool two_numbers_on_top()
{
    const stackentry *b = stackhead->next;
    return b->type == stNUMBER && b->next->type == stNUMBER;
}

// Drops the top number and returns the entry below it, where the result goes.
inline stackentry *pop_operand(double *b)
{
    stackentry *top = stackhead->next;
    *b = top->value;
    stackhead = top;
    return top->next;
}

// The executor's own forms of the most frequent routines, for a run without the trace. Each
// takes only the path on which its routine cannot fail and leaves the stack, the variable
// and `current` exactly as the routine would; every other case (a type mismatch, a name
// not resolved yet, a division) goes to the routine itself.
enum inline_kind : unsigned char {
    ikROUTINE, ikSKIP, ikPUSHDBL, ikPUSHDBLSYM, ikPOPDBLSYM, ikDECIDE, ikPOP, ikPUSHFREE,
    ikQGOTO, ikSKIPONCE, ikFORINCREMENT, ikFORCHECK, ikADD, ikMIN, ikMUL, ikDIV, ikLT, ikGT, ikLE,
    ikGE, ikEQ, ikNE, ikDOARRAY, ikREQUIRE, ikSYMLIST, ikCLEARREFS, ikRETVAL, ikQCALL,
    ikRET_FROM_FUN, ikQGOSUB, ikNUMPARAM
};

constexpr std::array<unsigned char, NUM_TYPECODES> make_inline_kinds()
{
    std::array<unsigned char, NUM_TYPECODES> k{};
    for (int t : {cLABEL, cSUBLINK, cNOP, cBREAK_HERE, cCONTINUE_HERE, cCONTINUE_CORRECTION,
                  cBREAK_MARK, cUSER_FUNCTION, cEND_FUNCTION, cDOCU, cDATA})
        k[t] = ikSKIP;
    k[cPUSHDBL] = ikPUSHDBL;
    k[cPUSHDBLSYM] = ikPUSHDBLSYM;
    k[cPOPDBLSYM] = ikPOPDBLSYM;
    k[cDECIDE] = ikDECIDE;
    k[cPOP] = ikPOP;
    k[cPUSHFREE] = ikPUSHFREE;
    k[cQGOTO] = ikQGOTO;
    k[cSKIPONCE] = ikSKIPONCE;
    k[cFORINCREMENT] = ikFORINCREMENT;
    k[cFORCHECK] = ikFORCHECK;
    k[cDBLADD] = ikADD;
    k[cDBLMIN] = ikMIN;
    k[cDBLMUL] = ikMUL;
    k[cDBLDIV] = ikDIV;
    k[cLT] = ikLT;
    k[cGT] = ikGT;
    k[cLE] = ikLE;
    k[cGE] = ikGE;
    k[cEQ] = ikEQ;
    k[cNE] = ikNE;
    k[cDOARRAY] = ikDOARRAY;
    k[cREQUIRE] = ikREQUIRE;
    k[cPUSHSYMLIST] = ikSYMLIST;
    k[cPOPSYMLIST] = ikSYMLIST;
    k[cCLEARREFS] = ikCLEARREFS;
    k[cRETVAL] = ikRETVAL;
    k[cQCALL] = ikQCALL;
    k[cRET_FROM_FUN] = ikRET_FROM_FUN;
    k[cRETURN] = ikRET_FROM_FUN;
    k[cQGOSUB] = ikQGOSUB;
    k[cNUMPARAM] = ikNUMPARAM;
    return k;
}

constexpr std::array<unsigned char, NUM_TYPECODES> inline_kinds = make_inline_kinds();

// The DECIDE that ends the increment of a FOR loop starting at `label` (LABEL PUSHDBLSYM v
// FORINCREMENT POPDBLSYM v PUSHDBLSYM v FORCHECK DECIDE), when its variable commands have
// their symbols cached; else null.
inline command *for_pass_tail(command *label)
{
    static constexpr int pass[] = {cLABEL,    cPUSHDBLSYM, cFORINCREMENT, cPOPDBLSYM,
                                   cPUSHDBLSYM, cFORCHECK,   cDECIDE};
    command *c = label;
    for (int i = 0;; i++) {
        if (c->type != pass[i] || ((pass[i] == cPUSHDBLSYM || pass[i] == cPOPDBLSYM) && !c->symbol))
            return nullptr;
        if (pass[i] == cDECIDE)
            return c;
        c = c->next;
    }
}

// The increment and test of a later FOR pass, from the LABEL to the DECIDE for_pass_tail
// found, with start, limit and step: the variable gets v + step through the same symbols
// and FORCHECK's comparison decides. Returns the command after DECIDE's decision.
inline command *for_pass(command *label, command *decision, double start, double limit,
                         double step)
{
    command *load = label->next, *store = load->next->next, *reload = store->next;
    static_cast<symbol *>(store->symbol)->value =
        static_cast<const symbol *>(load->symbol)->value + step;
    const double v = static_cast<const symbol *>(reload->symbol)->value;
    const bool goes_on = (start <= v && v <= limit && step >= 0) ||
                         (limit <= v && v <= start && step <= 0);
    return goes_on ? decision->next->next : decision->next;
}

const void *const *published_handlers;

// The increment of a FOR pass (see f_FOR_PASS): the variable gets v + step, and *v is
// what the test reads. False, changing nothing, while a variable command is not resolved.
inline bool for_increment(const fused_op *op, double step, double *v)
{
    const symbol *from = fused_variable(op->aux), *again = fused_variable(op->more[1]);
    symbol *to = fused_variable(op->more[0]);
    if (!from || !to || !again)
        return false;
    to->value = from->value + step;
    *v = again->value;
    return true;
}

// Leaves a run before `resume`: the entries on the run's stack before `op` and then the
// operands in `pushed` go to the value stack. Returns `resume`, which is to run through its
// routine. `current` names the operation's command meanwhile, for a failed allocation.
[[gnu::cold]] command *hand_over(const fused_op *op, const double *stack, double acc,
                                 std::initializer_list<double> pushed, command *resume)
{
    current = op->cmd;
    fused_spill(stack, acc, op->depth, op->markers);
    for (double value : pushed)
        push_number(value);
    return resume;
}

// FORCHECK's test: the variable lies between start and limit in the step's direction.
inline bool for_goes_on(double v, double start, double limit, double step)
{
    return (start <= v && v <= limit && step >= 0) || (limit <= v && v <= start && step <= 0);
}

// The exit from `clear` on (is_plain_exit) in one step, returning the number `value`: it
// takes the entry of the call's address `ret`, which is on top once the value is off the
// stack, as RETVAL and RET_FROM_FUN leave it. Returns the command after the call.
[[gnu::always_inline]] inline command *return_number(command *clear, stackentry *ret,
                                                     double value)
{
    clearrefs(clear);
    if (!close_planned_list())
        popsymlist();
    ret->type = stNUMBER;
    ret->value = value;
    command *call = static_cast<command *>(ret->pointer);
    ret->pointer = nullptr;
    return call->next;
}

// The exit from `clear` on (is_plain_exit) in one step, with the value returned on top and
// the call's address `ret` under it. Returns the command after the call.
[[gnu::always_inline]] inline command *leave_call(command *clear, stackentry *ret)
{
    stackentry *top = stackhead->next;
    if (top->type == stNUMBER) {
        stackhead = top;
        return return_number(clear, ret, top->value);
    }
    clearrefs(clear);
    if (!close_planned_list())
        popsymlist();
    swap_top_entries();
    stackhead = ret;
    command *call = static_cast<command *>(ret->pointer);
    ret->pointer = nullptr;
    return call->next;
}

// Runs a fused run from `op` on, in a function of its own: nothing here calls out on the
// way of a run, so the accumulator and the operation stay in registers. Returns the command
// to go on with, or null with *failed set to the command that must run through its
// routine. Without an operation, returns nothing and publishes the handlers' addresses.
[[gnu::noinline]] command *run_fused(const fused_op *op, command **failed)
{
    // The operations of fused runs (fused.h), in the order of their kinds.
    static const void *const handlers[] = {
#define FUSED_FORMS(name)                                                                      \
    &&f_##name##_S, &&f_##name##_K, &&f_##name##_V, &&f_##name##_LK, &&f_##name##_LV,            \
        &&f_##name##_PK, &&f_##name##_PV,
        FUSED_BINARY_OPS(FUSED_FORMS)
#undef FUSED_FORMS
#define FUSED_FORMS(name)                                                                      \
    &&f_BR_##name##_S, &&f_BR_##name##_K, &&f_BR_##name##_V, &&f_BR_##name##_LK,                 \
        &&f_BR_##name##_LV,
        FUSED_BRANCH_OPS(FUSED_FORMS)
#undef FUSED_FORMS
#define FUSED_KIND(name) &&f_##name,
        FUSED_UNARY_OPS(FUSED_KIND) FUSED_OTHER_OPS(FUSED_KIND)
#undef FUSED_KIND
    };
    static_assert(sizeof handlers / sizeof handlers[0] == NUM_FUSED_KINDS);
    if (!op) {
        published_handlers = handlers;
        return nullptr;
    }
    // The fuzz driver's jump budget is set before the run and stays set.
    const bool budgeted = step_budget != 0;
    // The accumulator (the top of the run's stack), the array below it, and the operands
    // folded in.
    double acc = 0, left = 0, operand = 0;
    double fstack[FUSED_MAX_DEPTH];
    const symbol *sym;
    command *next; // where a call or a return goes on
    goto *op->handler;
    // The operations of fused runs. Each ends in the dispatch of the next operation, or of
    // the command the run goes on with; a command the run cannot take runs through its
    // routine, after the entries before it went to the value stack.
#define NEXT_OP()                                                                              \
    do {                                                                                       \
        op++;                                                                                  \
        goto *op->handler;                                                                     \
    } while (0)
    // The folded operand of `op`: its constant, or its variable's value (failing at the
    // push while the variable is not resolved).
#define OPERAND_K() (operand = op->constant)
#define OPERAND_V()                                                                            \
    do {                                                                                       \
        if (!(sym = fused_variable(op->cmd)))                                                  \
            goto fused_fail;                                                                   \
        operand = sym->value;                                                                  \
    } while (0)
    // Both operands folded in: the left one a variable, the right one a constant or a
    // variable (failing at its push with the left one pushed).
#define OPERANDS_LK()                                                                          \
    do {                                                                                       \
        if (!(sym = fused_variable(op->cmd)))                                                  \
            goto fused_fail;                                                                   \
        left = sym->value;                                                                     \
        operand = op->constant;                                                                \
    } while (0)
#define OPERANDS_LV()                                                                          \
    do {                                                                                       \
        if (!(sym = fused_variable(op->cmd)))                                                  \
            goto fused_fail;                                                                   \
        left = sym->value;                                                                     \
        if (!(sym = fused_variable(op->cmd->next)))                                            \
            goto fused_fail_left;                                                              \
        operand = sym->value;                                                                  \
    } while (0)
    // A transfer: on inside the run, or out of it. A way that passes a GOTO leaves the run
    // for its first command when a signal is recorded, or when the fuzz driver's jump
    // budget is down to its last jump (the GOTO's routine then ends the run); a way that
    // stays counts against the budget as the GOTO would.
#define TAKE(exit)                                                                             \
    do {                                                                                       \
        const fused_exit &exit_ = (exit);                                                      \
        if (exit_.direct) {                                                                    \
            op = exit_.to;                                                                     \
            goto *op->handler;                                                                 \
        }                                                                                      \
        bool held_ = false;                                                                    \
        if (exit_.checks && (signal_arrived || budgeted)) {                                    \
            if (signal_arrived || step_budget <= 1)                                            \
                held_ = true;                                                                  \
            else                                                                               \
                step_budget--;                                                                 \
        }                                                                                      \
        if (exit_.to && !held_) {                                                              \
            op = exit_.to;                                                                     \
            goto *op->handler;                                                                 \
        }                                                                                      \
        return held_ ? exit_.cmd : exit_.land;                                                 \
    } while (0)
#define OPERAND_V()                                                                            \
    do {                                                                                       \
        if (!(sym = fused_variable(op->cmd)))                                                  \
            goto fused_fail;                                                                   \
        operand = sym->value;                                                                  \
    } while (0)
f_LOADK:
    acc = op->constant;
    NEXT_OP();
f_LOADV:
    if (!(sym = fused_variable(op->cmd)))
        goto fused_fail;
    acc = sym->value;
    NEXT_OP();
f_PUSHK:
    fstack[op->slot] = acc;
    acc = op->constant;
    NEXT_OP();
f_PUSHV:
    if (!(sym = fused_variable(op->cmd)))
        goto fused_fail;
    fstack[op->slot] = acc;
    acc = sym->value;
    NEXT_OP();
f_SPILL:
    fstack[op->slot] = acc;
    NEXT_OP();
    // S: the left operand in the array, the right one in the accumulator. K and V: the left
    // in the accumulator, the right folded in; a failing check then hands the operation's
    // command the pushed operand.
#define COMPUTE(result, bad, fail)                                                             \
    do {                                                                                       \
        if (bad)                                                                               \
            goto fail;                                                                         \
        acc = (result);                                                                        \
        NEXT_OP();                                                                             \
    } while (0)
#define BINARY(name, result, bad)                                                              \
    f_##name##_S : {                                                                           \
        const double x = fstack[op->slot], y = acc;                                            \
        COMPUTE(result, bad, fused_fail);                                                      \
    }                                                                                          \
    f_##name##_K : {                                                                           \
        const double x = acc, y = OPERAND_K();                                                 \
        COMPUTE(result, bad, fused_fail_pushed);                                               \
    }                                                                                          \
    f_##name##_V : {                                                                           \
        OPERAND_V();                                                                           \
        const double x = acc, y = operand;                                                     \
        COMPUTE(result, bad, fused_fail_pushed);                                               \
    }                                                                                          \
    f_##name##_LK : {                                                                          \
        OPERANDS_LK();                                                                         \
        const double x = left, y = operand;                                                    \
        COMPUTE(result, bad, fused_fail_both);                                                 \
    }                                                                                          \
    f_##name##_LV : {                                                                          \
        OPERANDS_LV();                                                                         \
        const double x = left, y = operand;                                                    \
        COMPUTE(result, bad, fused_fail_both);                                                 \
    }                                                                                          \
    /* P: the accumulator goes to the array first, under the pushed left operand. */          \
    f_##name##_PK : {                                                                          \
        OPERANDS_LK();                                                                         \
        const double x = left, y = operand;                                                    \
        if (bad)                                                                               \
            goto fused_fail_both;                                                              \
        fstack[op->slot] = acc;                                                                \
        COMPUTE(result, false, fused_fail_both);                                               \
    }                                                                                          \
    f_##name##_PV : {                                                                          \
        OPERANDS_LV();                                                                         \
        const double x = left, y = operand;                                                    \
        if (bad)                                                                               \
            goto fused_fail_both;                                                              \
        fstack[op->slot] = acc;                                                                \
        COMPUTE(result, false, fused_fail_both);                                               \
    }
    BINARY(ADD, x + y, false)
    BINARY(SUB, x - y, false)
    BINARY(MUL, x * y, false)
    // A divisor too small to divide by, and a power without a real result, have messages.
    BINARY(DIV, x / y, std::fabs(y) < DBL_MIN)
    BINARY(POW, std::pow(x, y), (x == 0 && y <= 0) || (x < 0 && y != std::trunc(y)))
    BINARY(MOD, fn_mod(x, y), false)
    BINARY(MIN, x > y ? y : x, false)
    BINARY(MAX, x > y ? x : y, false)
    BINARY(AND, fused_truth(x) && fused_truth(y) ? 1 : 0, false)
    BINARY(OR, fused_truth(x) || fused_truth(y) ? 1 : 0, false)
    BINARY(LT, x < y ? 1 : 0, false)
    BINARY(GT, x > y ? 1 : 0, false)
    BINARY(LE, x <= y ? 1 : 0, false)
    BINARY(GE, x >= y ? 1 : 0, false)
    BINARY(EQ, x == y ? 1 : 0, false)
    BINARY(NE, x != y ? 1 : 0, false)
#undef BINARY
#undef COMPUTE
    // A comparison whose result a DECIDE takes at once: nothing else is left.
#define DECIDED(holds)                                                                         \
    do {                                                                                       \
        if (holds)                                                                             \
            TAKE(op->out[1]);                                                                  \
        TAKE(op->out[0]);                                                                      \
    } while (0)
#define BRANCH(name, holds)                                                                    \
    f_BR_##name##_S : {                                                                        \
        const double x = fstack[op->slot], y = acc;                                            \
        DECIDED(holds);                                                                        \
    }                                                                                          \
    f_BR_##name##_K : {                                                                        \
        const double x = acc, y = OPERAND_K();                                                 \
        DECIDED(holds);                                                                        \
    }                                                                                          \
    f_BR_##name##_V : {                                                                        \
        OPERAND_V();                                                                           \
        const double x = acc, y = operand;                                                     \
        DECIDED(holds);                                                                        \
    }                                                                                          \
    f_BR_##name##_LK : {                                                                       \
        OPERANDS_LK();                                                                         \
        const double x = left, y = operand;                                                    \
        DECIDED(holds);                                                                        \
    }                                                                                          \
    f_BR_##name##_LV : {                                                                       \
        OPERANDS_LV();                                                                         \
        const double x = left, y = operand;                                                    \
        DECIDED(holds);                                                                        \
    }
    BRANCH(LT, x < y)
    BRANCH(GT, x > y)
    BRANCH(LE, x <= y)
    BRANCH(GE, x >= y)
    BRANCH(EQ, x == y)
    BRANCH(NE, x != y)
#undef BRANCH
f_NEG:
    acc = -acc;
    NEXT_OP();
f_NOT:
    acc = fused_truth(acc) ? 0 : 1;
    NEXT_OP();
f_INT:
    acc = fn_int(acc);
    NEXT_OP();
f_FRAC:
    acc = fn_frac(acc);
    NEXT_OP();
f_ABS:
    acc = std::fabs(acc);
    NEXT_OP();
f_SIG:
    acc = fn_sig(acc);
    NEXT_OP();
f_SQR:
    acc = acc * acc;
    NEXT_OP();
f_SQRT:
    acc = std::sqrt(acc);
    NEXT_OP();
f_ELEMENT: {
    // The last source index is on top, in the accumulator.
    double index[MAX_DIMENSIONS];
    const unsigned n = op->count, last = op->depth - 1u;
    index[0] = acc;
    for (unsigned i = 1; i < n; i++)
        index[i] = fstack[last - i];
    const double *e = fused_element(op->cmd, index, n);
    if (!e)
        goto fused_fail;
    acc = *e;
    NEXT_OP();
}
f_ELEMENT1: {
    const double *e = settled_number_element_at(op->cmd, acc);
    if (!e)
        goto fused_fail;
    acc = *e;
    NEXT_OP();
}
f_ELEMENT1V: {
    // The index variable's push folded in: the marker is on top before it.
    OPERAND_V();
    const double *e = settled_number_element_at(op->cmd->next, operand);
    if (!e)
        goto fused_fail_pushed;
    acc = *e;
    NEXT_OP();
}
f_STORE: {
    symbol *target = fused_variable(op->cmd);
    if (!target)
        goto fused_fail;
    target->value = acc;
    if (op->reload)
        acc = fstack[op->slot];
    NEXT_OP();
}
    // An element stored: the rest of the stack is as the DOARRAY leaves it.
#define STORE_INTO(element, value, fail)                                                       \
    do {                                                                                       \
        double *element_ = (element);                                                          \
        if (!element_)                                                                         \
            goto fail;                                                                         \
        *element_ = (value);                                                                   \
        if (op->reload)                                                                        \
            acc = fstack[op->slot];                                                            \
        NEXT_OP();                                                                             \
    } while (0)
f_STORE_ELEMENT: {
    // The value in the accumulator, the indices below it.
    double index[MAX_DIMENSIONS];
    const unsigned n = op->count, last = op->depth - 1u;
    for (unsigned i = 0; i < n; i++)
        index[i] = fstack[last - 1 - i];
    STORE_INTO(fused_element(op->cmd, index, n), acc, fused_fail);
}
f_STORE_ELEMENT1:
    STORE_INTO(settled_number_element_at(op->cmd, fstack[op->depth - 2u]), acc, fused_fail);
f_STORE_ELEMENT1K:
    OPERAND_K();
    goto store_element1_folded;
f_STORE_ELEMENT1V:
    OPERAND_V();
store_element1_folded:
    // The value's push folded in: the index is in the accumulator.
    STORE_INTO(settled_number_element_at(op->cmd->next, acc), operand, fused_fail_pushed);
f_STORE_ELEMENT1_VK:
    OPERANDS_LK();
    goto store_element1_both;
f_STORE_ELEMENT1_VV:
    OPERANDS_LV();
store_element1_both:
    // The index variable's and the value's pushes folded in: `cmd` is the index's push,
    // the DOARRAY two commands on.
    STORE_INTO(settled_number_element_at(op->cmd->next->next, left), operand, fused_fail_both);
f_SHORT_AND:
    if (acc != 0)
        NEXT_OP();
    // Decided: AND combines the left operand with its copy, behind the GOTO, which its own
    // routine must have resolved before.
    if (op->cmd->next->type != cQGOTO)
        goto fused_fail;
    acc = 0;
    op = op->target;
    goto *op->handler;
f_SHORT_OR:
    if (acc == 0)
        NEXT_OP();
    if (op->cmd->next->type != cQGOTO)
        goto fused_fail;
    acc = fused_truth(acc) ? 1 : 0;
    op = op->target;
    goto *op->handler;
f_DECIDE:
    // The entries below the decided value stay.
    if (op->depth > 1)
        fused_spill(fstack, fstack[op->depth - 2u], op->depth - 1u, op->markers);
    DECIDED(acc != 0);
f_JUMP:
    TAKE(op->out[1]);
f_END:
    if (op->depth) {
        current = op->aux->prev;
        fused_spill(fstack, acc, op->depth, op->markers);
    }
    return op->aux;
f_CALL: {
    // The QCALL in `aux` enters its subroutine from here, as enter_call would after the
    // run's entries went to the value stack: those below the marker go there, the
    // arguments (the last one in the accumulator) into the new records. A recorded signal
    // and the jump budget's last jump are the QCALL's business; other calls count against
    // the budget as the QCALL would.
    if (signal_arrived || (budgeted && step_budget <= 1))
        goto f_END;
    if (budgeted)
        step_budget--;
    call_plan *plan = op->plan;
    const unsigned params = static_cast<unsigned>(plan->params), below = op->depth - params - 1;
    current = op->aux->prev;
    if (below)
        fused_spill(fstack, fstack[below - 1], below, op->markers);
    symbol *block = take_record_block(plan);
    for (unsigned i = 1; i <= params; i++)
        block[i].value = i == params ? acc : fstack[below + i];
    next = open_activation(op->aux, plan, block);
    goto fused_go_on;
}
f_RETURN: {
    // The exit in `aux` (is_plain_exit), with the value returned in the accumulator: when
    // the call's address is under it, the run returns from the call itself.
    if (op->depth == 1 && stackhead->next->type == stRETADDCALL) {
        // The value alone, not pushed at all.
        current = op->aux;
        next = return_number(op->aux, stackhead->next, acc);
        goto fused_go_on;
    }
    current = op->aux->prev;
    fused_spill(fstack, acc, op->depth, op->markers);
    stackentry *ret = stackhead->next->next;
    if (ret->type != stRETADDCALL)
        return op->aux;
    current = op->aux;
    next = leave_call(op->aux, ret);
    goto fused_go_on;
}
fused_go_on: {
    // The run starting at `next`, where the executor would start one, goes on here.
    const int first = next->type;
    if (first == cPUSHDBLSYM || first == cPUSHDBL || first == cPUSHFREE) {
        if (const fused_run *run = fused_run_at(next, handlers)) {
            current = next;
            op = run->ops.data();
            acc = left = operand = 0;
            goto *op->handler;
        }
    }
    return next;
}
f_FOR_PASS: {
    // A later pass of a FOR loop, at the jump back to its head: start and limit in the
    // array, the step in the accumulator; `cmd` is the SKIPONCE, `aux` and `more` the
    // variable commands of LABEL PUSHDBLSYM v FORINCREMENT POPDBLSYM v PUSHDBLSYM v FORCHECK
    // DECIDE. The variable gets v + step and FORCHECK's comparison decides, as those
    // commands would.
    if (op->cmd->tag)
        goto fused_fail;
    double v;
    if (!for_increment(op, acc, &v))
        goto fused_fail;
    DECIDED(for_goes_on(v, fstack[0], fstack[1], acc));
}
f_FOR_FOLDED: {
    // The same with the head folded in: `cmd` is the start's PUSHDBL, `skip` the SKIPONCE.
    if (op->limit_var) {
        if (!(sym = fused_variable(op->limit_var)))
            goto fused_fail_start;
        operand = sym->value;
    } else {
        operand = op->limit;
    }
    if (op->skip->tag)
        goto fused_fail_head;
    double v;
    if (!for_increment(op, op->constant, &v))
        goto fused_fail_head;
    DECIDED(for_goes_on(v, op->start, operand, op->constant));
}
f_FOR_TAIL: {
    // The same with the start computed before (in the accumulator) and the limit and step
    // folded in: `cmd` is the limit's push, the step's follows, then the SKIPONCE.
    if (op->limit_var) {
        if (!(sym = fused_variable(op->limit_var)))
            goto fused_fail;
        left = sym->value;
    } else {
        left = op->limit;
    }
    if (op->step_var) {
        if (!(sym = fused_variable(op->step_var)))
            goto fused_fail_left;
        operand = sym->value;
    } else {
        operand = op->constant;
    }
    if (op->skip->tag)
        goto fused_fail_both;
    double v;
    if (!for_increment(op, operand, &v))
        goto fused_fail_both;
    DECIDED(for_goes_on(v, acc, left, operand));
}
    // A command the run cannot take runs through its routine, after the entries before it
    // (and the operands folded in that were pushed before it) went to the value stack.
fused_fail_start:
    // The limit's variable is not resolved: the start was pushed.
    *failed = hand_over(op, fstack, acc, {op->start}, op->limit_var);
    return nullptr;
fused_fail_head:
    // The head was pushed; its SKIPONCE runs through its routine.
    *failed = hand_over(op, fstack, acc, {op->start, operand, op->constant}, op->skip);
    return nullptr;
fused_fail_left:
    // The left operand was pushed; the right one's push runs through its routine.
    *failed = hand_over(op, fstack, acc, {left}, op->cmd->next);
    return nullptr;
fused_fail_both:
    // Both operands were pushed; the operation runs through its routine.
    *failed = hand_over(op, fstack, acc, {left, operand}, op->cmd->next->next);
    return nullptr;
fused_fail_pushed:
    // The folded operand was pushed; the command taking it runs through its routine.
    *failed = hand_over(op, fstack, acc, {operand}, op->cmd->next);
    return nullptr;
fused_fail:
    *failed = hand_over(op, fstack, acc, {}, op->cmd);
    return nullptr;
#undef STORE_INTO
#undef DECIDED
#undef TAKE
#undef OPERANDS_LV
#undef OPERANDS_LK
#undef OPERAND_V
#undef OPERAND_K
#undef NEXT_OP
}

const void *const *fused_handler_table()
{
    if (!published_handlers)
        run_fused(nullptr, nullptr);
    return published_handlers;
}

// Runs one command through its routine, traced at the debug level. Returns false when the
// command has no routine (the run then stops).
inline bool run_routine(command *cmd)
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
    const unsigned type = static_cast<unsigned>(cmd->type);
    if (type - 1 >= 266u) {
        report_not_implemented(cmd->type);
        return false;
    }
    const typecode_entry &entry = typecodes[type];
    entry.routine(cmd);
    if (!entry.positions_itself)
        current = current->next;
    return true;
}

// The run without the trace. Every inline form ends in a dispatch of its own (the labels'
// addresses), so the processor predicts each form's successor separately. Where a push or
// a jump reached a second time starts a fused run of numeric commands (fused.h), run_fused
// takes over until a command it cannot run. Nothing of the inline forms can end the run,
// switch the trace on or need a signal's error, so those are checked only around the
// routines and at jumps. `current` stays exact, so that even a failed allocation names the
// right line. Returns as soon as the trace is switched on.
void run_untraced()
{
    static void *const forms[] = {
        &&routine, &&do_skip, &&do_pushdbl, &&do_pushdblsym, &&do_popdblsym, &&do_decide,
        &&do_pop, &&do_pushfree, &&do_qgoto, &&do_skiponce, &&do_forincrement, &&do_forcheck,
        &&do_add, &&do_min, &&do_mul, &&do_div, &&do_lt, &&do_gt, &&do_le, &&do_ge, &&do_eq,
        &&do_ne, &&do_doarray, &&do_require, &&do_symlist, &&do_clearrefs, &&do_retval,
        &&do_qcall, &&do_ret_from_fun, &&do_qgosub, &&do_numparam,
    };
    static_assert(sizeof forms / sizeof forms[0] == ikNUMPARAM + 1);
    const void *const *const fused_handlers = fused_handler_table();
    command *cmd = current;
    stackentry *top, *a;
    double b;
#define NEXT(to)                                                                               \
    do {                                                                                       \
        cmd = (to);                                                                            \
        current = cmd;                                                                         \
        const unsigned type_ = static_cast<unsigned>(cmd->type);                               \
        goto *forms[type_ < NUM_TYPECODES ? inline_kinds[type_] : unsigned{ikROUTINE}];        \
    } while (0)
    // A fused run from here, when there is one.
#define RUN_FUSED()                                                                            \
    do {                                                                                       \
        if (const fused_run *run_ = fused_run_at(cmd, fused_handlers)) {                       \
            command *failed_ = nullptr;                                                        \
            if (command *next_ = run_fused(run_->ops.data(), &failed_))                        \
                NEXT(next_);                                                                   \
            cmd = failed_;                                                                     \
            current = cmd;                                                                     \
            goto routine;                                                                      \
        }                                                                                      \
    } while (0)
    NEXT(cmd);
routine:
    if (cmd == cmdhead)
        return;
    if (signal_arrived)
        raise_signal_error();
    {
        const unsigned type = static_cast<unsigned>(cmd->type);
        if (type - 1 >= 266u) {
            report_not_implemented(cmd->type);
            return;
        }
        const typecode_entry &entry = typecodes[type];
        entry.routine(cmd);
        if (!entry.positions_itself)
            current = current->next;
    }
    if (endreason != erNONE || debugging())
        return;
    NEXT(current);
do_skip:
    NEXT(cmd->next);
do_pushdbl:
    RUN_FUSED();
    push_number(*static_cast<const double *>(cmd->pointer));
    NEXT(cmd->next);
do_pushdblsym:
    RUN_FUSED();
    // A local of the subroutine, found again after a call cleared the cache, needs no
    // routine; the variable command keeps its name's number in `tag`.
    if (!cmd->symbol && !(cmd->symbol = innermost_local(cmd->tag, syNUMBER)))
        goto routine;
    push_number(static_cast<const symbol *>(cmd->symbol)->value);
    NEXT(cmd->next);
do_popdblsym:
    top = stackhead->next;
    if (top->type != stNUMBER ||
        (!cmd->symbol && !(cmd->symbol = innermost_local(cmd->tag, syNUMBER))))
        goto routine;
    static_cast<symbol *>(cmd->symbol)->value = top->value;
    stackhead = top;
    NEXT(cmd->next);
do_decide:
    top = stackhead->next;
    if (top->type != stNUMBER)
        goto routine;
    stackhead = top;
    NEXT(top->value != 0 ? cmd->next->next : cmd->next);
do_pop:
    if (stackhead == stackroot)
        goto routine;
    stackhead = stackhead->next;
    NEXT(cmd->next);
do_pushfree:
    RUN_FUSED();
    // PUSHFREE PUSHDBLSYM i DOARRAY reads a(i), PUSHFREE PUSHDBLSYM i PUSHDBL(SYM) x DOARRAY
    // stores x in a(i): when the element is settled the marker and the index need no
    // entries, and a read leaves the element where the marker would have been.
    if (cmd->next->type == cPUSHDBLSYM && cmd->next->symbol) {
        command *index = cmd->next, *after = index->next;
        const double i = static_cast<const symbol *>(index->symbol)->value;
        if (after->type == cDOARRAY && after->tag == daREAD_NUMBER) {
            if (const double *element = settled_number_element_at(after, i)) {
                push_number(*element);
                NEXT(after->next);
            }
        } else if ((after->type == cPUSHDBL ||
                    (after->type == cPUSHDBLSYM && after->symbol)) &&
                   after->next->type == cDOARRAY && after->next->tag == daSTORE_NUMBER) {
            if (double *element = settled_number_element_at(after->next, i)) {
                *element = after->type == cPUSHDBL
                               ? *static_cast<const double *>(after->pointer)
                               : static_cast<const symbol *>(after->symbol)->value;
                NEXT(after->next->next);
            }
        }
    }
    push()->type = stFREE;
    NEXT(cmd->next);
do_qgoto:
    // A jump closes every loop: a recorded signal and the jump budget of the fuzz driver
    // are the routine's business.
    if (signal_arrived || step_budget)
        goto routine;
    // The run from the target on (for a FOR head: the head, the increment and the test,
    // and on in the body or at the exit GOTO, as the commands would go).
    if (cmd->fused != &fused_none) {
        if (const fused_run *run = fused_run_at(cmd, fused_handlers)) {
            command *failed = nullptr;
            if (command *next = run_fused(run->ops.data(), &failed))
                NEXT(next);
            cmd = failed;
            current = cmd;
            goto routine;
        }
    }
    NEXT(cmd->jump);
do_skiponce:
    if (!cmd->tag) {
        // A later pass of a FOR loop: start, limit and step are on the stack, and SKIPONCE
        // QGOTO leads to LABEL PUSHDBLSYM v FORINCREMENT POPDBLSYM v PUSHDBLSYM v FORCHECK
        // DECIDE, which all run here at once when each of them would take its inline form.
        command *jump = cmd->next;
        if (jump->type != cQGOTO || signal_arrived || step_budget)
            NEXT(jump);
        command *decision = for_pass_tail(jump->jump);
        stackentry *step = stackhead->next;
        stackentry *limit = step->type == stNUMBER ? step->next : nullptr;
        stackentry *start = limit && limit->type == stNUMBER ? limit->next : nullptr;
        if (!decision || !start || start->type != stNUMBER)
            NEXT(jump);
        const double s = step->value, l = limit->value, a0 = start->value;
        stackhead = start;
        NEXT(for_pass(jump->jump, decision, a0, l, s));
    }
    cmd->tag = 0;
    NEXT(cmd->next->next);
do_forincrement:
    top = stackhead->next;
    if (top->type != stNUMBER || top->next->type != stNUMBER)
        goto routine;
    top->value += top->next->value;
    NEXT(cmd->next);
do_forcheck:
    // v (the variable), s (the step), the limit, and a (the start) below them.
    {
        stackentry *v = stackhead->next;
        stackentry *step = v->type == stNUMBER ? v->next : nullptr;
        stackentry *limit = step && step->type == stNUMBER ? step->next : nullptr;
        a = limit && limit->type == stNUMBER ? limit->next : nullptr;
        if (!a || a == stackroot)
            goto routine;
        const double x = v->value, s = step->value, l = limit->value, start = a->value;
        const bool goes_on = (start <= x && x <= l && s >= 0) || (l <= x && x <= start && s <= 0);
        stackhead = limit;
        a->type = stNUMBER;
        a->value = goes_on ? 1 : 0;
    }
    NEXT(cmd->next);
do_add:
    if (!two_numbers_on_top())
        goto routine;
    a = pop_operand(&b);
    a->value += b;
    NEXT(cmd->next);
do_min:
    if (!two_numbers_on_top())
        goto routine;
    a = pop_operand(&b);
    a->value -= b;
    NEXT(cmd->next);
do_mul:
    if (!two_numbers_on_top())
        goto routine;
    a = pop_operand(&b);
    a->value *= b;
    NEXT(cmd->next);
do_div:
    // A divisor too small to divide by has a message of its own.
    if (!two_numbers_on_top() || std::fabs(stackhead->next->value) < DBL_MIN)
        goto routine;
    a = pop_operand(&b);
    a->value /= b;
    NEXT(cmd->next);
#define COMPARE(op)                                                                            \
    do {                                                                                       \
        if (!two_numbers_on_top())                                                             \
            goto routine;                                                                      \
        a = pop_operand(&b);                                                                   \
        const bool holds_ = a->value op b;                                                     \
        /* A DECIDE right after it takes the result off again: branch at once. */              \
        if (cmd->next->type == cDECIDE) {                                                      \
            stackhead = a;                                                                     \
            NEXT(holds_ ? cmd->next->next->next : cmd->next->next);                            \
        }                                                                                      \
        a->value = holds_ ? 1 : 0;                                                             \
        NEXT(cmd->next);                                                                       \
    } while (0)
do_lt:
    COMPARE(<);
do_gt:
    COMPARE(>);
do_le:
    COMPARE(<=);
do_ge:
    COMPARE(>=);
do_eq:
    COMPARE(==);
do_ne:
    COMPARE(!=);
#undef COMPARE
do_doarray:
    // A numeric element read or stored; the marker and the indices go, a read leaves the
    // element in the marker's place.
    {
        stackentry *marker;
        if (cmd->tag == daREAD_NUMBER) {
            const double *element = settled_number_element(cmd, stackhead->next, &marker);
            if (!element)
                goto routine;
            marker->type = stNUMBER;
            marker->value = *element;
            stackhead = marker->prev;
            NEXT(cmd->next);
        }
        top = stackhead->next;
        if (cmd->tag != daSTORE_NUMBER || top->type != stNUMBER)
            goto routine;
        double *element = settled_number_element(cmd, top->next, &marker);
        if (!element)
            goto routine;
        *element = top->value;
        stackhead = marker;
    }
    NEXT(cmd->next);
    // The fixed entry and exit of a subroutine call. Their routines report nothing at this
    // level; each case that could be an error (an argument of the wrong type, a missing one,
    // a RETURN value of the other kind, a return without its address) is the routine's.
do_require:
    if (stackhead->next->type != cmd->args)
        goto routine;
    NEXT(cmd->next);
do_symlist:
    if (cmd->type == cPUSHSYMLIST)
        pushsymlist();
    else
        popsymlist();
    NEXT(cmd->next);
do_clearrefs:
    // A subroutine's exit CLEARREFS POPSYMLIST RETVAL RET_FROM_FUN runs in one step when
    // RETVAL and RET_FROM_FUN would take their inline forms: the value returned is of the
    // subroutine's kind, with the call's address under it.
    if (stackhead->next != stackroot && is_plain_exit(cmd)) {
        stackentry *ret = stackhead->next->next;
        if (ret->type == stRETADDCALL)
            NEXT(leave_call(cmd, ret));
    }
    clearrefs(cmd);
    NEXT(cmd->next);
do_retval:
    if (cmd->args != cmd->tag || stackhead == stackroot || stackhead->next->next == stackroot)
        goto routine;
    swap_top_entries();
    NEXT(cmd->next);
do_qcall:
    // A call is a jump: a recorded signal and the jump budget's last jump are the routine's
    // business.
    if (signal_arrived || step_budget == 1)
        goto routine;
    {
        // A subroutine whose parameters are all numbers enters in one step (enter_call),
        // counting against the budget as the routine would.
        command *entry = cmd->jump->next;
        if (entry->type == cPUSHSYMLIST) {
            call_plan *plan = entry->pointer ? static_cast<call_plan *>(entry->pointer)
                                             : plan_call(entry);
            if (plan != &no_plan) {
                if (command *body = enter_call(cmd, plan)) {
                    if (step_budget)
                        step_budget--;
                    NEXT(body);
                }
            }
        }
    }
    if (step_budget)
        goto routine;
    push_call_return(cmd);
    NEXT(cmd->jump->next);
do_ret_from_fun:
    // RET_FROM_FUN, and RETURN from a GOSUB: the address of its own kind on top.
    if (stackhead == stackroot ||
        stackhead->next->type != (cmd->type == cRET_FROM_FUN ? stRETADDCALL : stRETADD))
        goto routine;
    {
        // The popped entry forgets its command at once, which a push into its slot would
        // do anyway: the next push then takes the fast path.
        stackentry *ret = pop(stANY);
        command *call = static_cast<command *>(ret->pointer);
        ret->pointer = nullptr;
        NEXT(call->next);
    }
do_qgosub:
    // A GOSUB is a jump: a recorded signal and the jump budget are the routine's business.
    if (signal_arrived || step_budget)
        goto routine;
    {
        stackentry *ret = push();
        ret->type = stRETADD;
        ret->pointer = cmd;
    }
    NEXT(cmd->jump);
do_numparam:
    // NUMPARAM takes the parameter commands after it too and leaves `current` at the last
    // one it ran.
    numparam(cmd);
    NEXT(current->next);
#undef RUN_FUSED
#undef NEXT
}

} // namespace

void run_it()
{
    current = cmdroot;
    if (print_docu) {
        print_documentation();
    } else {
        while (current != cmdhead && endreason == erNONE) {
            if (!debugging()) {
                run_untraced();
                if (current != cmdhead && endreason == erNONE && !debugging())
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

namespace {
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

const char *signal_text(int sig) { return signal_message(sig); }

void raise_signal_error()
{
    const int sig = signal_arrived;
    signal_arrived = 0;
    if (program_state == psFINISHED)
        leave_interpreter(1);
    if (const char *message = signal_message(sig))
        error(eFATAL, message);
}
