// Returning the interpreter to its state before start-up. Depends on every module that
// keeps global state; a module that gains a global resets it here.
#include "interpreter/reset.h"

#include <cstdio>

#include "builtins/data.h"
#include "frontend/buffers.h"
#include "frontend/frontend.h"
#include "frontend/lexer_interface.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/flow.h"
#include "interpreter/stack.h"
#include "interpreter/subroutines.h"
#include "interpreter/symbols.h"
#include "io/streams.h"

namespace
{
// Entries above and below stackhead form one chain through `prev` from the root.
void free_stack()
{
    for (stackentry *e = stackroot; e;) {
        stackentry *above = e->prev;
        if (e->pointer && owns_string(e->type))
            my_free(e->pointer);
        e = above;
    }
    release_stack_entries();
    stackroot = stackhead = nullptr;
}

// Files a program left open; the terminal's entries belong to the process.
void close_streams()
{
    for (int n = FIRST_STREAM; n < STREAM_TABLE_SIZE; n++) {
        if (streams[n] && streams[n] != stdin && streams[n] != stdout && streams[n] != stderr)
            std::fclose(streams[n]);
        streams[n] = nullptr;
        stream_modes[n] = smCLOSED;
    }
}

void free_symbols()
{
    while (symhead && symhead != symroot)
        popsymlist();
    if (symroot) {
        for (symbol *s = symroot->first; s;) {
            symbol *next = s->next;
            freesym(s);
            s = next;
        }
        my_free(symroot);
    }
    symroot = symhead = nullptr;
}
} // namespace

void reset_interpreter()
{
    discard_buffers();
    free_stack();
    free_symbols();
    free_command_list();
    reset_flow();
    labelcount = 0;
    in_loop = 0;
    firstref = nullptr;
    reset_docu();
    close_streams();
    reset_data();
    reset_parser_state();
    lexer_reset();
    reset_diagnostics();
    program_state = psINITIALIZING;
    endreason = erNONE;
    exitcode = 0;
    signal_arrived = 0;
    step_budget = 0;
}
