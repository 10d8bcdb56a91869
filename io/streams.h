// Numbered streams: the terminal (1234) and files 1 to 124, stream selection for PRINT and
// INPUT.
#pragma once

struct command;

constexpr int STDIO_STREAM = 1234;
constexpr int FIRST_STREAM = 1, LAST_STREAM = 124;

void init_streams();
void flush_streams();
// The selected output and input streams.
extern int current_output_stream, current_input_stream;

void create_pps(int type, int input);
void push_switch(command *cmd);
void pop_switch(command *cmd);

void create_myopen(int tag);
void myopen(command *cmd);
void checkopen(command *cmd);
void myclose(command *cmd);
void myseek(command *cmd);
void testeof(command *cmd);

// tell(#n): the position in the stream (a FUNCTION code).
double fn_tell(double stream);
