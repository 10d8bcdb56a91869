// Fused runs of numeric commands: constant and variable pushes, arithmetic, comparisons,
// logical operators with their shortcuts, pure numeric functions, numeric array elements,
// stores into variables and elements, DECIDE, resolved GOTOs and FOR passes, evaluated on a
// small local stack instead of the value stack, command by command. A run follows the true
// way of a DECIDE and every jump; a way that lands on a command the run holds stays in the
// run, so a loop that only computes runs inside one. For the run with the fast paths on
// only; fused.cpp builds the runs, fused_eval.cpp runs them for the inline forms.
//
// A run is built for the command it starts at (a push, a jump's target, or an arithmetic
// operator that a call's return reaches with its operands on the value stack) when the
// executor arrives there a second time, and refers to its commands, never copies what they
// may change: a variable's symbol is read through its command at every pass, so a cache
// emptied by CLEARREFS is seen. Everything a run does is what its commands would do, in the
// same order. Where one of them could fail or take a path the run does not know (a name not
// resolved yet, an element out of range, a division by almost zero, a GOTO not resolved
// yet) the values computed so far go to the value stack, exactly as the commands before
// would have left them, and that command runs through its routine.
//
// The runs are code for an accumulator machine: the top of the simulated stack is kept in a
// local double, the entries below it in a small array whose slots are known when the run is
// built, and a push followed by the operation that takes it becomes one operation with the
// pushed constant or variable as its right operand. Every operation knows the stack its
// first command finds (how many entries, which of them markers): that is what goes to the
// value stack when the command must run alone. An operation with a folded operand stands
// for two commands, the push and the one taking it; it fails either at the push (the
// variable is not resolved yet) or at the second command, with the operand pushed.
#pragma once

#include <vector>

#include "interpreter/arrays.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"
#include "interpreter/symbols.h"

// Deepest simulated stack of a run (markers are bits of an unsigned).
constexpr unsigned FUSED_MAX_DEPTH = 31;

// The binary operations, each in seven forms: the left operand in the array (S); the right
// operand a constant (K) or a variable (V) folded in, the left in the accumulator; or both
// folded in, a variable loaded (L) or pushed (P) as the left operand and a constant or a
// variable as the right one (LK, LV, PK, PV).
// clang-format off
#define FUSED_BINARY_OPS(X)                                                                        \
    X(ADD) X(SUB) X(MUL) X(DIV) X(POW) X(MOD) X(MIN) X(MAX) X(AND) X(OR) X(LT) X(GT) X(LE)        \
    X(GE) X(EQ) X(NE)
// clang-format on
// The comparisons that branch at once when a DECIDE takes their result, in the forms S, K,
// V, LK and LV, and with an element of a one-dimensional array read at a variable's index
// as the left operand, the right one a constant or a variable (EK, EV).
#define FUSED_BRANCH_OPS(X) X(LT) X(GT) X(LE) X(GE) X(EQ) X(NE)
// Operations on the accumulator alone: the operators, and the pure functions of one
// argument (pfINT … in operations.h).
#define FUSED_UNARY_OPS(X) X(NEG) X(NOT)
#define FUSED_PURE_OPS(X) X(INT) X(FRAC) X(ABS) X(SIG) X(SQR) X(SQRT)
// The rest: loads and pushes of a constant or variable, the length of a string variable
// (LEN: PUSHSTRSYM and `len` as one load), the comparison of `mid$(v$, p, n)` with a
// constant (MID_CMP: the six commands as one load of 1 or 0), a spill of the accumulator under a
// marker (after a variable's load: LOADV_SPILL), element reads (ELEMENT1_ADD_LK …: at an
// index that a sum or difference of a variable and a constant or variable computes) and
// stores, stores into variables (STORE_K, STORE_V: of a constant or a variable;
// STORE_ADD_LK …: of a sum, difference or product of a variable and a constant or
// variable; each from an empty stack), a product added to or taken from the accumulator
// (MADD_PK …: a product of a pushed variable and a constant or variable), the shortcuts of
// AND and OR, DECIDE, the end of a run, the ends at a planned call (its arguments taken
// from the run, see enter_call) and at a subroutine's exit (the value returned in the
// accumulator, or 0 from a numeric subroutine's end), the start of a run at an arithmetic
// operator whose two operands come from the value stack (TAKE_TWO: after a call returned
// the right one), and the pass of a FOR loop: with the head on the stack (FOR_PASS), with
// a constant start and step and a constant or variable limit folded in (FOR_FOLDED_K,
// FOR_FOLDED_V), or with a computed start and the limit and the step, each a constant or
// a variable, folded in (FOR_TAIL_KK … FOR_TAIL_VV).
// clang-format off
#define FUSED_OTHER_OPS(X)                                                                         \
    X(TAKE_TWO) X(LOADK) X(LOADV) X(LEN) X(MID_CMP) X(PUSHK) X(PUSHV) X(SPILL) X(LOADV_SPILL)    \
    X(ELEMENT)                                                                                     \
    X(ELEMENT1) X(ELEMENT1V) X(ELEMENT1_ADD_LK) X(ELEMENT1_ADD_LV) X(ELEMENT1_SUB_LK)             \
    X(ELEMENT1_SUB_LV) X(STORE) X(STORE_K) X(STORE_V) X(STORE_ADD_LK) X(STORE_ADD_LV)             \
    X(STORE_SUB_LK) X(STORE_SUB_LV) X(STORE_MUL_LK) X(STORE_MUL_LV)                               \
    X(STORE_ELEMENT) X(STORE_ELEMENT1) X(STORE_ELEMENT1K) X(STORE_ELEMENT1V)                       \
    X(STORE_ELEMENT1_VK) X(STORE_ELEMENT1_VV) X(MADD_PK) X(MADD_PV) X(MSUB_PK) X(MSUB_PV)          \
    X(SHORT_AND) X(SHORT_OR) X(DECIDE) X(JUMP) X(END) X(CALL) X(RETURN) X(FOR_PASS)                \
    X(FOR_FOLDED_K) X(FOR_FOLDED_V) X(FOR_TAIL_KK) X(FOR_TAIL_KV) X(FOR_TAIL_VK) X(FOR_TAIL_VV)
// clang-format on

enum fused_kind : unsigned char {
#define FUSED_FORMS(name)                                                                          \
    op##name##_S, op##name##_K, op##name##_V, op##name##_LK, op##name##_LV, op##name##_PK,         \
        op##name##_PV,
    FUSED_BINARY_OPS(FUSED_FORMS)
#undef FUSED_FORMS
#define FUSED_FORMS(name)                                                                          \
    opBR_##name##_S, opBR_##name##_K, opBR_##name##_V, opBR_##name##_LK, opBR_##name##_LV,         \
        opBR_##name##_EK, opBR_##name##_EV,
        FUSED_BRANCH_OPS(FUSED_FORMS)
#undef FUSED_FORMS
#define FUSED_KIND(name) op##name,
            FUSED_UNARY_OPS(FUSED_KIND) FUSED_PURE_OPS(FUSED_KIND) FUSED_OTHER_OPS(FUSED_KIND)
#undef FUSED_KIND
                NUM_FUSED_KINDS
};

// The forms of a binary operation and of a branch, as offsets from its S form: a branch
// has the first five forms of an operation, and the forms EK and EV in place of PK and PV.
enum fused_form : unsigned char { fmS, fmK, fmV, fmLK, fmLV, fmPK, fmPV, fmEK = 5, fmEV };
constexpr int FUSED_BINARY_FORMS = 7, FUSED_BRANCH_FORMS = 7;

struct fused_op;

// A FOR pass whose loop is a tight one: the body one operation that stores an element
// (FILL) or branches on one (SCAN), going straight back to the head, which reads nothing
// that the body changes. Its later passes then run as one loop inside the pass (see
// run_fused), counting their GOTOs against the fuzz driver's jump budget.
enum fused_loop : unsigned char { lpNONE, lpFILL, lpSCAN };

// Where a transfer (a branch, a jump, a FOR pass) goes: on in the same run, or out of it.
struct fused_exit {
    const fused_op *to; // the operation inside the run, or null: leave the run for `land`
    command *cmd;       // the command that comes next, as the commands go
    command *land;      // the first one of them that does something (passive ones skipped,
                        // GOTOs followed)
    // The GOTOs the way to `land` passes: a recorded signal, or a jump budget of the fuzz
    // driver that one of them would end, leaves the run for `cmd` instead, whose own forms
    // deal with them; otherwise each counts against the budget as its routine would.
    unsigned char jumps;
    bool direct; // on to `to` without a check
};

struct fused_op {
    const void *handler; // the executor's code for `kind`
    // The operation's first command: a folded operand's push, else its own command.
    command *cmd;
    // The end's: the command after the run; a FOR pass's: the loop variable's first
    // PUSHDBLSYM in the increment, then its POPDBLSYM and second PUSHDBLSYM in `more`; an
    // element read's with a computed index and a branch on an element's: the DOARRAY; a
    // store's of a computed value: the POPDBLSYM.
    command *aux;
    command *more[2];
    // A FOR pass with its head folded in: a constant start and step (in `constant`), a
    // constant limit or a variable's, and the loop's SKIPONCE; with only the head's tail
    // folded in (the start computed before it), the step may be a variable's too.
    double start, limit;
    // A MID_CMP's `skip`: its comparison (`more`: the pushes of the position and the count,
    // `aux`: the constant's PUSHSTR, `constant`: the constant's length).
    command *limit_var, *step_var, *skip;
    // A taken shortcut goes on here (after its AND or OR); a tight loop's pass: the
    // operation its head starts with.
    const fused_op *target;
    // A CALL's subroutine: its `aux` (a QCALL) has the marker and the arguments on top.
    call_plan *plan;
    double constant;
    // A transfer's ways: out[1] when the decided value is true, the loop goes on or the
    // jump is taken, out[0] otherwise.
    fused_exit out[2];
    unsigned markers;    // entries that are markers (bit i: entry i), before cmd
    unsigned char depth; // entries before cmd
    unsigned char slot;  // the array slot of the left operand, or of the entry to reload
    unsigned char count; // indices of an element
    bool reload;         // after a store: the new top comes back from `slot`
    fused_kind kind;
    fused_loop loop;       // a FOR pass's: whether its loop is a tight one
    unsigned count_target; // while building: the index of `target`
};

struct fused_run {
    std::vector<fused_op> ops;
    // A command the run stopped at (or leaves for) that is decided on its first run (a
    // GOTO, FUNCTION_OR_ARRAY): the run is built again once it has changed its type.
    command *watch = nullptr;
    int watch_type = 0;
    bool built = true; // false for the two stand-ins below
};

// Stand for "no run starts here" and "reached once, no run yet" in a command's cache
// (`command::fused`): runs are built where the executor arrives a second time, so code that
// runs once costs no building.
extern fused_run fused_none, fused_cold;

// Builds the run starting at `start` (`handlers` are the executor's addresses of the
// operations, by kind); &fused_none when no useful run starts there.
const fused_run *build_fused_run(command *start, const void *const *handlers);

// The run starting at `start` (for a QGOTO: at its target), built on the second arrival;
// null when there is none (yet).
inline const fused_run *fused_run_at(command *start, const void *const *handlers)
{
    auto *run = static_cast<const fused_run *>(start->fused);
    if (run == &fused_none)
        return nullptr;
    if (!run) {
        start->fused = &fused_cold;
        return nullptr;
    }
    if (run == &fused_cold || (run->watch && run->watch->type != run->watch_type)) {
        run = build_fused_run(start, handlers);
        start->fused = const_cast<fused_run *>(run);
        return run == &fused_none ? nullptr : run;
    }
    return run;
}

// The arithmetic operators a run may start at, taking both operands from the value stack.
inline bool takes_two_numbers(int type)
{
    return type == cDBLADD || type == cDBLMIN || type == cDBLMUL || type == cDBLDIV;
}

// Releases every run (with the command list).
void free_fused_runs();

// The evaluator (fused_eval.cpp). Runs a run from `op` on; returns the command to go on
// with, or null with *failed set to the command that must run through its routine.
command *run_fused(const fused_op *op, command **failed);
// The evaluator's addresses of the operations, by kind, for build_fused_run.
const void *const *fused_handler_table();

// What the evaluator shares with the builder's rules.

// Whether `clear` starts a subroutine's exit CLEARREFS POPSYMLIST RETVAL RET_FROM_FUN whose
// RETVAL takes its inline form when the stack allows: the value is of the subroutine's kind.
inline bool is_plain_exit(const command *clear)
{
    if (!clear->pointer || clear->next->type != cPOPSYMLIST)
        return false;
    const command *value = clear->next->next;
    return value->type == cRETVAL && value->args == value->tag &&
           value->next->type == cRET_FROM_FUN;
}

// Whether `clear` starts the exit CLEARREFS POPSYMLIST RETVAL RET_FROM_FUN at the end of a
// numeric subroutine that returns no value: RETVAL gives 0.
inline bool is_bare_number_exit(const command *clear)
{
    if (!clear->pointer || clear->next->type != cPOPSYMLIST)
        return false;
    const command *value = clear->next->next;
    return value->type == cRETVAL && value->args == 0 && value->tag == 1 &&
           value->next->type == cRET_FROM_FUN;
}

// The variable of a PUSHDBLSYM or POPDBLSYM, as the executor's own forms find it.
[[gnu::always_inline]] inline symbol *fused_variable(command *cmd)
{
    return fast_variable(cmd, syNUMBER);
}

// What the commands before an operation leave on the value stack: `depth` entries, the top
// one `top`, the others from `stack`, markers where `markers` says.
inline void fused_spill(const double *stack, double top, unsigned depth, unsigned markers)
{
    for (unsigned i = 0; i < depth; i++) {
        if (markers & (1u << i))
            push()->type = stFREE;
        else
            push_number(i + 1 == depth ? top : stack[i]);
    }
}
