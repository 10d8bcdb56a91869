// DATA, READ and RESTORE. The items are collected while compiling, in one chain of DATA
// commands; every source file reads only its own items, from a position of its own.
#include "builtins/data.h"

#include <cstring>
#include <string>

#include "frontend/buffers.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/flow.h"
#include "interpreter/names.h"
#include "interpreter/stack.h"

command *lastdata;

namespace
{
void link_data(command *cmd)
{
    if (lastdata)
        lastdata->nextlabel = cmd;
    lastdata = cmd;
}

// The next DATA item of the file at or after `position`, along the chain; null at its end.
command *next_item_of(command *position, const libfile *file)
{
    while (position && position->type == cDATA && position->lib != file)
        position = position->nextlabel;
    return position && position->type == cDATA ? position : nullptr;
}

// The first DATA command at or after `from` in program order; null when there is none.
command *first_data_from(command *from)
{
    if (!lastdata)
        return nullptr;
    for (command *c = from; c && c != cmdhead; c = c->next)
        if (c->type == cDATA)
            return c;
    return nullptr;
}
} // namespace

// DATA holding a number: tag 'd', an owned copy of the value in pointer.
void create_dbldata(double value)
{
    command *cmd = add_command(cDATA, nullptr);
    auto *copy = static_cast<double *>(my_malloc(sizeof(double)));
    *copy = value;
    cmd->pointer = copy;
    cmd->tag = 'd';
    link_data(cmd);
}

// DATA holding a string: tag 's', an owned copy of the text in pointer.
void create_strdata(const char *text)
{
    command *cmd = add_command(cDATA, nullptr);
    cmd->pointer = my_strdup(text);
    cmd->tag = 's';
    link_data(cmd);
}

// READDATA with the kind of the variable read in tag; the store command follows.
void create_readdata(char kind)
{
    command *cmd = add_command(cREADDATA, nullptr);
    cmd->tag = kind;
}

// RESTORE with a copy of the qualified label name (empty: the first DATA of the file).
void create_restore(const char *label)
{
    command *cmd = add_command(cRESTORE, nullptr);
    cmd->pointer = my_strdup(label);
}

void reset_data()
{
    lastdata = nullptr;
}

// Pushes the next DATA item of the command's file and moves the file's position on.
// Advances; on an error nothing is pushed and the position stays.
void readdata(command *cmd)
{
    libfile *file = cmd->lib;
    command *item = next_item_of(file->datapointer, file);
    file->datapointer = item;
    if (!item) {
        error(eERROR, "run out of data items");
        return;
    }
    if (item->tag != cmd->tag) {
        error(eERROR, "type of READ and DATA don't match");
        return;
    }
    if (item->tag == 'd')
        push_number(*static_cast<const double *>(item->pointer));
    else
        push_string(static_cast<const char *>(item->pointer));
    file->datapointer = item->nextlabel;
}

namespace
{
// The label a RESTORE names. Inside a subroutine its own labels come first, then those of
// the file: a reading position is no jump, so a table outside the subroutine is reachable.
command *restore_label(const char *name)
{
    if (command *label = search_label(name, slSUB | slLINK | slLABEL))
        return label;
    const char *at = std::strchr(name, '@');
    if (!at)
        return nullptr;
    const std::string outside(name, static_cast<std::size_t>(at - name));
    return search_label(outside.c_str(), slSUB | slLINK | slLABEL);
}
} // namespace

// RESTORE sets the file's reading position to its first item, or to the first item after a
// label, and becomes QRESTORE with that position cached in jump. Advances; a missing label
// leaves the position unchanged.
void restore(command *cmd)
{
    libfile *file = cmd->lib;
    if (cmd->type == cQRESTORE) {
        file->datapointer = cmd->jump;
        return;
    }
    const auto *name = static_cast<const char *>(cmd->pointer);
    if (!name || !*name) {
        file->datapointer = file->firstdata;
        return;
    }
    command *label = restore_label(name);
    if (!label) {
        errorf(eERROR, "can't find label '%s'", strip(name));
        return;
    }
    command *position = first_data_from(label);
    file->datapointer = position;
    cmd->jump = position;
    cmd->type = cQRESTORE;
}
