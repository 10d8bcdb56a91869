// Subroutines: the calling protocol, return values, the call-or-array decision, COMPILE and
// EXECUTE, and the embedded documentation.
#include "interpreter/subroutines.h"

#include <cstring>
#include <utility>

#include "frontend/buffers.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/flow.h"
#include "interpreter/stack.h"

command *firstref;

// CALL name: the qualified name goes in pointer, like every jump.
void create_call(const char *name)
{
    command *cmd = add_command(cCALL, nullptr);
    cmd->pointer = my_strdup(name);
}

// REQUIRE with the expected stack type in args.
void create_require(int type)
{
    command *cmd = add_command(cREQUIRE, nullptr);
    cmd->args = type;
}

// RETVAL with what the RETURN supplies in args and the subroutine's kind in tag.
void create_retval(int supplied, int kind)
{
    command *cmd = add_command(cRETVAL, nullptr);
    cmd->args = supplied;
    cmd->tag = kind;
}

void create_endfunction()
{
    command *cmd = add_command(cEND_FUNCTION, nullptr);
    link_label(cmd);
}

void begin_sub_chain()
{
    lastref = nullptr;
    firstref = add_command(cCLEARREFS, "");
}

void end_sub_chain() { lastref = nullptr; }

void create_sub_return(int supplied, int kind)
{
    command *clear = add_command(cCLEARREFS, nullptr);
    clear->pointer = firstref;
    add_command(cPOPSYMLIST, nullptr);
    create_retval(supplied, kind);
    add_command(cRET_FROM_FUN, nullptr);
}

// cSUBLINK under "main." and the plain name, for a subroutine exported by a library.
void create_sublink(const char *name)
{
    if (!currlib || !currlib->shortname || std::strcmp(currlib->shortname, "main") == 0)
        return;
    const char *dot = std::strchr(name, '.');
    char *link = static_cast<char *>(my_malloc(std::strlen(name) + 6));
    std::strcpy(link, "main.");
    std::strcat(link, dot ? dot + 1 : name);
    if (search_label(link, slSUB | slLINK)) {
        errorf(eERROR, "duplicate subroutine '%s'", dot ? dot + 1 : name);
        my_free(link);
        return;
    }
    command *cmd = add_command(cSUBLINK, nullptr);
    cmd->pointer = link;
    link_label(cmd);
}

// EXECUTE / EXECUTE$ with the string flag in args and the file's qualification prefix.
void create_execute(int string_flag)
{
    command *cmd = add_command(string_flag ? cEXECUTE2 : cEXECUTE, nullptr);
    cmd->args = string_flag;
    if (currlib && currlib->shortname)
        cmd->pointer = my_strdup(currlib->shortname);
}

void create_docu(const char *text)
{
    command *cmd = add_command(cDOCU, nullptr);
    cmd->pointer = my_strdup(text);
}

// FUNCTION_OR_ARRAY / STRINGFUNCTION_OR_ARRAY with the qualified name.
void create_function_or_array(const char *name, bool string_result)
{
    add_command(string_result ? cSTRINGFUNCTION_OR_ARRAY : cFUNCTION_OR_ARRAY, name);
}

void reshufflestack(stackentry *ret)
{
    // Find the marker below the arguments.
    stackentry *marker = ret->next;
    int n = 0;
    while (marker != stackroot && marker->type != stFREE) {
        marker = marker->next;
        n++;
    }
    if (marker == stackroot)
        return;
    // Swap contents so the return address sits below the marker: shift the marker and the
    // arguments up by one entry.
    const int ret_type = ret->type;
    void *ret_pointer = ret->pointer;
    stackentry *e = ret;
    while (e != marker) {
        stackentry *below = e->next;
        e->type = below->type;
        e->pointer = below->pointer;
        e->value = below->value;
        e = below;
    }
    marker->type = ret_type;
    marker->pointer = ret_pointer;
    marker->value = 0;
    // Now, from the top: last argument ... first argument, marker, return address.
    // Reverse the n arguments so the first argument is on top.
    if (n >= 2) {
        stackentry *top = ret;
        stackentry *bottom = top;
        for (int i = 1; i < n; i++)
            bottom = bottom->next;
        for (int i = 0; i < n / 2; i++) {
            std::swap(top->type, bottom->type);
            std::swap(top->pointer, bottom->pointer);
            std::swap(top->value, bottom->value);
            top = top->next;
            bottom = bottom->prev;
        }
    }
}
