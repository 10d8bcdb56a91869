// The arithmetic, comparison and logical commands, string concatenation and the SWITCH
// comparison.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "builtins/functions.h"
#include "builtins/numeric.h"
#include "builtins/strings.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"
#include "interpreter/symbols.h"

// DBLADD, DBLMIN, DBLMUL, DBLDIV or DBLPOW for the operator character (+ - * / ^).
void create_dblbin(char op)
{
    int type = cDBLADD;
    switch (op) {
    case '-':
        type = cDBLMIN;
        break;
    case '*':
        type = cDBLMUL;
        break;
    case '/':
        type = cDBLDIV;
        break;
    case '^':
        type = cDBLPOW;
        break;
    default:
        break;
    }
    add_command(type, nullptr);
}

namespace
{
// A divisor too small to divide by gives the largest double, whatever the signs.
double divide(double a, double b)
{
    if (divisor_too_small(b)) {
        errorf(eNOTE, "Division by zero, set to %g", DBL_MAX);
        return DBL_MAX;
    }
    return a / b;
}

double power(double a, double b)
{
    if (!power_is_real(a, b)) {
        error(eERROR, "result is not a real number");
        return 0;
    }
    return std::pow(a, b);
}
} // namespace

// Pops b and a, pushes a op b. Advances.
void dblbin(command *cmd)
{
    const double b = pop_number();
    stackentry *a = stackhead->next;
    if (a->type != stNUMBER) {
        pop(stNUMBER); // reports the mismatch and leaves a substitute 0
        a = stackhead->next;
    }
    switch (cmd->type) {
    case cDBLDIV:
        a->value = divide(a->value, b);
        break;
    case cDBLPOW:
        a->value = power(a->value, b);
        break;
    default:
        a->value = arithmetic(cmd->type, a->value, b);
        break;
    }
}

// Replaces the number on top by its negation. Advances.
void negate(command *)
{
    const double v = pop_number();
    push_number(-v);
}

namespace
{
int relop_type(char op, int eq, int ne, int lt, int le, int gt, int ge)
{
    switch (op) {
    case '=':
        return eq;
    case '!':
        return ne;
    case '<':
        return lt;
    case '{':
        return le;
    case '>':
        return gt;
    default:
        return ge;
    }
}
} // namespace

// EQ, NE, LT, LE, GT or GE for the operator character: = ! < { (<=) > } (>=).
void create_dblrelop(char op)
{
    add_command(relop_type(op, cEQ, cNE, cLT, cLE, cGT, cGE), nullptr);
}

// STREQ ... STRGE, the string comparisons, for the same operator characters.
void create_strrelop(char op)
{
    add_command(relop_type(op, cSTREQ, cSTRNE, cSTRLT, cSTRLE, cSTRGT, cSTRGE), nullptr);
}

// Pops b and a, pushes 1 when the comparison holds, else 0. Advances.
void dblrelop(command *cmd)
{
    const double b = pop_number();
    const double a = pop_number();
    push_number(holds(cmd->type, a, b) ? 1 : 0);
}

namespace
{
// The three-way comparison of two string entries, as strcmp orders them. Two texts of
// known, different lengths are not equal, which is all an equality test needs to know.
int compare_entries(int type, const stackentry *a, const stackentry *b)
{
    if ((type == cSTREQ || type == cSTRNE) && a->pointer && b->pointer && a->length >= 0 &&
        b->length >= 0 && a->length != b->length)
        return 1;
    return std::strcmp(a->pointer ? static_cast<const char *>(a->pointer) : "",
                       b->pointer ? static_cast<const char *>(b->pointer) : "");
}
} // namespace

// Pops two strings, pushes 1 when the comparison holds, else 0. The texts are compared in
// their entries, whose blocks the push of the result then recycles. Advances.
void strrelop(command *cmd)
{
    const stackentry *b = pop(stSTRING);
    const stackentry *a = pop(stSTRING);
    const bool result = string_comparison_holds(cmd->type, compare_entries(cmd->type, a, b));
    push_number(result ? 1 : 0);
}

// AND for '&', OR for '|', NOT for anything else.
void create_boole(char op)
{
    add_command(op == '&' ? cAND : op == '|' ? cOR : cNOT, nullptr);
}

// AND and OR pop two numbers, NOT one; pushes 1 or 0. Advances.
void boole(command *cmd)
{
    if (cmd->type == cNOT) {
        const double v = pop_number();
        push_number(truth(v) ? 0 : 1);
        return;
    }
    const bool b = truth(pop_number());
    const bool a = truth(pop_number());
    push_number(cmd->type == cAND ? (a && b) : (a || b));
}

// ANDSHORT/ORSHORT look at the left operand on top: when it decides the result, push a
// copy and let the following GOTO skip the right operand; otherwise skip the GOTO. The test
// is on the number itself, not its truncation, so `0.5 or 1` takes the shortcut and AND/OR
// then combine 0.5 with itself, giving 0. Advances.
void logical_shortcut(command *cmd)
{
    stackentry *top = stackhead->next;
    const double v = top->type == stNUMBER ? top->value : 0;
    const bool decided = cmd->type == cANDSHORT ? v == 0 : v != 0;
    if (decided) {
        if (debugging())
            error(eDEBUG, "logical shortcut taken");
        push_number(v);
    } else {
        current = current->next;
    }
}

// Pops the case value; pushes 1 when it matches the switch value below it. Advances.
void switch_compare(command *)
{
    stackentry *value = stackhead->next;
    stackentry *subject = value->next;
    const bool string_case = value->type == stSTRING;
    const bool string_subject = subject->type == stSTRING || subject->type == stSWITCH_STRING;
    if (string_case != string_subject) {
        pop(stANY);
        error(eERROR, "Cannot mix strings and numbers in a single switch statement");
        push_number(0);
        return;
    }
    bool match;
    if (subject->type == stSWITCH_STRING || subject->type == stSWITCH_NUMBER)
        match = true;
    else if (string_case)
        match = std::strcmp(static_cast<const char *>(value->pointer),
                            static_cast<const char *>(subject->pointer)) == 0;
    else
        match = value->value == subject->value;
    pop(stANY);
    push_number(match ? 1 : 0);
}

// Pops two strings, pushes their concatenation: the right one goes onto the end of the left
// one's own block, which grows when it must. With the fast paths on, a POPSTRSYM right
// after it whose variable is resolved gets the result at once and is stepped over.
// Advances.
void concat(command *cmd)
{
    stackentry *right = pop(stSTRING);
    stackentry *left = stackhead->next;
    // A right operand of the wrong type left a substitute "" in its place, the result of
    // joining it to anything that the failed run could still show.
    if (left == right)
        return;
    if (left->type != stSTRING) {
        pop(stSTRING); // reports the mismatch and leaves a substitute ""
        return;
    }
    const char *b = right->pointer ? static_cast<const char *>(right->pointer) : "";
    auto *a = static_cast<char *>(left->pointer);
    const std::size_t la = entry_length(left), lb = entry_length(right);
    a = string_with_room(a, la + lb + 1, left == appending_entry);
    std::memcpy(a + la, b, lb);
    a[la + lb] = '\0';
    if (symbol *target = string_store_after(cmd)) {
        set_symbol_string(target, a, la + lb);
        left->pointer = nullptr;
        stackhead = left;    // the entry is popped, as POPSTRSYM would
        current = cmd->next; // the executor then steps over the POPSTRSYM
        return;
    }
    left->pointer = a;
    left->length = static_cast<int>(la + lb);
}
