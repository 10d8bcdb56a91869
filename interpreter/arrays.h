// Arrays of up to ten dimensions: DIM, element access, references and shape queries.
#pragma once

struct command;

constexpr int MAX_DIMENSIONS = 10;

// Access kinds of DOARRAY.
constexpr int daREAD_NUMBER = 0, daSTORE_NUMBER = 1, daREAD_STRING = 2, daSTORE_STRING = 3,
              daSTRING_REFERENCE = 4;

// PUSHARRAYREF tag: a plain reference, a call argument not yet decided (it may name a
// subroutine without arguments), a call argument decided.
constexpr int arPLAIN = 0, arARGUMENT = 1, arDECIDED = 2;

struct array {
    int bounds[MAX_DIMENSIONS]; // extents, last source index first; 0 beyond `dimensions`
    int dimensions;
    void *elements; // doubles, or owned strings (each element always holds one)
    char kind;      // 'd' numeric, 's' string
};

array *create_array(char kind, int dimensions);
void free_array(array *arr);
// Offset of an index tuple (storage order, last source index first), and its inverse.
long ind_to_off(const int *indices, const array *arr);
void off_to_ind(long offset, const array *arr, int *indices);

void create_dim(const char *name, char kind);
void create_doarray(const char *name, int access);
void create_pusharrayref(const char *name, int type);
// Marks the PUSHARRAYREF just created as an argument of a call or an array access.
void mark_array_argument();
void create_arraylink(const char *name, int type, const char *sub);
void create_query_array(int type);

void dim(command *cmd);
void doarray(command *cmd);
void pusharrayref(command *cmd);
void arraylink(command *cmd);
void query_array(command *cmd);
