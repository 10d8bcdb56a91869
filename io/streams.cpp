// Numbered streams and stream selection.
#include "io/streams.h"

#include <cstdio>

#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"

int current_output_stream = STDIO_STREAM, current_input_stream = STDIO_STREAM;

void init_streams()
{
    current_output_stream = STDIO_STREAM;
    current_input_stream = STDIO_STREAM;
}

void flush_streams() { std::fflush(stdout); }

// cPUSHSTREAM with args = 1 for input, 0 for output.
void create_pps(int type, int input)
{
    command *cmd = add_command(type, nullptr);
    cmd->args = input;
}

// Pops the stream number and selects it for the following PRINT or READ commands; the
// previous selection is kept in the command for cPOPSTREAM. Advances.
void push_switch(command *cmd)
{
    const double n = pop_number();
    const int stream = static_cast<int>(n);
    if (cmd->args)
        current_input_stream = stream;
    else
        current_output_stream = stream;
}

void pop_switch(command *)
{
    current_output_stream = STDIO_STREAM;
    current_input_stream = STDIO_STREAM;
}
