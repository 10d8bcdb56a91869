// Creators of the built-in commands whose routines live with their topics.
#include "builtins/data.h"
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

// DATA with a number: tag 'd', the value in pointer.
void create_dbldata(double value)
{
    command *cmd = add_command(cDATA, nullptr);
    auto *copy = static_cast<double *>(my_malloc(sizeof(double)));
    *copy = value;
    cmd->pointer = copy;
    cmd->tag = 'd';
}

// DATA with a string: tag 's', the text in pointer.
void create_strdata(const char *text)
{
    command *cmd = add_command(cDATA, nullptr);
    cmd->pointer = my_strdup(text);
    cmd->tag = 's';
}

// READDATA with the kind in tag.
void create_readdata(char kind)
{
    command *cmd = add_command(cREADDATA, nullptr);
    cmd->tag = kind;
}

// RESTORE with a copy of the label name (empty: the first DATA of the file).
void create_restore(const char *label)
{
    command *cmd = add_command(cRESTORE, nullptr);
    cmd->pointer = my_strdup(label);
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
