// Source buffers and library import: the libfile records, the import stack, and where the
// lexer's text comes from (file, string, terminal).
#pragma once

#include <cstdio>

struct command;

struct libfile {
    char *path;
    int pathlength;
    char *shortname;
    int shortlength;
    int line;
    command *datapointer;
    command *firstdata;
    libfile *next;
};

constexpr int MAX_IMPORT_LEVEL = 4;
constexpr int MAX_LIBFILES = 100;
constexpr int LIBRARY_PATH_SIZE = 200;

extern libfile *libfile_first; // list of all source files
extern libfile *libfile_stack[MAX_IMPORT_LEVEL + 1];
extern libfile *libfile_chain[MAX_LIBFILES];
extern int libfile_chain_length;
extern int include_stack_ptr;
extern libfile *currlib;
extern int inlib;
extern int end_of_import;
// Set by import_lib when the import does nothing (after "__END_OF_IMPORT", or a library's
// own import line in a bound program): the scanner then makes no IMPORT statement.
extern int import_ignored;
// The main program came in the bound layout: libraries follow inline, none is opened.
extern int bound_layout;
extern char library_path[LIBRARY_PATH_SIZE];
extern int yylineno;

// Prepares the main program: from an open file, or from a program text.
void open_main(FILE *file, const char *text, const char *name);
void open_string(const char *text);
bool import_lib(const char *text);
FILE *open_library(const char *name, char **fullname);
// Opens a program or library file for reading; a directory is refused with errno EISDIR
// (it would read as an empty file).
FILE *open_source(const char *path);
void switchlib();
// Called by the scanner when a library's text ends: back to the importing buffer.
void end_library_buffer();
void reset_buffers();
// Frees every scanner buffer and libfile record, then resets as reset_buffers does.
void discard_buffers();
