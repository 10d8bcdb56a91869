// The evaluator of fused runs (see fused.h): an accumulator machine over the operations the
// builder recorded, one handler per kind. Every handler computes through the operation the
// command's routine uses (operations.h, arrays.h, flow.h, the planned calls of symbols.h);
// whatever the run cannot take goes back to the value stack for the routine.
#include <initializer_list>

#include "builtins/strings.h"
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

// The variable commands of a FOR pass's increment resolved as their forms resolve them;
// false when one of them is not resolved yet.
[[gnu::cold, gnu::noinline]] bool resolve_pass(const fused_op *op)
{
    const symbol *from = fused_variable(op->aux), *again = fused_variable(op->more[1]);
    const symbol *to = fused_variable(op->more[0]);
    return from && to && again;
}

// Leaves a run at the command after an element read at `resume`: the entries before `op`
// go to the value stack with the element in the place of the marker on top.
[[gnu::cold]] command *hand_over_element(const fused_op *op, const double *stack, double element,
                                         command *resume)
{
    current = op->cmd;
    fused_spill(stack, element, op->depth, op->markers & ~(1u << (op->depth - 1u)));
    return resume;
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
    const auto *from = static_cast<const symbol *>(op->aux->symbol);
    auto *to = static_cast<symbol *>(op->more[0]->symbol);
    const auto *again = static_cast<const symbol *>(op->more[1]->symbol);
    // Once the loop has run a pass, its variable commands are resolved.
    if (__builtin_expect(!from || !to || !again, 0)) {
        if (!resolve_pass(op))
            return false;
        from = static_cast<const symbol *>(op->aux->symbol);
        to = static_cast<symbol *>(op->more[0]->symbol);
        again = static_cast<const symbol *>(op->more[1]->symbol);
    }
    if (skip->tag || jump_held(budgeted))
        return false;
    to->value = from->value + step;
    *v = again->value;
    return true;
}

// A tight loop (fused_loop): the pass that found it, with what its later passes read. The
// body changes an element at most, so the start a head computes stays what it was unless
// it reads the loop variable; the limit, the step and every variable of the body are read
// again on every pass.
struct tight_pass {
    const symbol *from, *again; // the increment's PUSHDBLSYM commands' variables
    symbol *to;                 // its POPDBLSYM's
    const double *limit, *step;
    double start;
    // The GOTOs of a pass from the body back to the head and on to the increment, counted
    // against the fuzz driver's jump budget when it is set.
    long long jumps;
    bool budgeted;
};

// How a tight loop ends: the FOR pass decides to stop, the body's element is not settled
// (its operation then fails as it would), a signal is recorded after a pass's body, the
// branch takes the way into the loop's body, or the jump budget would end in the pass's
// GOTOs (which then run as usual, and count themselves).
enum tight_end { teDONE, teFAILED, teSIGNAL, teTAKEN, teBUDGET };

// After a pass's body: whether the pass goes on in the tight loop; else *end says why not.
[[gnu::always_inline]] inline bool tight_way_back(const tight_pass &p, tight_end *end)
{
    if (__builtin_expect(!(signal_arrived | p.budgeted), 1))
        return true;
    if (signal_arrived) {
        *end = teSIGNAL;
        return false;
    }
    if (step_budget <= p.jumps) {
        *end = teBUDGET;
        return false;
    }
    step_budget -= p.jumps;
    return true;
}

// The loop variable's next pass, as the head, for_increment and FORCHECK's test make it:
// the limit and the step are read before the variable changes (either may be the loop
// variable itself). With `one`, the increment's commands and the body's index all read the
// one variable, whose value `v` holds (and the loop keeps in a register).
template <bool one> [[gnu::always_inline]] inline bool tight_goes_on(const tight_pass &p, double *v)
{
    const double limit = *p.limit, step = *p.step;
    if (one) {
        *v += step;
        p.to->value = *v;
    } else {
        p.to->value = p.from->value + step;
        *v = p.again->value;
    }
    return for_goes_on(*v, p.start, limit, step);
}

// A variable of a command, or the constant when there is no command: where a tight loop's
// pass reads it.
inline const double *value_of(const command *variable, const double *constant)
{
    return variable ? &static_cast<const symbol *>(variable->symbol)->value : constant;
}

// The passes of a FILL loop: STORE_ELEMENT1_VK or VV (`body`: the index variable's push,
// the value's, the DOARRAY) as that operation does them, each followed by the pass. *at and
// *value receive the last pass's index and value.
template <bool variable_value, bool one>
[[gnu::always_inline]] inline tight_end fill_loop(const fused_op *body, const array *arr,
                                                  const tight_pass &pass, double *at, double *value)
{
    const tight_pass p = pass;
    const auto *index = static_cast<const symbol *>(body->cmd->symbol);
    const double *from = variable_value ? value_of(body->cmd->next, nullptr) : &body->constant;
    auto *const elements = static_cast<double *>(arr->elements);
    const int bound = arr->bounds[0];
    double v = p.to->value, i, x;
    tight_end end;
    for (;;) {
        i = one ? v : index->value;
        x = *from;
        element_offset offset;
        if (!offset.add(i, bound)) {
            end = teFAILED;
            break;
        }
        elements[offset.offset] = x;
        if (!tight_way_back(p, &end))
            break;
        if (!tight_goes_on<one>(p, &v)) {
            end = teDONE;
            break;
        }
    }
    *at = i;
    *value = x;
    return end;
}

// The passes of a SCAN loop: the branch BR_<type>_EK or EV (`body`) as that operation
// makes it, while it takes the way `back` to the head, each followed by the pass. *at
// receives the last pass's index.
template <int type, bool variable_right, bool one>
[[gnu::always_inline]] inline tight_end scan_loop(const fused_op *body, const array *arr, int back,
                                                  const tight_pass &pass, double *at)
{
    const tight_pass p = pass;
    const auto *index = static_cast<const symbol *>(body->cmd->symbol);
    const double *right = variable_right ? value_of(body->aux->next, nullptr) : &body->constant;
    const auto *const elements = static_cast<const double *>(arr->elements);
    const int bound = arr->bounds[0];
    const bool going_back = back == 1;
    double v = p.to->value, i;
    tight_end end;
    for (;;) {
        i = one ? v : index->value;
        element_offset offset;
        if (!offset.add(i, bound)) {
            end = teFAILED;
            break;
        }
        if (holds(type, elements[offset.offset], *right) != going_back) {
            end = teTAKEN;
            break;
        }
        if (!tight_way_back(p, &end))
            break;
        if (!tight_goes_on<one>(p, &v)) {
            end = teDONE;
            break;
        }
    }
    *at = i;
    return end;
}

template <bool variable_right, bool one>
[[gnu::always_inline]] inline tight_end scan_any(const fused_op *body, const array *arr, int back,
                                                 const tight_pass &p, double *at)
{
    switch ((body->kind - opBR_LT_S) / FUSED_BRANCH_FORMS) {
    case 0:
        return scan_loop<cLT, variable_right, one>(body, arr, back, p, at);
    case 1:
        return scan_loop<cGT, variable_right, one>(body, arr, back, p, at);
    case 2:
        return scan_loop<cLE, variable_right, one>(body, arr, back, p, at);
    case 3:
        return scan_loop<cGE, variable_right, one>(body, arr, back, p, at);
    case 4:
        return scan_loop<cEQ, variable_right, one>(body, arr, back, p, at);
    default:
        return scan_loop<cNE, variable_right, one>(body, arr, back, p, at);
    }
}

// The tight loop of the pass `op` (tight_loop_ready), out of the evaluator's way: it runs
// once for many passes. *value receives a FILL loop's last value.
[[gnu::noinline]] tight_end run_tight_loop(const fused_op *op, const array *arr,
                                           const tight_pass &p, int back, double *at, double *value)
{
    const fused_op *body = op->out[1].to;
    const bool one = p.from == p.to && p.again == p.to && body->cmd->symbol == p.to;
    if (op->loop == lpFILL) {
        if (body->kind == opSTORE_ELEMENT1_VV)
            return one ? fill_loop<true, true>(body, arr, p, at, value)
                       : fill_loop<true, false>(body, arr, p, at, value);
        return one ? fill_loop<false, true>(body, arr, p, at, value)
                   : fill_loop<false, false>(body, arr, p, at, value);
    }
    if ((body->kind - opBR_LT_S) % FUSED_BRANCH_FORMS == fmEV)
        return one ? scan_any<true, true>(body, arr, back, p, at)
                   : scan_any<true, false>(body, arr, back, p, at);
    return one ? scan_any<false, true>(body, arr, back, p, at)
               : scan_any<false, false>(body, arr, back, p, at);
}

// Whether the variable command `cmd` reads the loop variable.
inline bool reads(const command *cmd, const symbol *variable)
{
    return cmd->symbol == variable;
}

// The tight loop of the FOR pass `op`, whose pass has just gone on with `start`, `limit`
// and `step` (the latter two from `limit_at`, `step_at`), when every variable command of
// its body is resolved and its element settled: *p and *arr are set. Else false, and the
// pass goes on as usual.
inline bool tight_loop_ready(const fused_op *op, double start, const double *limit_at,
                             const double *step_at, bool budgeted, tight_pass *p, const array **arr)
{
    p->from = static_cast<const symbol *>(op->aux->symbol);
    p->to = static_cast<symbol *>(op->more[0]->symbol);
    p->again = static_cast<const symbol *>(op->more[1]->symbol);
    p->start = start;
    p->limit = limit_at;
    p->step = step_at;
    const fused_op *head = op->target, *body = op->out[1].to;
    // A start computed from the loop variable changes with it.
    const bool two_variables =
        head->kind == opADD_LV || head->kind == opSUB_LV || head->kind == opMUL_LV;
    if (head != op && (reads(head->cmd, p->to) || (two_variables && reads(head->cmd->next, p->to))))
        return false;
    const command *doarray, *second;
    const fused_exit *way_back;
    if (op->loop == lpFILL) {
        doarray = body->cmd->next->next;
        second = body->kind == opSTORE_ELEMENT1_VV ? body->cmd->next : nullptr;
        way_back = &body[1].out[1];
    } else {
        doarray = body->aux;
        second = (body->kind - opBR_LT_S) % FUSED_BRANCH_FORMS == fmEV ? body->aux->next : nullptr;
        way_back = &body->out[body->out[1].to == head ? 1 : 0];
    }
    // The GOTOs back to the head, and the one from the head's SKIPONCE to the increment.
    p->jumps = way_back->jumps + 1;
    p->budgeted = budgeted;
    return body->cmd->symbol && (!second || second->symbol) &&
           (*arr = settled_number_array(doarray, 1));
}

// The number the PUSHDBL or PUSHDBLSYM `c` pushes, where it is; null for a variable its
// command has not found yet.
[[gnu::always_inline]] inline const double *number_pushed(command *c)
{
    if (c->type == cPUSHDBL)
        return static_cast<const double *>(c->pointer);
    const symbol *variable = fused_variable(c);
    return variable ? &variable->value : nullptr;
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
        /* Without a signal or a budget the GOTOs on the way change nothing. */                    \
        if (exit_.to && !(signal_arrived | budgeted)) {                                            \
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
// A comparison whose result a DECIDE takes at once, in the forms S, K, V, LK and LV, and
// EK and EV: the element at the index variable `cmd` of the DOARRAY `aux` compared with a
// constant or the variable of the command after `aux`.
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
    }                                                                                              \
    f_BR_##name##_EK:                                                                              \
    {                                                                                              \
        OPERAND_V();                                                                               \
        ELEMENT1_AT(op->aux, operand, fused_fail_pushed);                                          \
        const double x = *element_, y = op->constant;                                              \
        DECIDED(holds(c##name, x, y));                                                             \
    }                                                                                              \
    f_BR_##name##_EV:                                                                              \
    {                                                                                              \
        OPERAND_V();                                                                               \
        ELEMENT1_AT(op->aux, operand, fused_fail_pushed);                                          \
        left = *element_;                                                                          \
        if (!(sym = fused_variable(op->aux->next)))                                                \
            goto fused_fail_element;                                                               \
        const double x = left, y = sym->value;                                                     \
        DECIDED(holds(c##name, x, y));                                                             \
    }
// A pure function of the accumulator.
#define PURE(name)                                                                                 \
    f_##name : acc = pure_value(pf##name, acc);                                                    \
    NEXT_OP();
// The element of `doarray` at `count` indices from `index` on into element_, or `fail`
// when the access is not settled (find_settled_element); ELEMENT1_AT: at one index.
#define ELEMENT_AT(doarray, index, count, fail)                                                    \
    double *element_;                                                                              \
    if (!find_settled_element((doarray), (index), (count), &element_))                             \
    goto fail
#define ELEMENT1_AT(doarray, index, fail)                                                          \
    const double index_ = (index);                                                                 \
    ELEMENT_AT(doarray, &index_, 1, fail)
// An element stored (found by ELEMENT_AT): the rest of the stack is as the DOARRAY leaves
// it.
#define STORE_INTO(value)                                                                          \
    do {                                                                                           \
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
    &&f_BR_##name##_S, &&f_BR_##name##_K, &&f_BR_##name##_V, &&f_BR_##name##_LK,                   \
        &&f_BR_##name##_LV, &&f_BR_##name##_EK, &&f_BR_##name##_EV,
#define FUSED_KIND(name) &&f_##name,
#define FUSED_HANDLER_ADDRESSES                                                                    \
    FUSED_BINARY_OPS(FUSED_FORMS)                                                                  \
    FUSED_BRANCH_OPS(FUSED_BRANCH_FORMS)                                                           \
    FUSED_UNARY_OPS(FUSED_KIND) FUSED_PURE_OPS(FUSED_KIND) FUSED_OTHER_OPS(FUSED_KIND)

// A FOR pass decided: the way out, or on into the body, where a tight loop without the
// jump budget takes the later passes (`limit_at` and `step_at` say where each pass reads the
// limit and the step).
#define FOR_DECIDED(v, start, limit, step, limit_at, step_at)                                      \
    do {                                                                                           \
        if (!for_goes_on((v), (start), (limit), (step)))                                           \
            TAKE(op->out[0]);                                                                      \
        if (op->loop &&                                                                            \
            tight_loop_ready(op, (start), (limit_at), (step_at), budgeted, &tight, &tight_array))  \
            goto tight_loop;                                                                       \
        TAKE(op->out[1]);                                                                          \
    } while (0)
// The pass of FOR_FOLDED with the limit in `operand`, read from `limit_at`.
#define FOR_FOLDED_PASS(limit_at)                                                                  \
    do {                                                                                           \
        double v;                                                                                  \
        if (!for_increment(op, op->skip, op->constant, budgeted, &v))                              \
            goto fused_fail_head;                                                                  \
        FOR_DECIDED(v, op->start, operand, op->constant, (limit_at), &op->constant);               \
    } while (0)
// FOR_TAIL's limit and step from their variables, into `left` and `operand`: failing at the
// limit's push, or at the step's with the limit pushed.
#define FOR_TAIL_LIMIT_VARIABLE()                                                                  \
    do {                                                                                           \
        if (!(sym = fused_variable(op->limit_var)))                                                \
            goto fused_fail;                                                                       \
        left = sym->value;                                                                         \
    } while (0)
#define FOR_TAIL_STEP_VARIABLE()                                                                   \
    do {                                                                                           \
        if (!(sym = fused_variable(op->step_var)))                                                 \
            goto fused_fail_left;                                                                  \
        operand = sym->value;                                                                      \
    } while (0)
// The pass of FOR_TAIL with the start in the accumulator, the limit in `left` and the step
// in `operand`, read from `limit_at` and `step_at`.
#define FOR_TAIL_PASS(limit_at, step_at)                                                           \
    do {                                                                                           \
        double v;                                                                                  \
        if (!for_increment(op, op->skip, operand, budgeted, &v))                                   \
            goto fused_fail_tail;                                                                  \
        FOR_DECIDED(v, acc, left, operand, (limit_at), (step_at));                                 \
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
    tight_pass tight;
    const array *tight_array = nullptr;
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
f_LEN : {
    // The variable as PUSHSTRSYM finds it; its routine deals with one not found so.
    const symbol *text = fast_variable(op->cmd, sySTRING);
    if (!text)
        goto fused_fail;
    acc = static_cast<double>(symbol_length(text));
    NEXT_OP();
}
f_MID_CMP : {
    // As the PUSHSTRSYM's shortcut compares: the substring in place, the constant as it is.
    const symbol *text = fast_variable(op->cmd, sySTRING);
    const double *position = number_pushed(op->more[0]), *count = number_pushed(op->more[1]);
    if (!text || !position || !count)
        goto fused_fail;
    const char *bytes = text->pointer ? static_cast<const char *>(text->pointer) : "";
    const auto length = static_cast<long long>(symbol_length(text));
    // The usual scan, one byte inside the text, needs no clipping.
    const long long at = to_int(*position);
    const text_span part = to_int(*count) == 1 && at >= 1 && at <= length
                               ? text_span{bytes + at - 1, 1}
                               : mid_count_of(bytes, length, *position, *count);
    const int order = compare_spans(part, {static_cast<const char *>(op->aux->pointer),
                                           static_cast<std::size_t>(op->constant)});
    acc = string_comparison_holds(op->skip->type, order) ? 1 : 0;
    NEXT_OP();
}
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
f_LOADV_SPILL:
    OPERAND_V();
    acc = operand;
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
f_ELEMENT : {
    // The last source index is on top, in the accumulator.
    fused_indices(op, fstack, acc, op->depth - 1u, index);
    ELEMENT_AT(op->cmd, index, op->count, fused_fail);
    acc = *element_;
    NEXT_OP();
}
f_ELEMENT1 : {
    ELEMENT1_AT(op->cmd, acc, fused_fail);
    acc = *element_;
    NEXT_OP();
}
f_ELEMENT1V : {
    // The index variable's push folded in: the marker is on top before it.
    OPERAND_V();
    ELEMENT1_AT(op->cmd->next, operand, fused_fail_pushed);
    acc = *element_;
    NEXT_OP();
}
    // The index computed from a variable (`cmd`) and a constant or variable, folded in;
    // `aux` is the DOARRAY.
f_ELEMENT1_ADD_LK:
    OPERANDS_LK();
    operand = arithmetic(cDBLADD, left, operand);
    goto element1_computed;
f_ELEMENT1_ADD_LV:
    OPERANDS_LV();
    operand = arithmetic(cDBLADD, left, operand);
    goto element1_computed;
f_ELEMENT1_SUB_LK:
    OPERANDS_LK();
    operand = arithmetic(cDBLMIN, left, operand);
    goto element1_computed;
f_ELEMENT1_SUB_LV:
    OPERANDS_LV();
    operand = arithmetic(cDBLMIN, left, operand);
element1_computed : {
    ELEMENT1_AT(op->aux, operand, fused_fail_index);
    acc = *element_;
    NEXT_OP();
}
f_STORE : {
    symbol *target = fused_variable(op->cmd);
    if (!target)
        goto fused_fail;
    target->value = acc;
    if (op->reload)
        acc = fstack[op->slot];
    NEXT_OP();
}
    // A constant, a variable's value, or a value computed from a variable (`cmd`) and a
    // constant or variable, folded in, and stored into the variable of the POPDBLSYM `aux`,
    // which fails with the value pushed; the value stays in the accumulator.
f_STORE_K:
    operand = op->constant;
    goto store_computed;
f_STORE_V:
    OPERAND_V();
    goto store_computed;
f_STORE_ADD_LK:
    OPERANDS_LK();
    operand = arithmetic(cDBLADD, left, operand);
    goto store_computed;
f_STORE_ADD_LV:
    OPERANDS_LV();
    operand = arithmetic(cDBLADD, left, operand);
    goto store_computed;
f_STORE_SUB_LK:
    OPERANDS_LK();
    operand = arithmetic(cDBLMIN, left, operand);
    goto store_computed;
f_STORE_SUB_LV:
    OPERANDS_LV();
    operand = arithmetic(cDBLMIN, left, operand);
    goto store_computed;
f_STORE_MUL_LK:
    OPERANDS_LK();
    operand = arithmetic(cDBLMUL, left, operand);
    goto store_computed;
f_STORE_MUL_LV:
    OPERANDS_LV();
    operand = arithmetic(cDBLMUL, left, operand);
store_computed : {
    symbol *target = fused_variable(op->aux);
    if (!target)
        goto fused_fail_index;
    target->value = operand;
    acc = operand;
    NEXT_OP();
}
f_STORE_ELEMENT : {
    // The value in the accumulator, the indices below it.
    fused_indices(op, fstack, fstack[op->depth - 2u], op->depth - 2u, index);
    ELEMENT_AT(op->cmd, index, op->count, fused_fail);
    STORE_INTO(acc);
}
f_STORE_ELEMENT1 : {
    ELEMENT1_AT(op->cmd, fstack[op->depth - 2u], fused_fail);
    STORE_INTO(acc);
}
f_STORE_ELEMENT1K:
    OPERAND_K();
    goto store_element1_folded;
f_STORE_ELEMENT1V:
    OPERAND_V();
store_element1_folded : {
    // The value's push folded in: the index is in the accumulator.
    ELEMENT1_AT(op->cmd->next, acc, fused_fail_pushed);
    STORE_INTO(operand);
}
f_STORE_ELEMENT1_VK:
    OPERANDS_LK();
    goto store_element1_both;
f_STORE_ELEMENT1_VV:
    OPERANDS_LV();
store_element1_both : {
    // The index variable's and the value's pushes folded in: `cmd` is the index's push,
    // the DOARRAY two commands on.
    ELEMENT1_AT(op->cmd->next->next, left, fused_fail_both);
    STORE_INTO(operand);
}
    // A product of a pushed variable (`cmd`) and a constant or variable, then added to the
    // accumulator or taken from it, as MUL_PK or MUL_PV and then ADD_S or SUB_S compute it.
f_MADD_PK:
    OPERANDS_LK();
    acc = arithmetic(cDBLADD, acc, arithmetic(cDBLMUL, left, operand));
    NEXT_OP();
f_MADD_PV:
    OPERANDS_LV();
    acc = arithmetic(cDBLADD, acc, arithmetic(cDBLMUL, left, operand));
    NEXT_OP();
f_MSUB_PK:
    OPERANDS_LK();
    acc = arithmetic(cDBLMIN, acc, arithmetic(cDBLMUL, left, operand));
    NEXT_OP();
f_MSUB_PV:
    OPERANDS_LV();
    acc = arithmetic(cDBLMIN, acc, arithmetic(cDBLMUL, left, operand));
    NEXT_OP();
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
    // Most jumps pass a GOTO and stay in the run.
    if (op->out[1].to && !(signal_arrived | budgeted)) {
        op = op->out[1].to;
        goto * op->handler;
    }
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
    // The head folded in: `cmd` is the start's PUSHDBL, `skip` the SKIPONCE; the limit a
    // constant or a variable's (then failing with the start pushed).
f_FOR_FOLDED_K:
    operand = op->limit;
    FOR_FOLDED_PASS(&op->limit);
f_FOR_FOLDED_V:
    if (!(sym = fused_variable(op->limit_var)))
        HAND_OVER(op->limit_var, op->start);
    operand = sym->value;
    FOR_FOLDED_PASS(&sym->value);
    // The start computed before (in the accumulator), the limit and step folded in: `cmd`
    // is the limit's push, the step's follows, then the SKIPONCE.
f_FOR_TAIL_KK:
    left = op->limit;
    operand = op->constant;
    FOR_TAIL_PASS(&op->limit, &op->constant);
f_FOR_TAIL_KV:
    left = op->limit;
    FOR_TAIL_STEP_VARIABLE();
    FOR_TAIL_PASS(&op->limit, value_of(op->step_var, nullptr));
f_FOR_TAIL_VK:
    FOR_TAIL_LIMIT_VARIABLE();
    operand = op->constant;
    FOR_TAIL_PASS(value_of(op->limit_var, nullptr), &op->constant);
f_FOR_TAIL_VV:
    FOR_TAIL_LIMIT_VARIABLE();
    FOR_TAIL_STEP_VARIABLE();
    FOR_TAIL_PASS(value_of(op->limit_var, nullptr), value_of(op->step_var, nullptr));
tight_loop : {
    // The later passes of a tight loop, entered from its pass `op` on the way into the body.
    const fused_op *body = op->out[1].to;
    const int back = op->loop == lpSCAN && body->out[1].to == op->target ? 1 : 0;
    double at = 0, value = 0;
    switch (run_tight_loop(op, tight_array, tight, back, &at, &value)) {
    case teDONE:
        TAKE(op->out[0]);
    case teSIGNAL:
        // The GOTO after the body, whose routine reports the signal.
        return op->loop == lpFILL ? body[1].cmd : body->out[back].cmd;
    case teTAKEN:
        op = body;
        TAKE(op->out[1 - back]);
    case teBUDGET:
        // The way back from the body, as the operations take it.
        if (op->loop == lpFILL) {
            op = body + 1;
            goto * op->handler;
        }
        op = body;
        TAKE(op->out[back]);
    case teFAILED:
        break;
    }
    // The body's element is not settled: its operation fails as it would.
    const bool fill = op->loop == lpFILL;
    op = body;
    if (fill) {
        left = at;
        operand = value;
        goto fused_fail_both;
    }
    operand = at;
    goto fused_fail_pushed;
}
fused_fail_index:
    // The computed index (or value) was pushed; the DOARRAY (or POPDBLSYM) `aux` runs
    // through its routine.
    HAND_OVER(op->aux, operand);
fused_fail_element:
    // The element (in `left`) took its marker's place; the right operand's push after the
    // DOARRAY `aux` runs through its routine.
    *failed = hand_over_element(op, fstack, left, op->aux->next);
    return nullptr;
fused_fail_tail:
    // FOR_TAIL's limit and step were pushed on the start; its SKIPONCE runs through its
    // routine.
    HAND_OVER(op->skip, left, operand);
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
