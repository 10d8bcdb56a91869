// Every command type's routine, declared from typecodes.def, and the dispatch of one
// command through its routine that the plain run, the traced run and the inline forms'
// fall-back share. Depends on the command list.
#pragma once

#include "interpreter/executor.h"

#define TYPECODE(number, ident, printable, routine, positions) void routine(command *cmd);
#include "interpreter/typecodes.def"
#undef TYPECODE

struct typecode_entry {
    void (*routine)(command *);
    bool positions_itself;
};

inline constexpr typecode_entry typecodes[NUM_TYPECODES] = {
#define TYPECODE(number, ident, printable, routine, positions) {routine, positions != 0},
#include "interpreter/typecodes.def"
#undef TYPECODE
};

// Reports a command whose type has no routine (the first and last codes, or none at all).
[[gnu::cold]] void report_not_implemented(int type);

// Runs `cmd`, which is `current`, through its routine and moves `current` on unless the
// routine positions it itself. False, running nothing, when the type has no routine: the
// run then stops.
inline bool dispatch(command *cmd)
{
    // Codes 1 to LAST_COMMAND - 1 have routines; the unsigned difference catches the rest.
    const unsigned type = static_cast<unsigned>(cmd->type);
    if (type - 1 >= static_cast<unsigned>(cLAST_COMMAND - 1)) {
        report_not_implemented(cmd->type);
        return false;
    }
    const typecode_entry &entry = typecodes[type];
    entry.routine(cmd);
    if (!entry.positions_itself)
        current = current->next;
    return true;
}
