// The evaluator of fused runs (see fused.h): an accumulator machine over the operations the
// builder recorded, one handler per kind. Every handler computes through the operation the
// command's routine uses (operations.h, arrays.h, flow.h, the planned calls of symbols.h);
// whatever the run cannot take goes back to the value stack for the routine.
#include <initializer_list>

#include "interpreter/arrays.h"
#include "interpreter/executor.h"
#include "interpreter/fused.h"
#include "interpreter/operations.h"
#include "interpreter/stack.h"
#include "interpreter/subroutines.h"
#include "interpreter/symbols.h"

namespace
{

const void *const *published_handlers;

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

// A GOTO that an operation passes without a way of its own (the one from a FOR head's
// SKIPONCE to the loop's increment, a taken shortcut's) is held by a recorded signal or by
// the jump budget's last jump: the operation's command then runs itself, and the GOTO's own
// forms deal with them. Otherwise the GOTO counts against the budget as its routine would:
// the operation asks once it is sure to pass the GOTO.
[[gnu::always_inline]] inline bool jump_held(bool budgeted)
{
    // One test on the way of a loop, where neither is the case.
    if (__builtin_expect(!(signal_arrived | budgeted), 1))
        return false;
    if (signal_arrived || step_budget <= 1)
        return true;
    step_budget--;
    return false;
}

// The increment of a later pass of a FOR loop (FOR_PASS, FOR_FOLDED, FOR_TAIL) from its
// SKIPONCE `skip`, through the variable commands of LABEL PUSHDBLSYM v FORINCREMENT
// POPDBLSYM v PUSHDBLSYM v FORCHECK DECIDE (`aux` and `more`): the variable gets v + step,
// and *v is what FORCHECK's test (for_goes_on) then reads, as those commands would. False,
// changing nothing, at the first pass (SKIPONCE's tag), while a variable command is not
// resolved, and when the GOTO to the increment is held (see jump_held).
[[gnu::always_inline]] inline bool for_increment(const fused_op *op, const command *skip,
                                                 double step, bool budgeted, double *v)
{
    const symbol *from = fused_variable(op->aux), *again = fused_variable(op->more[1]);
    symbol *to = fused_variable(op->more[0]);
    if (skip->tag || !from || !to || !again || jump_held(budgeted))
        return false;
    to->value = from->value + step;
    *v = again->value;
    return true;
}

// A folded operand of a FOR pass: the constant, or the variable's value when there is a
// variable command; false while it is not resolved.
[[gnu::always_inline]] inline bool folded_value(command *variable, double constant, double *value)
{
    if (!variable) {
        *value = constant;
        return true;
    }
    const symbol *sym = fused_variable(variable);
    if (!sym)
        return false;
    *value = sym->value;
    return true;
}

// The indices of an element read or store (index[i] the i-th from the last source index
// on): the top `first` of them is the accumulator, the others lie in the array from
// `below` down.
[[gnu::always_inline]] inline void fused_indices(const fused_op *op, const double *stack,
                                                 double first, unsigned below, double *index)
{
    index[0] = first;
    for (unsigned i = 1; i < op->count; i++)
        index[i] = stack[below - i];
}

// The planned call of CALL (see enter_call), entered from the run: the entries below the
// marker go to the value stack, the arguments (the last one in `acc`) into the new records.
// Null, doing nothing, when the QCALL must run itself: a recorded signal, or the jump
// budget's last jump; other calls count against the budget as the QCALL would.
[[gnu::always_inline]] inline command *fused_call(const fused_op *op, const double *stack,
                                                  double acc, bool budgeted)
{
    if (signal_arrived || (budgeted && step_budget <= 1))
        return nullptr;
    if (budgeted)
        step_budget--;
    call_plan *plan = op->plan;
    const unsigned params = static_cast<unsigned>(plan->params), below = op->depth - params - 1;
    current = op->aux->prev;
    if (below)
        fused_spill(stack, stack[below - 1], below, op->markers);
    symbol *block = take_record_block(plan);
    const unsigned first = static_cast<unsigned>(plan->first);
    for (unsigned i = 1; i <= params; i++)
        block[i - first].value = i == params ? acc : stack[below + i];
    return open_activation(op->aux, plan, block);
}

// The exit of RETURN (is_plain_exit) with the value returned in `acc`, or the end of a
// numeric subroutine without a value (is_bare_number_exit, nothing on the run's stack):
// when the call's address is under it, the run returns from the call itself and gives the
// command after the call; else the entries go to the value stack and null means the exit
// runs itself.
[[gnu::always_inline]] inline command *fused_return(const fused_op *op, const double *stack,
                                                    double acc)
{
    if (op->depth == 0) {
        // A numeric subroutine's end without a value: 0.
        if (stackhead->next->type != stRETADDCALL)
            return nullptr;
        current = op->aux;
        return return_number(op->aux, stackhead->next, 0);
    }
    if (op->depth == 1 && stackhead->next->type == stRETADDCALL) {
        // The value alone, not pushed at all.
        current = op->aux;
        return return_number(op->aux, stackhead->next, acc);
    }
    current = op->aux->prev;
    fused_spill(stack, acc, op->depth, op->markers);
    stackentry *ret = stackhead->next->next;
    if (ret->type != stRETADDCALL)
        return nullptr;
    current = op->aux;
    return leave_call(op->aux, ret);
}

// The first operation of the run at `next` after a call or a return, where the executor
// would start one (at a push), or at an arithmetic operator taking the value returned;
// else null.
[[gnu::always_inline]] inline const fused_op *next_run_at(command *next,
                                                          const void *const *handlers)
{
    // A run built there already is what the commands do from there on, however the
    // executor arrived.
    const auto *run = static_cast<const fused_run *>(next->fused);
    if (run && run->built && (!run->watch || run->watch->type == run->watch_type))
        return run->ops.data();
    if (next->type != cPUSHDBLSYM && next->type != cPUSHDBL && next->type != cPUSHFREE &&
        !takes_two_numbers(next->type))
        return nullptr;
    run = fused_run_at(next, handlers);
    return run ? run->ops.data() : nullptr;
}

} // namespace

// The handlers' common steps. Each handler ends in the dispatch of the next operation, or
// leaves the run with the command to go on with.
#define NEXT_OP()                                                                                  \
    do {                                                                                           \
        op++;                                                                                      \
        goto * op->handler;                                                                        \
    } while (0)
// The folded operand of `op`: its constant, or its variable's value (failing at the push
// while the variable is not resolved).
#define OPERAND_K() (operand = op->constant)
#define OPERAND_V()                                                                                \
    do {                                                                                           \
        if (!(sym = fused_variable(op->cmd)))                                                      \
            goto fused_fail;                                                                       \
        operand = sym->value;                                                                      \
    } while (0)
// Both operands folded in: the left one a variable, the right one a constant or a variable
// (failing at its push with the left one pushed).
#define OPERANDS_LK()                                                                              \
    do {                                                                                           \
        if (!(sym = fused_variable(op->cmd)))                                                      \
            goto fused_fail;                                                                       \
        left = sym->value;                                                                         \
        operand = op->constant;                                                                    \
    } while (0)
#define OPERANDS_LV()                                                                              \
    do {                                                                                           \
        if (!(sym = fused_variable(op->cmd)))                                                      \
            goto fused_fail;                                                                       \
        left = sym->value;                                                                         \
        if (!(sym = fused_variable(op->cmd->next)))                                                \
            goto fused_fail_left;                                                                  \
        operand = sym->value;                                                                      \
    } while (0)
// A transfer: on inside the run, or out of it. A way that passes GOTOs leaves the run for
// its first command when a signal is recorded, or when one of them would end the fuzz
// driver's jump budget (that GOTO's routine then ends the run); a way that stays counts
// them against the budget as their routines would.
#define TAKE(exit)                                                                                 \
    do {                                                                                           \
        const fused_exit &exit_ = (exit);                                                          \
        if (exit_.direct) {                                                                        \
            op = exit_.to;                                                                         \
            goto * op->handler;                                                                    \
        }                                                                                          \
        bool held_ = false;                                                                        \
        if (exit_.jumps && (signal_arrived || budgeted)) {                                         \
            if (signal_arrived || step_budget <= exit_.jumps)                                      \
                held_ = true;                                                                      \
            else                                                                                   \
                step_budget -= exit_.jumps;                                                        \
        }                                                                                          \
        if (exit_.to && !held_) {                                                                  \
            op = exit_.to;                                                                         \
            goto * op->handler;                                                                    \
        }                                                                                          \
        return held_ ? exit_.cmd : exit_.land;                                                     \
    } while (0)
// A decided value: the way for true or the way for false.
#define DECIDED(holds)                                                                             \
    do {                                                                                           \
        if (holds)                                                                                 \
            TAKE(op->out[1]);                                                                      \
        TAKE(op->out[0]);                                                                          \
    } while (0)
// A computed value into the accumulator, unless `bad` sends the command to its routine.
#define COMPUTE(result, bad, fail)                                                                 \
    do {                                                                                           \
        if (bad)                                                                                   \
            goto fail;                                                                             \
        acc = (result);                                                                            \
        NEXT_OP();                                                                                 \
    } while (0)
// The seven forms of a binary operation. S: the left operand in the array, the right one
// in the accumulator. K and V: the left in the accumulator, the right folded in; a failing
// check then hands the operation's command the pushed operand. LK and LV: both folded in.
// PK and PV: the same, with the accumulator going to the array first, under the pushed left
// operand.
#define BINARY(name, result, bad)                                                                  \
    f_##name##_S:                                                                                  \
    {                                                                                              \
        const double x = fstack[op->slot], y = acc;                                                \
        COMPUTE(result, bad, fused_fail);                                                          \
    }                                                                                              \
    f_##name##_K:                                                                                  \
    {                                                                                              \
        const double x = acc, y = OPERAND_K();                                                     \
        COMPUTE(result, bad, fused_fail_pushed);                                                   \
    }                                                                                              \
    f_##name##_V:                                                                                  \
    {                                                                                              \
        OPERAND_V();                                                                               \
        const double x = acc, y = operand;                                                         \
        COMPUTE(result, bad, fused_fail_pushed);                                                   \
    }                                                                                              \
    f_##name##_LK:                                                                                 \
    {                                                                                              \
        OPERANDS_LK();                                                                             \
        const double x = left, y = operand;                                                        \
        COMPUTE(result, bad, fused_fail_both);                                                     \
    }                                                                                              \
    f_##name##_LV:                                                                                 \
    {                                                                                              \
        OPERANDS_LV();                                                                             \
        const double x = left, y = operand;                                                        \
        COMPUTE(result, bad, fused_fail_both);                                                     \
    }                                                                                              \
    f_##name##_PK:                                                                                 \
    {                                                                                              \
        OPERANDS_LK();                                                                             \
        const double x = left, y = operand;                                                        \
        if (bad)                                                                                   \
            goto fused_fail_both;                                                                  \
        fstack[op->slot] = acc;                                                                    \
        COMPUTE(result, false, fused_fail_both);                                                   \
    }                                                                                              \
    f_##name##_PV:                                                                                 \
    {                                                                                              \
        OPERANDS_LV();                                                                             \
        const double x = left, y = operand;                                                        \
        if (bad)                                                                                   \
            goto fused_fail_both;                                                                  \
        fstack[op->slot] = acc;                                                                    \
        COMPUTE(result, false, fused_fail_both);                                                   \
    }
// A comparison whose result a DECIDE takes at once, in the forms S, K, V, LK and LV.
#define BRANCH(name)                                                                               \
    f_BR_##name##_S:                                                                               \
    {                                                                                              \
        const double x = fstack[op->slot], y = acc;                                                \
        DECIDED(holds(c##name, x, y));                                                             \
    }                                                                                              \
    f_BR_##name##_K:                                                                               \
    {                                                                                              \
        const double x = acc, y = OPERAND_K();                                                     \
        DECIDED(holds(c##name, x, y));                                                             \
    }                                                                                              \
    f_BR_##name##_V:                                                                               \
    {                                                                                              \
        OPERAND_V();                                                                               \
        const double x = acc, y = operand;                                                         \
        DECIDED(holds(c##name, x, y));                                                             \
    }                                                                                              \
    f_BR_##name##_LK:                                                                              \
    {                                                                                              \
        OPERANDS_LK();                                                                             \
        const double x = left, y = operand;                                                        \
        DECIDED(holds(c##name, x, y));                                                             \
    }                                                                                              \
    f_BR_##name##_LV:                                                                              \
    {                                                                                              \
        OPERANDS_LV();                                                                             \
        const double x = left, y = operand;                                                        \
        DECIDED(holds(c##name, x, y));                                                             \
    }
// A pure function of the accumulator.
#define PURE(name)                                                                                 \
    f_##name : acc = pure_value(pf##name, acc);                                                    \
    NEXT_OP();
// An element stored: the rest of the stack is as the DOARRAY leaves it.
#define STORE_INTO(element, value, fail)                                                           \
    do {                                                                                           \
        double *element_ = (element);                                                              \
        if (!element_)                                                                             \
            goto fail;                                                                             \
        *element_ = (value);                                                                       \
        if (op->reload)                                                                            \
            acc = fstack[op->slot];                                                                \
        NEXT_OP();                                                                                 \
    } while (0)
// A command the run cannot take runs through its routine, after the entries before it and
// the operands folded in that were pushed before it went to the value stack.
#define HAND_OVER(resume, ...)                                                                     \
    do {                                                                                           \
        *failed = hand_over(op, fstack, acc, {__VA_ARGS__}, (resume));                             \
        return nullptr;                                                                            \
    } while (0)

// The handlers' addresses, in the order of the kinds (fused.h).
#define FUSED_FORMS(name)                                                                          \
    &&f_##name##_S, &&f_##name##_K, &&f_##name##_V, &&f_##name##_LK, &&f_##name##_LV,              \
        &&f_##name##_PK, &&f_##name##_PV,
#define FUSED_BRANCH_FORMS(name)                                                                   \
    &&f_BR_##name##_S, &&f_BR_##name##_K, &&f_BR_##name##_V, &&f_BR_##name##_LK, &&f_BR_##name##_LV,
#define FUSED_KIND(name) &&f_##name,
#define FUSED_HANDLER_ADDRESSES                                                                    \
    FUSED_BINARY_OPS(FUSED_FORMS)                                                                  \
    FUSED_BRANCH_OPS(FUSED_BRANCH_FORMS)                                                           \
    FUSED_UNARY_OPS(FUSED_KIND) FUSED_PURE_OPS(FUSED_KIND) FUSED_OTHER_OPS(FUSED_KIND)
// An element read into the accumulator, or `fail` when it is not settled.
#define LOAD_FROM(element, fail)                                                                   \
    do {                                                                                           \
        if (const double *element_ = (element)) {                                                  \
            acc = *element_;                                                                       \
            NEXT_OP();                                                                             \
        }                                                                                          \
        goto fail;                                                                                 \
    } while (0)

// Runs a fused run from `op` on, in a function of its own: nothing here calls out on the
// way of a run, so the accumulator and the operation stay in registers. Returns the command
// to go on with, or null with *failed set to the command that must run through its
// routine. Without an operation, returns nothing and publishes the handlers' addresses.
[[gnu::noinline]] command *run_fused(const fused_op *op, command **failed)
{
    // The handlers, in the order of the kinds (fused.h).
    static const void *const handlers[] = {FUSED_HANDLER_ADDRESSES};
    static_assert(sizeof handlers / sizeof handlers[0] == NUM_FUSED_KINDS);
    if (!op) {
        published_handlers = handlers;
        return nullptr;
    }
    // The fuzz driver's jump budget is set before the run and stays set.
    const bool budgeted = step_budget != 0;
    // The accumulator (the top of the run's stack), the array below it, and the operands
    // folded in.
    double acc = 0, left = 0, operand = 0, index[MAX_DIMENSIONS];
    double fstack[FUSED_MAX_DEPTH];
    const symbol *sym;
    command *next; // where a call or a return goes on
    goto * op->handler;
f_TAKE_TWO : {
    // Two numbers on top of the value stack; anything else is the operator's business.
    stackentry *top = stackhead->next;
    if (top->type != stNUMBER || top->next->type != stNUMBER)
        goto fused_fail;
    acc = top->value;
    fstack[0] = top->next->value;
    stackhead = top->next;
    NEXT_OP();
}
f_LOADK:
    acc = op->constant;
    NEXT_OP();
f_LOADV:
    OPERAND_V();
    acc = operand;
    NEXT_OP();
f_PUSHK:
    fstack[op->slot] = acc;
    acc = op->constant;
    NEXT_OP();
f_PUSHV:
    OPERAND_V();
    fstack[op->slot] = acc;
    acc = operand;
    NEXT_OP();
f_SPILL:
    fstack[op->slot] = acc;
    NEXT_OP();
    BINARY(ADD, arithmetic(cDBLADD, x, y), false)
    BINARY(SUB, arithmetic(cDBLMIN, x, y), false)
    BINARY(MUL, arithmetic(cDBLMUL, x, y), false)
    BINARY(DIV, arithmetic(cDBLDIV, x, y), divisor_too_small(y))
    BINARY(POW, arithmetic(cDBLPOW, x, y), !power_is_real(x, y))
    BINARY(MOD, pure_value(pfMOD, x, y), false)
    BINARY(MIN, pure_value(pfMIN, x, y), false)
    BINARY(MAX, pure_value(pfMAX, x, y), false)
    BINARY(AND, truth(x) && truth(y) ? 1 : 0, false)
    BINARY(OR, truth(x) || truth(y) ? 1 : 0, false)
    BINARY(LT, holds(cLT, x, y) ? 1 : 0, false)
    BINARY(GT, holds(cGT, x, y) ? 1 : 0, false)
    BINARY(LE, holds(cLE, x, y) ? 1 : 0, false)
    BINARY(GE, holds(cGE, x, y) ? 1 : 0, false)
    BINARY(EQ, holds(cEQ, x, y) ? 1 : 0, false)
    BINARY(NE, holds(cNE, x, y) ? 1 : 0, false)
    FUSED_BRANCH_OPS(BRANCH)
f_NEG:
    acc = -acc;
    NEXT_OP();
f_NOT:
    acc = truth(acc) ? 0 : 1;
    NEXT_OP();
    FUSED_PURE_OPS(PURE)
f_ELEMENT:
    // The last source index is on top, in the accumulator.
    fused_indices(op, fstack, acc, op->depth - 1u, index);
    LOAD_FROM(settled_number_element_of(op->cmd, index, op->count), fused_fail);
f_ELEMENT1:
    LOAD_FROM(settled_number_element_at(op->cmd, acc), fused_fail);
f_ELEMENT1V:
    // The index variable's push folded in: the marker is on top before it.
    OPERAND_V();
    LOAD_FROM(settled_number_element_at(op->cmd->next, operand), fused_fail_pushed);
f_STORE : {
    symbol *target = fused_variable(op->cmd);
    STORE_INTO(target ? &target->value : nullptr, acc, fused_fail);
}
f_STORE_ELEMENT:
    // The value in the accumulator, the indices below it.
    fused_indices(op, fstack, fstack[op->depth - 2u], op->depth - 2u, index);
    STORE_INTO(settled_number_element_of(op->cmd, index, op->count), acc, fused_fail);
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
    goto shortcut_taken;
f_SHORT_OR:
    if (acc == 0)
        NEXT_OP();
shortcut_taken:
    // Decided: AND or OR combines the left operand with its copy, behind the GOTO, which
    // its own routine must have resolved before.
    if (op->cmd->next->type != cQGOTO || jump_held(budgeted))
        goto fused_fail;
    acc = truth(acc) ? 1 : 0;
    op = op->target;
    goto * op->handler;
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
f_CALL:
    if (!(next = fused_call(op, fstack, acc, budgeted)))
        goto f_END;
    goto fused_go_on;
f_RETURN:
    if (!(next = fused_return(op, fstack, acc)))
        return op->aux;
fused_go_on:
    // The run starting at `next`, where the executor would start one, goes on here.
    if (const fused_op *first = next_run_at(next, handlers)) {
        current = next;
        op = first;
        acc = left = operand = 0;
        goto * op->handler;
    }
    return next;
f_FOR_PASS : {
    // At the jump back to a loop's head: start and limit in the array, the step in the
    // accumulator; `cmd` is the SKIPONCE.
    double v;
    if (!for_increment(op, op->cmd, acc, budgeted, &v))
        goto fused_fail;
    DECIDED(for_goes_on(v, fstack[0], fstack[1], acc));
}
f_FOR_FOLDED : {
    // The head folded in: `cmd` is the start's PUSHDBL, `skip` the SKIPONCE.
    if (!folded_value(op->limit_var, op->limit, &operand))
        HAND_OVER(op->limit_var, op->start); // the start was pushed
    double v;
    if (!for_increment(op, op->skip, op->constant, budgeted, &v))
        goto fused_fail_head;
    DECIDED(for_goes_on(v, op->start, operand, op->constant));
}
f_FOR_TAIL : {
    // The start computed before (in the accumulator), the limit and step folded in: `cmd`
    // is the limit's push, the step's follows, then the SKIPONCE.
    if (!folded_value(op->limit_var, op->limit, &left))
        goto fused_fail;
    if (!folded_value(op->step_var, op->constant, &operand))
        goto fused_fail_left;
    double v;
    if (!for_increment(op, op->skip, operand, budgeted, &v))
        goto fused_fail_both;
    DECIDED(for_goes_on(v, acc, left, operand));
}
fused_fail_head:
    // The FOR head was pushed; its SKIPONCE runs through its routine.
    HAND_OVER(op->skip, op->start, operand, op->constant);
fused_fail_left:
    // The left operand was pushed; the right one's push runs through its routine.
    HAND_OVER(op->cmd->next, left);
fused_fail_both:
    // Both operands were pushed; the operation runs through its routine.
    HAND_OVER(op->cmd->next->next, left, operand);
fused_fail_pushed:
    // The folded operand was pushed; the command taking it runs through its routine.
    HAND_OVER(op->cmd->next, operand);
fused_fail:
    HAND_OVER(op->cmd);
}

const void *const *fused_handler_table()
{
    if (!published_handlers)
        run_fused(nullptr, nullptr);
    return published_handlers;
}
