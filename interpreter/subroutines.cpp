// Subroutines: the calling protocol, return values, the call-or-array decision, COMPILE and
// EXECUTE, and the embedded documentation.
#include "interpreter/subroutines.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "frontend/buffers.h"
#include "frontend/frontend.h"
#include "frontend/lexer_interface.h"
#include "interpreter/arrays.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/flow.h"
#include "interpreter/names.h"
#include "interpreter/stack.h"
#include "interpreter/symbols.h"

command *firstref;

namespace
{
// The DOCU commands in creation order, chained through nextlabel.
command *docu_first, *docu_last;
int docu_count;
} // namespace

void reset_docu()
{
    docu_first = docu_last = nullptr;
    docu_count = 0;
}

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

// END_FUNCTION, linked into the label chain.
void create_endfunction()
{
    command *cmd = add_command(cEND_FUNCTION, nullptr);
    link_label(cmd);
}

// CLEARREFS (empty name, so it starts the name chain that the subroutine's exits clear).
void begin_sub_chain()
{
    lastref = nullptr;
    firstref = add_command(cCLEARREFS, "");
}

void end_sub_chain()
{
    lastref = nullptr;
}

// CLEARREFS (chained to the opening one) POPSYMLIST RETVAL RET_FROM_FUN.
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
    if (search_label(link, slSUB | slLINK | slLABEL)) {
        errorf(eERROR, "duplicate subroutine '%s'", dot ? dot + 1 : name);
        my_free(link);
        return;
    }
    command *cmd = add_command(cSUBLINK, nullptr);
    cmd->pointer = link;
    link_label(cmd);
}

// EXECUTE / EXECUTE$ with the string flag in args and the file's short name (the
// qualification prefix) in pointer.
void create_execute(int string_flag)
{
    command *cmd = add_command(string_flag ? cEXECUTE2 : cEXECUTE, nullptr);
    cmd->args = string_flag;
    cmd->pointer = my_strdup(currlib && currlib->shortname ? currlib->shortname : "main");
}

// DOCU with the text in pointer, chained to the documentation lines before it.
void create_docu(const char *text)
{
    command *cmd = add_command(cDOCU, nullptr);
    cmd->pointer = my_strdup(text);
    if (docu_last)
        docu_last->nextlabel = cmd;
    else
        docu_first = cmd;
    docu_last = cmd;
    docu_count++;
}

// The global string array main.docu$: element 0 empty, then the documentation lines.
void create_docu_array()
{
    symbol *sym = get_sym("main.docu$", syARRAY, amADD_GLOBAL);
    if (sym->pointer)
        return;
    array *arr = create_array('s', 1);
    arr->bounds[0] = docu_count + 1;
    auto **lines = static_cast<char **>(my_malloc(sizeof(char *) * (docu_count + 1)));
    lines[0] = my_strdup("");
    int i = 1;
    for (command *c = docu_first; c && i <= docu_count; c = c->nextlabel)
        lines[i++] = my_strdup(static_cast<const char *>(c->pointer));
    arr->elements = lines;
    sym->pointer = arr;
}

// FUNCTION_OR_ARRAY / STRINGFUNCTION_OR_ARRAY with the qualified name.
void create_function_or_array(const char *name, bool string_result)
{
    add_command(string_result ? cSTRINGFUNCTION_OR_ARRAY : cFUNCTION_OR_ARRAY, name);
}

command *find_subroutine(const char *name)
{
    if (!name)
        return nullptr;
    if (command *entry = search_label(name, slSUB | slLINK))
        return entry;
    const char *dot = std::strchr(name, '.');
    if (!dot)
        return nullptr;
    char exported[DOTIFY_SIZE + 8];
    std::snprintf(exported, sizeof exported, "main%s", dot);
    return search_label(exported, slLINK);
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
        e->length = below->length;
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
            std::swap(top->length, bottom->length);
            std::swap(top->pointer, bottom->pointer);
            std::swap(top->value, bottom->value);
            top = top->next;
            bottom = bottom->prev;
        }
    }
}

namespace
{
const char *required_name(int type)
{
    switch (type) {
    case stSTRING:
        return "string";
    case stNUMBER:
        return "number";
    case stSTRINGARRAYREF:
        return "string array";
    case stNUMBERARRAYREF:
        return "numeric array";
    case stFREE:
        return "nothing";
    default:
        return "something strange";
    }
}
} // namespace

// Checks the next argument against the parameter's type; in place of a missing argument
// pushes a default (0, "", or a reference without name). Advances.
void require(command *cmd)
{
    const int wanted = cmd->args;
    stackentry *top = stackhead->next;
    if (top->type == wanted)
        return;
    if (top->type != stFREE) {
        errorf(eERROR, "invalid subroutine call: %s expected, %s supplied", required_name(wanted),
               required_name(top->type));
        return;
    }
    stackentry *entry = push();
    entry->type = wanted;
    if (wanted == stNUMBER)
        entry->value = 0;
    else if (wanted == stSTRING)
        entry->pointer = my_strdup("");
}

// Leaves the return value under the return address: supplies the default of the
// subroutine's kind when the RETURN gave none, refuses a value of the other kind.
// Advances.
void retval(command *cmd)
{
    const int supplied = cmd->args, kind = cmd->tag;
    if (supplied != kind) {
        if (supplied) {
            errorf(eERROR, "subroutine returns %s but should return %s",
                   supplied == 1 ? "a number" : "a string", kind == 1 ? "a number" : "a string");
            return;
        }
        if (kind == 2)
            push_string("");
        else
            push_number(0);
    }
    if (debugging()) {
        const stackentry *value = stackhead->next;
        if (value->type == stNUMBER)
            errorf(eDEBUG, "subroutine returns number %g", value->value);
        else if (value->type == stSTRING)
            errorf(eDEBUG, "subroutine returns string '%s'",
                   value->pointer ? static_cast<const char *>(value->pointer) : "");
        else
            errorf(eDEBUG, "subroutine returns something strange (%d)", value->type);
    }
    swap();
}

// Decides once whether `name(...)` is a call or an array element and rewrites itself
// into CALL or DOARRAY, which runs next. Positions itself.
void function_or_array(command *cmd)
{
    if (find_subroutine(cmd->name)) {
        cmd->pointer = cmd->name;
        cmd->name = nullptr;
        cmd->type = cCALL;
        if (debugging())
            error(eDEBUG, "converting FUNCTION_OR_ARRAY to FUNCTION");
        return;
    }
    cmd->tag = cmd->type == cFUNCTION_OR_ARRAY ? daREAD_NUMBER : daREAD_STRING;
    cmd->args = -1;
    cmd->type = cDOARRAY;
    if (debugging())
        error(eDEBUG, "converting FUNCTION_OR_ARRAY to ARRAY");
}

// Pops a program text and compiles it behind the program's end; only its labels and
// subroutines can reach the new code. An error in the text stops the run. Advances.
void compile(command *cmd)
{
    char *text = pop_string_owned();
    const std::size_t length = std::strlen(text);
    // A final line end closes a single-line IF that ends the text.
    char *source = static_cast<char *>(my_malloc(length + 2));
    std::memcpy(source, text, length);
    source[length] = '\n';
    source[length + 1] = '\0';
    my_free(text);
    // The string buffer ends with the end of the program (the import level is below 0),
    // and a blank line in it does not end it as it would end typed-in input.
    // The text belongs to the file of the COMPILE: a library reaches what it compiled under
    // its own names, and diagnostics name the file and line of the COMPILE.
    const int saved_line = yylineno, saved_level = include_stack_ptr,
              saved_interactive = interactive, saved_inlib = inlib;
    libfile *saved_lib = currlib;
    if (cmd->lib)
        currlib = cmd->lib;
    inlib = currlib && currlib->shortname && std::strcmp(currlib->shortname, "main") != 0;
    yylineno = cmd->line;
    include_stack_ptr = -1;
    interactive = 0;
    program_state = psCOMPILING;
    void *resumed = lexer_current_buffer();
    open_string(source);
    my_free(source);
    const int failed = compile_program();
    // The text's buffer is done with; the scanner goes back to the one it had.
    void *done = lexer_current_buffer();
    if (resumed)
        lexer_switch_to(resumed);
    lexer_delete_buffer(done);
    if (failed && errorlevel > eERROR)
        error(eERROR, "Couldn't parse program");
    add_command(cEND, nullptr);
    yylineno = saved_line;
    include_stack_ptr = saved_level;
    interactive = saved_interactive;
    inlib = saved_inlib;
    currlib = saved_lib;
    program_state = errorlevel <= eERROR ? psFINISHED : psRUNNING;
}

// EXECUTE(name$, args...) / EXECUTE$(...): calls the subroutine named by the string below
// the arguments; the name's entry becomes the marker of the arguments. Advances (into the
// subroutine).
void execute(command *cmd)
{
    stackentry *marker = stackhead->next;
    while (marker != stackroot && marker->type != stFREE)
        marker = marker->next;
    stackentry *name_entry = marker == stackroot ? nullptr : marker->prev;
    if (!name_entry || name_entry == stackhead || name_entry->type != stSTRING) {
        error(eERROR, "need a string as a function name");
        return;
    }
    const char *name = name_entry->pointer ? static_cast<const char *>(name_entry->pointer) : "";
    const std::size_t length = std::strlen(name);
    const bool string_name = length && name[length - 1] == '$';
    if (string_name && cmd->type == cEXECUTE) {
        errorf(eERROR, "expecting the name of a numeric function (not '%s')", name);
        return;
    }
    if (!string_name && cmd->type == cEXECUTE2) {
        errorf(eERROR, "expecting the name of a string function (not '%s')", name);
        return;
    }
    // A name that holds a point is qualified already, as in the program text.
    char qualified[DOTIFY_SIZE + 8];
    if (std::strchr(name, '.'))
        std::snprintf(qualified, sizeof qualified, "%s", name);
    else
        std::snprintf(qualified, sizeof qualified, "%s.%s",
                      cmd->pointer ? static_cast<const char *>(cmd->pointer) : "main", name);
    my_free(name_entry->pointer);
    name_entry->pointer = nullptr;
    name_entry->type = stFREE;
    command *entry = find_subroutine(qualified);
    if (!entry) {
        errorf(eERROR, "subroutine '%s' not defined", qualified);
        return;
    }
    push_call_return(cmd);
    current = entry;
}
