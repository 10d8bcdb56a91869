// Routines of command types whose subsystems are still to come. Each reports that its
// command is not available yet; a subsystem that implements a routine removes it here.
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/routines.h"

namespace
{
void unavailable(const command *cmd)
{
    errorf(eERROR, "Command %s (%d) is not available in this build", explanation[cmd->type],
           cmd->type);
}
} // namespace

// The user-interface statements.
void gui_bitmapdrag(command *cmd)
{
    unavailable(cmd);
}

// Temporary stand-ins for function values that their topics (system, streams, print,
// screen, user interface) do not define yet; each topic deletes its lines when it does.
