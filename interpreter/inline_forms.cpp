// The run with the fast paths on: the executor's own forms of the most frequent commands,
// and the fused runs (fused.h) started where a push or a jump is reached a second time.
// Each form takes only the path on which its routine cannot fail, computes through the
// operation the routine uses (operations.h, arrays.h, the planned calls of symbols.h), and
// leaves the stack, the variables and `current` exactly as the routine would; every other
// case goes to the routine itself.
#include "interpreter/inline_forms.h"

#include <array>

#include "interpreter/arrays.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/flow.h"
#include "interpreter/fused.h"
#include "interpreter/operations.h"
#include "interpreter/routines.h"
#include "interpreter/stack.h"
#include "interpreter/subroutines.h"
#include "interpreter/symbols.h"

namespace
{

// The forms, by the kind of each type code.
enum inline_kind : unsigned char {
    ikROUTINE,
    ikSKIP,
    ikPUSHDBL,
    ikPUSHDBLSYM,
    ikPOPDBLSYM,
    ikDECIDE,
    ikPOP,
    ikPUSHFREE,
    ikQGOTO,
    ikSKIPONCE,
    ikFORINCREMENT,
    ikFORCHECK,
    ikADD,
    ikMIN,
    ikMUL,
    ikDIV,
    ikLT,
    ikGT,
    ikLE,
    ikGE,
    ikEQ,
    ikNE,
    ikDOARRAY,
    ikREQUIRE,
    ikSYMLIST,
    ikCLEARREFS,
    ikRETVAL,
    ikQCALL,
    ikRET_FROM_FUN,
    ikQGOSUB,
    ikNUMPARAM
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

// Each form below takes `cmd`, which is `current`: on success it moves `cmd` to the command
// to go on with and returns true; otherwise it changes nothing and returns false, and the
// command runs through its routine.
#define FORM [[gnu::always_inline]] inline bool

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

// A local of the subroutine, found again after a call cleared the cache, needs no routine;
// the variable command keeps its name's number in `tag`.
FORM form_pushdblsym(command *&cmd)
{
    const symbol *sym = fast_variable(cmd, syNUMBER);
    if (!sym)
        return false;
    push_number(sym->value);
    cmd = cmd->next;
    return true;
}

FORM form_popdblsym(command *&cmd)
{
    stackentry *top = stackhead->next;
    if (top->type != stNUMBER)
        return false;
    symbol *sym = fast_variable(cmd, syNUMBER);
    if (!sym)
        return false;
    sym->value = top->value;
    stackhead = top;
    cmd = cmd->next;
    return true;
}

FORM form_decide(command *&cmd)
{
    stackentry *top = stackhead->next;
    if (top->type != stNUMBER)
        return false;
    stackhead = top;
    cmd = top->value != 0 ? cmd->next->next : cmd->next;
    return true;
}

FORM form_pop(command *&cmd)
{
    if (stackhead == stackroot)
        return false;
    stackhead = stackhead->next;
    cmd = cmd->next;
    return true;
}

FORM form_pushfree(command *&cmd)
{
    push()->type = stFREE;
    cmd = cmd->next;
    return true;
}

// The DECIDE that ends the increment of a FOR loop starting at `label` (is_for_increment),
// when its variable commands have their symbols cached; else null.
inline command *for_pass_tail(command *label)
{
    if (!is_for_increment(label))
        return nullptr;
    command *load = label->next, *store = load->next->next, *reload = store->next;
    if (!known_variable(load) || !known_variable(store) || !known_variable(reload))
        return nullptr;
    return reload->next->next;
}

// SKIPONCE. A later pass of a FOR loop has start, limit and step on the stack, and SKIPONCE
// QGOTO leads to the loop's increment (is_for_increment), which runs here at once when each
// of its commands would take its inline form: the variable gets v + step through the same
// symbols and FORCHECK's test decides. Never fails.
FORM form_skiponce(command *&cmd)
{
    if (cmd->tag) {
        cmd->tag = 0;
        cmd = cmd->next->next;
        return true;
    }
    command *jump = cmd->next;
    cmd = jump;
    if (jump->type != cQGOTO || signal_arrived || step_budget)
        return true;
    command *decision = for_pass_tail(jump->jump);
    stackentry *step = stackhead->next;
    stackentry *limit = step->type == stNUMBER ? step->next : nullptr;
    stackentry *start = limit && limit->type == stNUMBER ? limit->next : nullptr;
    if (!decision || !start || start->type != stNUMBER)
        return true;
    stackhead = start;
    command *load = jump->jump->next, *store = load->next->next, *reload = store->next;
    known_variable(store)->value = known_variable(load)->value + step->value;
    const double v = known_variable(reload)->value;
    const bool goes_on = for_goes_on(v, start->value, limit->value, step->value);
    cmd = goes_on ? decision->next->next : decision->next;
    return true;
}

FORM form_forincrement(command *&cmd)
{
    stackentry *top = stackhead->next;
    if (top->type != stNUMBER || top->next->type != stNUMBER)
        return false;
    top->value += top->next->value;
    cmd = cmd->next;
    return true;
}

// v (the variable), s (the step), the limit, and a (the start) below them.
FORM form_forcheck(command *&cmd)
{
    stackentry *v = stackhead->next;
    stackentry *step = v->type == stNUMBER ? v->next : nullptr;
    stackentry *limit = step && step->type == stNUMBER ? step->next : nullptr;
    stackentry *a = limit && limit->type == stNUMBER ? limit->next : nullptr;
    if (!a || a == stackroot)
        return false;
    const bool goes_on = for_goes_on(v->value, a->value, limit->value, step->value);
    stackhead = limit;
    a->type = stNUMBER;
    a->value = goes_on ? 1 : 0;
    cmd = cmd->next;
    return true;
}

// DBLADD, DBLMIN, DBLMUL and DBLDIV; a divisor too small to divide by has a message.
template <int type> FORM form_arithmetic(command *&cmd)
{
    if (!two_numbers_on_top() || (type == cDBLDIV && divisor_too_small(stackhead->next->value)))
        return false;
    double b;
    stackentry *a = pop_operand(&b);
    a->value = arithmetic(type, a->value, b);
    cmd = cmd->next;
    return true;
}

// A comparison; a DECIDE right after it takes the result off again, so it branches at once.
template <int type> FORM form_compare(command *&cmd)
{
    if (!two_numbers_on_top())
        return false;
    double b;
    stackentry *a = pop_operand(&b);
    const bool result = holds(type, a->value, b);
    if (cmd->next->type == cDECIDE) {
        stackhead = a;
        cmd = result ? cmd->next->next->next : cmd->next->next;
        return true;
    }
    a->value = result ? 1 : 0;
    cmd = cmd->next;
    return true;
}

// A numeric element read or stored; the marker and the indices go, a read leaves the
// element in the marker's place.
FORM form_doarray(command *&cmd)
{
    stackentry *marker;
    if (cmd->tag == daREAD_NUMBER) {
        const double *element = settled_number_element(cmd, stackhead->next, &marker);
        if (!element)
            return false;
        marker->type = stNUMBER;
        marker->value = *element;
        stackhead = marker->prev;
        cmd = cmd->next;
        return true;
    }
    stackentry *top = stackhead->next;
    if (cmd->tag != daSTORE_NUMBER || top->type != stNUMBER)
        return false;
    double *element = settled_number_element(cmd, top->next, &marker);
    if (!element)
        return false;
    *element = top->value;
    stackhead = marker;
    cmd = cmd->next;
    return true;
}

// The fixed entry and exit of a subroutine call. Their routines report nothing at this
// level; each case that could be an error (an argument of the wrong type, a missing one, a
// RETURN value of the other kind, a return without its address) is the routine's.

FORM form_require(command *&cmd)
{
    if (stackhead->next->type != cmd->args)
        return false;
    cmd = cmd->next;
    return true;
}

FORM form_symlist(command *&cmd)
{
    if (cmd->type == cPUSHSYMLIST)
        pushsymlist();
    else
        popsymlist();
    cmd = cmd->next;
    return true;
}

// A subroutine's exit CLEARREFS POPSYMLIST RETVAL RET_FROM_FUN runs in one step when RETVAL
// and RET_FROM_FUN would take their inline forms: the value returned is of the
// subroutine's kind (or there is none, and a numeric subroutine gives 0), with the call's
// address under it. Never fails.
FORM form_clearrefs(command *&cmd)
{
    if (stackhead->next != stackroot && is_plain_exit(cmd)) {
        stackentry *ret = stackhead->next->next;
        if (ret->type == stRETADDCALL) {
            cmd = leave_call(cmd, ret);
            return true;
        }
    } else if (stackhead->next->type == stRETADDCALL && is_bare_number_exit(cmd)) {
        cmd = return_number(cmd, stackhead->next, 0);
        return true;
    }
    clear_refs_collected(cmd);
    cmd = cmd->next;
    return true;
}

FORM form_retval(command *&cmd)
{
    if (cmd->args != cmd->tag || stackhead == stackroot || stackhead->next->next == stackroot)
        return false;
    swap_top_entries();
    cmd = cmd->next;
    return true;
}

// A call is a jump: a recorded signal and the jump budget's last jump are the routine's
// business. A subroutine whose parameters are numbers and strings enters in one step
// (enter_call), counting against the budget as the routine would.
FORM form_qcall(command *&cmd)
{
    if (signal_arrived || step_budget == 1)
        return false;
    command *entry = cmd->jump->next;
    if (entry->type == cPUSHSYMLIST) {
        call_plan *plan =
            entry->pointer ? static_cast<call_plan *>(entry->pointer) : plan_call(entry);
        if (plan != &no_plan) {
            if (command *body = enter_call(cmd, plan)) {
                if (step_budget)
                    step_budget--;
                cmd = body;
                return true;
            }
        }
    }
    if (step_budget)
        return false;
    push_call_return(cmd);
    cmd = cmd->jump->next;
    return true;
}

// RET_FROM_FUN, and RETURN from a GOSUB: the address of its own kind on top. The popped
// entry forgets its command at once, which a push into its slot would do anyway: the next
// push then takes the fast path.
FORM form_ret_from_fun(command *&cmd)
{
    if (stackhead == stackroot ||
        stackhead->next->type != (cmd->type == cRET_FROM_FUN ? stRETADDCALL : stRETADD))
        return false;
    stackentry *ret = pop(stANY);
    command *call = static_cast<command *>(ret->pointer);
    ret->pointer = nullptr;
    cmd = call->next;
    return true;
}

// A GOSUB is a jump: a recorded signal and the jump budget are the routine's business.
FORM form_qgosub(command *&cmd)
{
    if (signal_arrived || step_budget)
        return false;
    stackentry *ret = push();
    ret->type = stRETADD;
    ret->pointer = cmd;
    cmd = cmd->jump;
    return true;
}

// NUMPARAM takes the parameter commands after it too and leaves `current` at the last one
// it ran. Never fails.
FORM form_numparam(command *&cmd)
{
    numparam(cmd);
    cmd = current->next;
    return true;
}

#undef FORM

} // namespace

// Goes on at `to`, with the form of its type.
#define NEXT(to)                                                                                   \
    do {                                                                                           \
        cmd = (to);                                                                                \
        current = cmd;                                                                             \
        const unsigned type_ = static_cast<unsigned>(cmd->type);                                   \
        goto *forms[type_ < NUM_TYPECODES ? inline_kinds[type_] : unsigned{ikROUTINE}];            \
    } while (0)
// A form, or the command's routine when the form does not take it.
#define TAKE_FORM(form)                                                                            \
    do {                                                                                           \
        if (form(cmd))                                                                             \
            NEXT(cmd);                                                                             \
        goto routine;                                                                              \
    } while (0)
// A fused run from `cmd`, when one starts there; a command it cannot take runs through
// its routine.
#define RUN_FUSED()                                                                                \
    do {                                                                                           \
        if (const fused_run *run_ = fused_run_at(cmd, fused_handlers)) {                           \
            command *failed_ = nullptr;                                                            \
            if (command *next_ = run_fused(run_->ops.data(), &failed_))                            \
                NEXT(next_);                                                                       \
            cmd = failed_;                                                                         \
            current = cmd;                                                                         \
            goto routine;                                                                          \
        }                                                                                          \
    } while (0)

void run_untraced()
{
    static void *const forms[] = {
        &&routine,         &&do_skip,     &&do_pushdbl,  &&do_pushdblsym,   &&do_popdblsym,
        &&do_decide,       &&do_pop,      &&do_pushfree, &&do_qgoto,        &&do_skiponce,
        &&do_forincrement, &&do_forcheck, &&do_add,      &&do_min,          &&do_mul,
        &&do_div,          &&do_lt,       &&do_gt,       &&do_le,           &&do_ge,
        &&do_eq,           &&do_ne,       &&do_doarray,  &&do_require,      &&do_symlist,
        &&do_clearrefs,    &&do_retval,   &&do_qcall,    &&do_ret_from_fun, &&do_qgosub,
        &&do_numparam,
    };
    static_assert(sizeof forms / sizeof forms[0] == ikNUMPARAM + 1);
    const void *const *const fused_handlers = fused_handler_table();
    command *cmd = current;
    NEXT(cmd);
routine:
    if (cmd == cmdhead)
        return;
    if (signal_arrived)
        raise_signal_error();
    if (!dispatch(cmd) || endreason != erNONE || debugging())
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
    TAKE_FORM(form_pushdblsym);
do_popdblsym:
    TAKE_FORM(form_popdblsym);
do_decide:
    TAKE_FORM(form_decide);
do_pop:
    TAKE_FORM(form_pop);
do_pushfree:
    RUN_FUSED();
    TAKE_FORM(form_pushfree);
do_qgoto:
    // A jump closes every loop: a recorded signal and the jump budget of the fuzz driver
    // are the routine's business. The run from the target on (for a FOR head: the head,
    // the increment and the test, and on in the body or at the exit GOTO, as the commands
    // would go) takes over when there is one.
    if (signal_arrived || step_budget)
        goto routine;
    RUN_FUSED();
    NEXT(cmd->jump);
do_skiponce:
    TAKE_FORM(form_skiponce);
do_forincrement:
    TAKE_FORM(form_forincrement);
do_forcheck:
    TAKE_FORM(form_forcheck);
do_add:
    TAKE_FORM(form_arithmetic<cDBLADD>);
do_min:
    TAKE_FORM(form_arithmetic<cDBLMIN>);
do_mul:
    TAKE_FORM(form_arithmetic<cDBLMUL>);
do_div:
    TAKE_FORM(form_arithmetic<cDBLDIV>);
do_lt:
    TAKE_FORM(form_compare<cLT>);
do_gt:
    TAKE_FORM(form_compare<cGT>);
do_le:
    TAKE_FORM(form_compare<cLE>);
do_ge:
    TAKE_FORM(form_compare<cGE>);
do_eq:
    TAKE_FORM(form_compare<cEQ>);
do_ne:
    TAKE_FORM(form_compare<cNE>);
do_doarray:
    TAKE_FORM(form_doarray);
do_require:
    TAKE_FORM(form_require);
do_symlist:
    TAKE_FORM(form_symlist);
do_clearrefs:
    TAKE_FORM(form_clearrefs);
do_retval:
    TAKE_FORM(form_retval);
do_qcall:
    TAKE_FORM(form_qcall);
do_ret_from_fun:
    TAKE_FORM(form_ret_from_fun);
do_qgosub:
    TAKE_FORM(form_qgosub);
do_numparam:
    TAKE_FORM(form_numparam);
}
