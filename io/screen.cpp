// The terminal-screen statements. This build has no screen support: the statements that
// need the screen report that it has not been set up.
#include "io/screen.h"

#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"

// COLOUR: args 0 resets the attributes (nothing to do without a screen); 1 to 3 need the
// screen. Pops the colour names of 2 and 3. Advances.
void colour(command *cmd)
{
    if (cmd->args == 0)
        return;
    for (int i = 1; i < cmd->args; i++)
        pop(stSTRING);
    error(eERROR, "need to call 'clear screen' first");
}
