// Arrays of up to ten dimensions: DIM, element access, references and shape queries.
#pragma once

struct command;

constexpr int MAX_DIMENSIONS = 10;

// Access kinds of DOARRAY.
constexpr int daREAD_NUMBER = 0, daSTORE_NUMBER = 1, daREAD_STRING = 2, daSTORE_STRING = 3,
              daSTRING_REFERENCE = 4;

struct array {
    int bounds[MAX_DIMENSIONS];
    int dimensions;
    void *elements;
    char kind; // 'd' numeric, 's' string
};

array *create_array(char kind, int dimensions);
void free_array(array *arr);
void create_dim(const char *name, char kind);
void create_doarray(const char *name, int access);
void create_pusharrayref(const char *name, int type);
void create_arraylink(const char *name, int type);
void create_query_array(int type);

void dim(command *cmd);
void doarray(command *cmd);
void pusharrayref(command *cmd);
void arraylink(command *cmd);
void query_array(command *cmd);
