// The FUNCTION command: pops the arguments its code demands and computes the built-in
// function of that code.
#include "builtins/functions.h"

#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"

int function_arity(int code)
{
    if (code < 0)
        return 0;
    if (code <= 8)
        return 0;
    if (code <= 65)
        return 1;
    if (code <= 96)
        return 2;
    if (code <= 109)
        return 3;
    if (code <= 115)
        return 4;
    if (code <= 117)
        return 5;
    if (code <= 119)
        return 6;
    return 0;
}

// FUNCTION with the code in args.
void create_function(int code)
{
    command *cmd = add_command(cFUNCTION, nullptr);
    cmd->args = code;
}

// Pops the arguments (last first) and pushes the result. Advances.
void function(command *cmd)
{
    const int arity = function_arity(cmd->args);
    for (int i = 0; i < arity; i++)
        pop(stSTRING_OR_NUMBER);
    error(eERROR, "function called but not implemented");
}
