// Creators of the built-in commands whose routines live with their topics.
#include "builtins/strings.h"
#include "builtins/system.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "io/screen.h"
#include "io/streams.h"

// POKE (kinds 's', 'd') or POKEFILE (kinds 'S', 'D'), the kind in tag.
void create_poke(char kind)
{
    command *cmd = add_command(kind == 'S' || kind == 'D' ? cPOKEFILE : cPOKE, nullptr);
    cmd->tag = kind;
}

// EXCEPTION with the flag in args: 1 ON INTERRUPT BREAK, 0 ON INTERRUPT CONTINUE.
void create_exception(int flag)
{
    command *cmd = add_command(cEXCEPTION, nullptr);
    cmd->args = flag;
}

// CHANGESTRING with the kind in tag.
void create_changestring(char kind)
{
    command *cmd = add_command(cCHANGESTRING, nullptr);
    cmd->tag = kind;
}

// COLOUR with args 0 (reset), 1 (reverse), 2 or 3 (colour names on the stack).
void create_colour(int flag)
{
    command *cmd = add_command(cCOLOUR, nullptr);
    cmd->args = flag;
}

// OPEN with the variant in tag: 0 name, 1 stream and name, 2 name and mode, 3 all three.
void create_myopen(int tag)
{
    command *cmd = add_command(cOPEN, nullptr);
    cmd->tag = tag;
}
