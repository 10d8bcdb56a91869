// The typed value stack: entries, push and pop with type checks, and the constant pushes.
// Depends on the diagnostics for mismatch and underflow messages.
#pragma once

#include <cstddef>
#include <cstring>

struct command;

// Entry types. 10 to 12 are only ever requested, never stored.
constexpr int stGOTO = 0, stSTRING = 1, stSTRINGARRAYREF = 2, stNUMBER = 3, stNUMBERARRAYREF = 4,
              stLABEL = 5, stRETADD = 6, stRETADDCALL = 7, stFREE = 8, stROOT = 9, stANY = 10,
              stSTRING_OR_NUMBER = 11, stSTRING_OR_NUMBER_ARRAYREF = 12, stSWITCH_MARK = 13,
              stSWITCH_STRING = 14, stSWITCH_NUMBER = 15;

// A string's length where it is known, kept beside the type in the room the alignment
// leaves: concatenation, len and the substring functions then never measure a string.
constexpr int NO_LENGTH = -1;

struct stackentry {
    int type;
    int length;       // of a string entry's text in bytes, or NO_LENGTH; every push clears it
    stackentry *prev; // towards the free end
    stackentry *next; // towards the root
    void *pointer;
    double value;
};

extern stackentry *stackroot, *stackhead;

void init_stack();
// Frees every entry's record (the strings they own are the caller's to free first).
void release_stack_entries();
stackentry *push_slow();
stackentry *pop_mismatch(stackentry *popped, int expected);
[[noreturn]] void pop_underflow();

// Entry types whose pointer is an owned string, freed when the slot is reused.
inline bool owns_string(int type)
{
    return type == stSTRING || type == stSTRINGARRAYREF || type == stNUMBERARRAYREF ||
           type == stLABEL || type == stGOTO || type == stSWITCH_STRING;
}

// Makes room for one entry and returns it; the caller sets type and payload.
inline stackentry *push()
{
    stackentry *slot = stackhead;
    if (!slot->prev || slot->pointer)
        return push_slow();
    stackhead = slot->prev;
    slot->length = NO_LENGTH;
    return slot;
}

// The length of a string entry's text: the one it carries, else measured.
inline std::size_t entry_length(const stackentry *entry)
{
    if (!entry->pointer)
        return 0;
    if (entry->length >= 0)
        return static_cast<std::size_t>(entry->length);
    return std::strlen(static_cast<const char *>(entry->pointer));
}

// Removes the top entry and returns it after the type check. The entry stays readable
// until the next push.
inline stackentry *pop(int expected)
{
    if (stackhead == stackroot)
        pop_underflow();
    stackentry *popped = stackhead->next;
    stackhead = popped;
    // `expected` is a constant at nearly every call, so these tests fold away.
    if (popped->type == expected || expected == stANY ||
        (expected == stSTRING_OR_NUMBER && (popped->type == stSTRING || popped->type == stNUMBER)))
        return popped;
    return pop_mismatch(popped, expected);
}

inline void push_number(double value)
{
    stackentry *entry = push();
    entry->type = stNUMBER;
    entry->value = value;
}

// Pushes a string entry that takes ownership of `text` (allocated with my_malloc).
inline void push_owned_string(char *text)
{
    stackentry *entry = push();
    entry->type = stSTRING;
    entry->pointer = text;
}

// The same for a text whose length is known.
inline void push_owned_string(char *text, std::size_t length)
{
    stackentry *entry = push();
    entry->type = stSTRING;
    entry->pointer = text;
    entry->length = static_cast<int>(length);
}

void push_string(const char *text);                     // pushes a copy
void push_string(const char *text, std::size_t length); // a copy of `length` bytes at text

// A block for a string of `needed` bytes (the end byte included), as my_malloc gives it; a
// short one comes from the blocks of strings whose slots were reused.
char *string_block(std::size_t needed);

// The string entry that a string variable lent its own block to for `v$ = v$ + ...` (see
// pushstrsym); a concatenation into it leaves room for the next ones. Any other entry may
// be here after that statement: it only makes one concatenation take more room.
extern stackentry *appending_entry;

// `text` (a string from my_malloc, or null) in a block that holds at least `needed` bytes,
// moved when its own block is too small; `generous` then doubles the room, so that a string
// that keeps growing is moved only now and then. A failed allocation is fatal, as in
// my_malloc; `text` stays valid then.
char *string_with_room(char *text, std::size_t needed, bool generous);

inline double pop_number()
{
    return pop(stNUMBER)->value;
}
// The popped string, owned by the entry: valid until the next push.
inline const char *pop_string()
{
    return static_cast<const char *>(pop(stSTRING)->pointer);
}
// Takes the string away from the popped entry; the caller owns it.
char *pop_string_owned();

stackentry *top_entry();
void stackdesc(int type, char *buffer);
void swap();
// Swaps the two topmost entries, which must be there, by relinking them:
// ... under <- below <- top <- stackhead  becomes  ... under <- top <- below.
inline void swap_top_entries()
{
    stackentry *top = stackhead->next, *below = top->next, *under = below->next;
    stackhead->next = below;
    below->prev = stackhead;
    below->next = top;
    top->prev = below;
    top->next = under;
    under->prev = top;
}
void duplicate();
void pushname(const char *text);
// Number of entries above the root.
int stack_depth();

void create_pushdbl(double x);
void create_pushstr(const char *text);
void pushdbl(command *cmd);
void pushstr(command *cmd);
void pushfree(command *cmd);
void pop_any(command *cmd);
void swap_cmd(command *cmd);
void duplicate_cmd(command *cmd);
