// Arrays of up to ten dimensions: DIM, element access, references and shape queries.
#pragma once

#include "interpreter/executor.h"
#include "interpreter/stack.h"
#include "interpreter/symbols.h"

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
    void *elements; // doubles, or strings: each element holds its own or UNSET_ELEMENT
    // Elements the block has room for, when DIM grew the array by its first source index
    // and left room to grow again in place; 0 when the block holds the elements alone.
    // The room beyond the elements is zero.
    long capacity;
    char kind; // 'd' numeric, 's' string
    // A string array whose elements from 1 on all hold texts of their own, as TOKEN and
    // SPLIT leave it: their next refill needs no test for the shared empty text.
    bool texts_owned;
};

// The empty text that every string element holds until it is written, shared by all of
// them, so that DIM of a million strings allocates none. It is never freed and never
// written: a store replaces it, and a change in place gives the element its own text first.
// In read-only memory: a write into it ends the process at once instead of changing every
// unset element. Its address is a constant, so the tests for it cost no load.
extern const char unset_element_text[1];
inline constexpr char *UNSET_ELEMENT = const_cast<char *>(unset_element_text);

// The text of an element that is to be changed in place: the element's own, made for it
// when it held the shared empty one.
char *own_element_text(char **slot);
// Frees an element's text unless it is the shared empty one.
void free_element_text(char *text);

// The offset of an element in its array, built index by index from the last source index
// on: an index selects an element when it lies above -1 and below its extent (it is
// truncated toward zero). doarray and the executor's fast paths all count through this.
struct element_offset {
    long offset = 0, factor = 1;
    // Adds the next index along an extent of `bound`; false, adding nothing, when the index
    // lies outside. The extent comes by reference, so that it is read only once the index
    // has passed its first test: the access of every loop over an array costs an
    // instruction less.
    bool add(double index, const int &bound)
    {
        if (!(index > -1 && index < bound))
            return false;
        offset += static_cast<long>(index) * factor;
        factor *= bound;
        return true;
    }
};

// The array a DOARRAY of a numeric kind addresses with `count` indices when nothing about
// it can fail: the array symbol and the index count are cached and the array is numeric
// with that many dimensions; else null. The descriptor is read through the symbol on every
// access, since DIM replaces it when the array grows and a subroutine's parameter is
// linked to its caller's symbol.
inline const array *settled_number_array(const command *cmd, int count)
{
    const auto *sym = static_cast<const symbol *>(cmd->symbol);
    if (!sym)
        return nullptr;
    const auto *arr = static_cast<const array *>(sym->pointer);
    if (!arr || arr->kind != 'd' || count <= 0 || cmd->args != count || arr->dimensions != count)
        return nullptr;
    return arr;
}

// The element a DOARRAY of a numeric kind (read or store) addresses, when nothing about the
// access can fail: the array is settled (above), every index is a number in range and the
// marker lies below them. `last_index` is the entry of the last source index (the top for a
// read, the entry below the value for a store); *marker receives the marker entry. Null in
// every other case, which doarray then handles with its messages.
inline double *settled_number_element(const command *cmd, stackentry *last_index,
                                      stackentry **marker)
{
    const array *arr = settled_number_array(cmd, cmd->args);
    if (!arr)
        return nullptr;
    element_offset at;
    stackentry *entry = last_index;
    for (int i = 0; i < arr->dimensions; i++) {
        if (entry->type != stNUMBER || !at.add(entry->value, arr->bounds[i]))
            return nullptr;
        entry = entry->next;
    }
    if (entry->type != stFREE || entry->pointer)
        return nullptr;
    *marker = entry;
    return static_cast<double *>(arr->elements) + at.offset;
}

// Whether the `count` indices address an element (index[i] is the i-th from the last
// source index on) under the conditions of settled_number_element, before the marker and
// the indices are pushed: then *element is set to it. The fast paths branch on the answer
// itself, not on a pointer tested again.
[[gnu::always_inline]] inline bool find_settled_element(const command *cmd, const double *index,
                                                        unsigned count, double **element)
{
    const array *arr = settled_number_array(cmd, static_cast<int>(count));
    if (!arr)
        return false;
    element_offset at;
    for (unsigned i = 0; i < count; i++)
        if (!at.add(index[i], arr->bounds[i]))
            return false;
    *element = static_cast<double *>(arr->elements) + at.offset;
    return true;
}

array *create_array(char kind, int dimensions);
void free_array(array *arr);
// Forgets the remembered lengths of string elements: for a change of element texts outside
// DOARRAY's stores (TOKEN and SPLIT refill the blocks).
void forget_element_lengths();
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
