// Numbered streams: the terminal (1234) and files 1 to 124, OPEN/CLOSE/SEEK/eof, the stream
// error code and text, and the stream selection of PRINT and INPUT. Depends on the value
// stack and the diagnostics.
#pragma once

#include <cstdio>

#include "interpreter/operations.h"

struct command;

constexpr int STDIO_STREAM = 1234;
constexpr int FIRST_STREAM = 1, LAST_STREAM = 124;
// Automatic numbering of open(name$) hands out 1 to this number.
constexpr int LAST_AUTOMATIC_STREAM = 123;
constexpr int STREAM_TABLE_SIZE = 128;

// Stream modes; entry 0 of the table is standard input, which programs cannot address.
constexpr int smCLOSED = 0, smREAD = 1, smWRITE = 2, smSTDIN = 3;

// Stream error codes of OPEN and SEEK, readable with peek("error").
constexpr int seNONE = 0, seINUSE = 2, seBADMODE = 3, seCANTOPEN = 4, seTOOMANY = 5,
              seBADNUMBER = 9, seCANTSEEK = 10, seNOTOPEN = 11, seBADSEEKMODE = 12, seCANTREAD = 13;

extern FILE *streams[STREAM_TABLE_SIZE];
extern int stream_modes[STREAM_TABLE_SIZE];
// The selected stream: positive for input, negative for output, +-1234 for the terminal.
extern int currstr;
extern FILE *cinstr, *coutstr;
extern int oldstream;
extern int errorcode;

void init_streams();
// Closes every open stream and flushes standard output, reporting data that could not be
// written. Called once at the end of the run.
void flush_streams();
// Flushes every output stream (before a shell command runs, so it sees what was written).
void sync_streams();

// Converts a number to a stream number: truncated toward zero, clamped to the int range.
inline int stream_number(double value)
{
    return to_int(value);
}
// Reports that n is no valid stream number (see badstream); returns true.
bool report_bad_stream(int n, int code);
// Whether n is not a valid stream number; with a code the text goes to errorstring and the
// code to errorcode, without one (code 0) the text is reported at the error level.
inline bool badstream(int n, int code)
{
    if (n == STDIO_STREAM || (n >= FIRST_STREAM && n <= LAST_STREAM))
        return false;
    return report_bad_stream(n, code);
}

// Reports that the selected stream cannot be read or written; returns false.
bool report_unusable_stream();
// Whether the selected stream may be read (input selection) or written (output selection);
// reports the error otherwise.
inline bool checkstream()
{
    if (currstr == STDIO_STREAM || currstr == -STDIO_STREAM)
        return true;
    if (currstr > 0) {
        if (currstr > LAST_STREAM || stream_modes[currstr] != smREAD)
            return report_unusable_stream();
        cinstr = streams[currstr];
        return true;
    }
    const int n = -currstr;
    if (n > LAST_STREAM || stream_modes[n] != smWRITE)
        return report_unusable_stream();
    coutstr = streams[n];
    return true;
}
// Selects a stream: sets currstr, cinstr and coutstr.
inline void myswitch(int stream)
{
    currstr = stream;
    if (stream == STDIO_STREAM || stream == -STDIO_STREAM) {
        cinstr = stdin;
        coutstr = stdout;
        return;
    }
    const int n = stream < 0 ? -stream : stream;
    if (badstream(n, 0))
        return;
    if (stream > 0) {
        cinstr = streams[n];
        coutstr = nullptr;
    } else {
        coutstr = streams[n];
        cinstr = nullptr;
    }
}
// Writes text to the selected output stream; reports a write failure once. Returns false
// when the text could not be written.
bool write_selected(const char *text);
bool write_selected(const char *text, std::size_t length);
// Writes to a given file, reporting a failure with the stream number (1234 for the
// terminal).
bool write_checked(FILE *file, int stream, const char *text, std::size_t length);
// A read of `file` that ended with an error, not at the end: for a stream, the failure is
// kept for peek("error") and peek$("error") (code 13, "could not read stream n: reason");
// for standard input it is reported and ends the run. The error flag is cleared.
void read_failed(FILE *file);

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
