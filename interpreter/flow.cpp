// Control flow: labels and jumps resolved on first use, GOSUB/RETURN, the run-time half of
// FOR loops and SWITCH statements, and BREAK/CONTINUE found by counting nesting marks.
#include "interpreter/flow.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend/buffers.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/names.h"
#include "interpreter/operations.h"
#include "interpreter/stack.h"
#include "interpreter/subroutines.h"

command *labelroot, *labelhead;
int labelcount;
int in_loop;

namespace
{
// The first label-like command of each name, per kind, so that resolving a jump costs no
// walk of the whole label chain (compiling 100,000 lines creates that many labels).
std::unordered_map<std::string, command *> first_label, first_sub, first_link;

std::vector<int> switch_ids;
int switch_counter;

bool is_generated(const char *name)
{
    return std::strncmp(name, "***", 3) == 0;
}

const char *label_name(const command *cmd)
{
    return static_cast<const char *>(cmd->pointer);
}

// Compares two qualified names without their subroutine suffix.
bool same_bare_name(const char *a, const char *b)
{
    const std::size_t la = std::strcspn(a, "@"), lb = std::strcspn(b, "@");
    return la == lb && std::strncmp(a, b, la) == 0;
}

command *find_in(const std::unordered_map<std::string, command *> &index, const char *name)
{
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

// Decodes the minor and major values of a BREAK_MARK.
int mark_minor(const command *cmd)
{
    return (cmd->tag & 15) - 2;
}
int mark_major(const command *cmd)
{
    return ((cmd->tag >> 4) & 15) - 2;
}

// Removes entries below the top `keep` ones down to the nearest switch mark (included) or,
// with `to_return`, down to the nearest return address (excluded).
void remove_switch_entries(int keep, bool to_return)
{
    stackentry *boundary = stackhead->next;
    for (int i = 0; i < keep && i < 2 && boundary != stackroot; i++)
        boundary = boundary->next;
    stackentry *bottom = boundary;
    while (bottom != stackroot) {
        if (!to_return && bottom->type == stSWITCH_MARK) {
            bottom = bottom->next;
            break;
        }
        if (to_return && (bottom->type == stRETADD || bottom->type == stRETADDCALL))
            break;
        bottom = bottom->next;
    }
    // The kept entries (at most two) are copied, the rest down to `bottom` become spares,
    // and the copies are pushed back; their strings move with them.
    stackentry kept[2];
    int count = 0;
    for (stackentry *e = stackhead->next; e != boundary && count < 2; e = e->next) {
        kept[count++] = *e;
        e->pointer = nullptr;
    }
    stackhead = bottom->prev;
    while (count > 0) {
        const stackentry &copy = kept[--count];
        stackentry *entry = push();
        entry->type = copy.type;
        entry->length = copy.length;
        entry->pointer = copy.pointer;
        entry->value = copy.value;
    }
}
} // namespace

void reset_flow()
{
    first_label.clear();
    first_sub.clear();
    first_link.clear();
    labelroot = labelhead = nullptr;
    switch_ids.clear();
}

void link_label(command *cmd)
{
    if (labelhead)
        labelhead->nextlabel = cmd;
    else
        labelroot = cmd;
    labelhead = cmd;
    const char *name = label_name(cmd);
    if (!name || cmd->type == cEND_FUNCTION)
        return;
    auto &index = cmd->type == cUSER_FUNCTION ? first_sub
                  : cmd->type == cSUBLINK     ? first_link
                                              : first_label;
    index.emplace(name, cmd);
}

command *search_label(const char *name, int flags)
{
    if (!name)
        return nullptr;
    if (flags & slBARE) {
        for (command *c = labelroot; c; c = c->nextlabel) {
            const char *n = label_name(c);
            if (!n || !same_bare_name(n, name))
                continue;
            if (((flags & slSUB) && c->type == cUSER_FUNCTION) ||
                ((flags & slLABEL) && c->type == cLABEL))
                return c;
            if ((flags & slLINK) && c->type == cSUBLINK)
                return c->next;
        }
        return nullptr;
    }
    command *best = nullptr;
    auto consider = [&best](command *c) {
        if (c && (!best || c->number < best->number))
            best = c;
    };
    if (flags & slSUB)
        consider(find_in(first_sub, name));
    if (flags & slLABEL)
        consider(find_in(first_label, name));
    if (flags & slLINK)
        consider(find_in(first_link, name));
    if (best && best->type == cSUBLINK)
        return best->next;
    return best;
}

// LABEL name (or USER_FUNCTION name): a jump target linked into the label chain.
void create_label(const char *name, int type)
{
    if (!is_generated(name) && search_label(name, slSUB | slLINK | slLABEL)) {
        errorf(eERROR, "duplicate %s '%s'", type == cLABEL ? "label" : "subroutine", strip(name));
        return;
    }
    command *cmd = add_command(type, nullptr);
    cmd->pointer = my_strdup(name);
    link_label(cmd);
}

// GOTO name, resolved to QGOTO on its first run.
void create_goto(const char *name)
{
    command *cmd = add_command(cGOTO, nullptr);
    cmd->pointer = my_strdup(name);
}

// GOSUB name, resolved to QGOSUB on its first run.
void create_gosub(const char *name)
{
    command *cmd = add_command(cGOSUB, nullptr);
    cmd->pointer = my_strdup(name);
}

namespace
{
void new_generated_name(char *buffer, std::size_t size)
{
    std::snprintf(buffer, size, "***%d", labelcount++);
}

void push_generated(int type, const char *name)
{
    stackentry *entry = push();
    entry->type = type;
    entry->pointer = my_strdup(name);
}
} // namespace

// GOTO fresh; pushes the fresh name as a label still to be placed.
void pushlabel()
{
    char name[32];
    new_generated_name(name, sizeof name);
    create_goto(name);
    push_generated(stLABEL, name);
}

// Pops a label entry and places its LABEL.
void poplabel()
{
    stackentry *entry = pop(stLABEL);
    create_label(static_cast<const char *>(entry->pointer), cLABEL);
}

// LABEL fresh; pushes the fresh name as a goto still to be made.
void pushgoto()
{
    char name[32];
    new_generated_name(name, sizeof name);
    create_label(name, cLABEL);
    push_generated(stGOTO, name);
}

// Pops a goto entry and emits GOTO to it.
void popgoto()
{
    stackentry *entry = pop(stGOTO);
    create_goto(static_cast<const char *>(entry->pointer));
}

// Pushes a fresh label entry without emitting anything.
void storelabel()
{
    char name[32];
    new_generated_name(name, sizeof name);
    push_generated(stLABEL, name);
}

// GOTO to the name of the top entry, which stays.
void matchgoto()
{
    stackentry *top = stackhead->next;
    create_goto(static_cast<const char *>(top->pointer));
}

// BREAK_MARK with tag = minor + 16 * major + 34.
void create_break_mark(int minor, int major)
{
    in_loop += major;
    command *cmd = add_command(cBREAK_MARK, nullptr);
    cmd->tag = minor + 16 * major + 34;
}

// CLEAN_SWITCH_MARK with args = entries kept on top, tag = clean down to a return address.
void create_clean_switch_mark(int keep, int to_return)
{
    command *cmd = add_command(cCLEAN_SWITCH_MARK, nullptr);
    cmd->args = keep;
    cmd->tag = to_return;
}

void push_switch_id()
{
    switch_ids.push_back(++switch_counter);
}
void pop_switch_id()
{
    if (!switch_ids.empty())
        switch_ids.pop_back();
}
int get_switch_id()
{
    return switch_ids.empty() ? 0 : switch_ids.back();
}
int get_switch_depth()
{
    return static_cast<int>(switch_ids.size());
}

namespace
{
void check_switch_boundary(const command *jumper, const command *target)
{
    const int t = target->switch_id, s = jumper->switch_id;
    if (t && !s)
        error(eERROR, "cannot jump into switch-statement");
    else if (!t && s)
        error(eERROR, "cannot jump out of switch-statement");
    else if (t && s && t != s)
        error(eERROR, "cannot jump between switch statements");
}

void push_return_address(int type, command *cmd)
{
    stackentry *entry = push();
    entry->type = type;
    entry->pointer = cmd;
}

command *resolve_jump(command *cmd)
{
    const char *name = static_cast<const char *>(cmd->pointer);
    command *target = search_label(name, slSUB | slLINK | slLABEL);
    if (!target && cmd->type == cCALL && name && std::strchr(name, '.')) {
        std::string exported = std::string("main") + std::strchr(name, '.');
        target = search_label(exported.c_str(), slLINK);
    }
    if (!target) {
        errorf(eERROR, "can't find %s '%s'%s", cmd->type == cCALL ? "subroutine" : "label",
               strip(name ? name : ""),
               (name && std::strchr(name, '@')) ? " (not in this sub)" : "");
        return nullptr;
    }
    return target;
}
} // namespace

namespace
{
// Every jump but a resolved GOSUB that runs without the jump budget (see jump).
[[gnu::noinline]] void jump_slow(command *cmd)
{
    const int type = cmd->type;
    if (step_budget && --step_budget == 0)
        leave_interpreter(STEP_BUDGET_EXIT);
    if (type == cGOSUB || type == cQGOSUB)
        push_return_address(stRETADD, cmd);
    else if (type == cCALL || type == cQCALL)
        push_call_return(cmd);
    if (type == cQGOTO || type == cQGOSUB || type == cQCALL) {
        current = cmd->jump;
        return;
    }
    command *target = resolve_jump(cmd);
    if (!target)
        return;
    current = target;
    cmd->jump = target;
    cmd->type = type == cGOTO ? cQGOTO : type == cGOSUB ? cQGOSUB : cQCALL;
    if (cmd->type == cQGOTO)
        check_switch_boundary(cmd, target);
}
} // namespace

// GOTO, GOSUB, CALL and their resolved forms: pushes the return address for GOSUB and
// CALL, then sets `current` to the target label, after which execution continues. Advances.
// A resolved GOSUB, the one jump that always comes here, needs no more than its push.
void jump(command *cmd)
{
    if (cmd->type == cQGOSUB && !step_budget) {
        push_return_address(stRETADD, cmd);
        current = cmd->jump;
        return;
    }
    jump_slow(cmd);
}

// RETURN and RET_FROM_FUN: pops the return address and continues after its GOSUB or CALL.
// Advances.
void myreturn(command *cmd)
{
    const bool from_sub = cmd->type == cRET_FROM_FUN;
    stackentry *entry = pop(stANY);
    if (entry->type == (from_sub ? stRETADDCALL : stRETADD)) {
        current = static_cast<command *>(entry->pointer);
        // The popped entry forgets its command (which a push into its slot would do
        // anyway), so the next push takes the fast path.
        entry->pointer = nullptr;
        return;
    }
    error(eERROR, from_sub ? "RETURN from a subroutine without CALL" : "RETURN without GOSUB");
}

// Moves forward to the NOP that closes an ON ... GOTO/GOSUB target list. Advances.
void findnop(command *)
{
    while (current->type != cNOP && current->next != cmdhead)
        current = current->next;
}

// With a, b, s on the stack, pushes a - s. Advances.
void startfor(command *)
{
    const double step = stackhead->next->value;
    const double start = stackhead->next->next->next->value;
    push_number(start - step);
}

// With v on top and s below, replaces v by v + s. Advances.
void forincrement(command *)
{
    stackentry *v = stackhead->next;
    v->value += v->next->value;
}

// Pops v, s and b and replaces a by 1 when the loop goes on, else 0. Advances.
void forcheck(command *)
{
    const double v = pop_number();
    const double s = pop_number();
    const double b = pop_number();
    stackentry *a_entry = stackhead->next;
    const double a = a_entry->value;
    const bool goes_on = (a <= v && v <= b && s >= 0) || (b <= v && v <= a && s <= 0);
    a_entry->type = stNUMBER;
    a_entry->value = goes_on ? 1 : 0;
}

// Pushes a switch mark, the bottom of a SWITCH statement's entries. Advances.
void push_switch_mark(command *)
{
    stackentry *entry = push();
    entry->type = stSWITCH_MARK;
}

// Removes a SWITCH statement's entries down to its mark, or down to the return address,
// keeping the top args entries. Advances.
void clean_switch_mark(command *cmd)
{
    remove_switch_entries(cmd->args, cmd->tag != 0);
}

// Marks the switch value as matched, so the following cases fall through. Advances.
void next_case(command *)
{
    stackentry *value = stackhead->next;
    value->type = (value->type == stSTRING || value->type == stSWITCH_STRING) ? stSWITCH_STRING
                                                                              : stSWITCH_NUMBER;
}

// BREAK leaves the innermost loop or switch, MINOR_BREAK goes to the next case section;
// both become a QGOTO to the BREAK_HERE they find. Advances.
void mybreak(command *cmd)
{
    int major = cmd->type == cBREAK ? 1 : 0, minor = 0;
    for (command *c = cmd; c && c != cmdhead; c = c->next) {
        if (c->type == cBREAK_MARK) {
            if (major == 0)
                minor += mark_minor(c);
            major += mark_major(c);
            if (debugging())
                errorf(eDEBUG, "searching break-mark: diff(%d,%d), total(%d,%d)", mark_minor(c),
                       mark_major(c), minor, major);
        } else if (c->type == cBREAK_HERE && major == 0 && minor == 0) {
            if (debugging())
                error(eDEBUG, "converting cBREAK to cQGOTO");
            cmd->type = cQGOTO;
            cmd->jump = c;
            current = c;
            return;
        }
    }
    error(eFATAL, "break has left program");
}

// CONTINUE goes to the CONTINUE_HERE of its loop. A switch that encloses the CONTINUE is
// recognised by its opening mark followed by CONTINUE_CORRECTION; such switches are not
// loops, and their marks and values are removed from the stack on every pass, so a loop
// that continues out of a switch does not grow the stack. Without enclosing switches the
// command becomes a plain QGOTO. Advances.
void mycontinue(command *cmd)
{
    if (cmd->jump) {
        for (int i = 0; i < cmd->args; i++)
            remove_switch_entries(0, false);
        current = cmd->jump;
        return;
    }
    int count = -1, switches = 0;
    for (command *c = cmd; c; c = c->prev) {
        if (c->type == cBREAK_MARK) {
            count += mark_major(c);
            if (count == 0 && mark_major(c) == 1 && c->next->type == cCONTINUE_CORRECTION) {
                count = -1;
                switches++;
            }
        } else if (c->type == cCONTINUE_HERE && count == 0) {
            if (debugging())
                error(eDEBUG, "converting cCONTINUE to cQGOTO");
            cmd->jump = c;
            cmd->args = switches;
            if (switches == 0)
                cmd->type = cQGOTO;
            for (int i = 0; i < switches; i++)
                remove_switch_entries(0, false);
            current = c;
            return;
        }
        if (c == cmdroot)
            break;
    }
    error(eFATAL, "continue has left program");
}

// END stops the run. Positions itself.
void myend(command *)
{
    endreason = erEND;
}

// EXIT pops the exit code (truncated toward zero) and stops the run. Positions itself.
void myexit(command *)
{
    const double code = pop_number();
    exitcode = to_int(code);
    endreason = erEXIT;
}

// Labels, marks and data items do nothing when run. Advances.
void nop(command *) {}
