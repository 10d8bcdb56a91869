// Arrays: descriptors, DIM, element access through DOARRAY, references and shape queries.
#include "interpreter/arrays.h"

#include <cstring>

#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"

array *create_array(char kind, int dimensions)
{
    auto *arr = static_cast<array *>(my_malloc(sizeof(array)));
    std::memset(arr->bounds, 0, sizeof arr->bounds);
    arr->dimensions = dimensions;
    arr->elements = nullptr;
    arr->kind = kind;
    return arr;
}

void free_array(array *arr)
{
    if (!arr)
        return;
    if (arr->kind == 's' && arr->elements && arr->dimensions > 0) {
        long total = 1;
        for (int i = 0; i < arr->dimensions; i++)
            total *= arr->bounds[i];
        auto **strings = static_cast<char **>(arr->elements);
        for (long i = 0; i < total; i++)
            my_free(strings[i]);
    }
    my_free(arr->elements);
    my_free(arr);
}

// DIM name with the element kind letter in tag; args counts the indices on first use.
void create_dim(const char *name, char kind)
{
    command *cmd = add_command(cDIM, name);
    cmd->tag = kind;
    cmd->args = -1;
}

// DOARRAY name with the access kind in tag.
void create_doarray(const char *name, int access)
{
    command *cmd = add_command(cDOARRAY, name);
    cmd->tag = access;
    cmd->args = -1;
}

// PUSHARRAYREF name with the reference type in args.
void create_pusharrayref(const char *name, int type)
{
    command *cmd = add_command(cPUSHARRAYREF, name);
    cmd->args = type;
}

// ARRAYLINK name with the reference type in args and the subroutine's name in pointer.
void create_arraylink(const char *name, int type)
{
    command *cmd = add_command(cARRAYLINK, name);
    cmd->args = type;
}

// ARRAYDIMENSION or ARRAYSIZE, with an empty name.
void create_query_array(int type) { add_command(type, ""); }
