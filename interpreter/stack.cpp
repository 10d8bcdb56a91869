// The typed value stack. Entries are recycled: a popped entry stays readable until the
// next push reuses its slot, and pushing a number never allocates once the stack has been
// that deep before.
#include "interpreter/stack.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <algorithm>

#include <malloc.h>

#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"

stackentry *stackroot, *stackhead;
stackentry *appending_entry;

namespace
{
constexpr std::size_t DESC_SIZE = 50;

// Entries come from chunks, small at first and growing: a deep recursion's return addresses
// and arguments cost no allocation each, and lie next to each other. The stack never
// shrinks, so the chunks live until the run's end (release_stack_entries).
constexpr std::size_t FIRST_ENTRY_CHUNK = 64, LAST_ENTRY_CHUNK = 8192;
std::vector<stackentry *> entry_chunks;
stackentry *chunk_free = nullptr;
std::size_t chunk_left = 0, last_chunk_size = 0;

stackentry *new_entry()
{
    if (!chunk_left) {
        const std::size_t size = entry_chunks.empty()
                                     ? FIRST_ENTRY_CHUNK
                                     : std::min(2 * last_chunk_size, LAST_ENTRY_CHUNK);
        chunk_free = static_cast<stackentry *>(my_malloc(size * sizeof(stackentry)));
        entry_chunks.push_back(chunk_free);
        chunk_left = last_chunk_size = size;
    }
    stackentry *entry = chunk_free++;
    chunk_left--;
    entry->type = stFREE;
    entry->length = NO_LENGTH;
    entry->prev = entry->next = nullptr;
    entry->pointer = nullptr;
    entry->value = 0;
    return entry;
}
} // namespace

void release_stack_entries()
{
    for (stackentry *chunk : entry_chunks)
        my_free(chunk);
    entry_chunks.clear();
    chunk_free = nullptr;
    chunk_left = last_chunk_size = 0;
}

void init_stack()
{
    stackroot = new_entry();
    stackhead = stackroot;
    appending_entry = nullptr;
    stackentry *root = push();
    root->type = stROOT;
}

namespace
{
// my_malloc asks for these bytes more than it hands out; a grown string keeps the margin.
constexpr std::size_t SLACK = 4;

// Blocks of short strings that reused slots gave back, handed out again by string_block: the
// short strings of a loop come and go at the same pace, and the allocator then sees none of
// them. Each block is kept with its room; only blocks of a few dozen bytes are kept, so the
// pool stays small, and the newest one is handed out when it is large enough.
constexpr std::size_t SMALL_STRING = 20;
constexpr std::size_t POOLED_ROOM = 96;
constexpr int POOL_SIZE = 16;
struct pooled_block {
    void *block;
    std::size_t room;
};
pooled_block pool[POOL_SIZE];
int pooled;

void release_string(void *text)
{
    const std::size_t room = malloc_usable_size(text);
    if (pooled < POOL_SIZE && room <= POOLED_ROOM)
        pool[pooled++] = {text, room};
    else
        my_free(text);
}
} // namespace

char *string_block(std::size_t needed)
{
    if (needed <= SMALL_STRING && pooled && pool[pooled - 1].room >= needed + SLACK)
        return static_cast<char *>(pool[--pooled].block);
    return static_cast<char *>(my_malloc(needed));
}

stackentry *push_slow()
{
    stackentry *slot = stackhead;
    // Return addresses hold commands, which are never freed.
    if (slot->pointer && owns_string(slot->type))
        release_string(slot->pointer);
    slot->pointer = nullptr;
    if (!slot->prev) {
        stackentry *spare = new_entry();
        spare->next = slot;
        slot->prev = spare;
    }
    stackhead = slot->prev;
    slot->length = NO_LENGTH;
    return slot;
}

void pop_underflow()
{
    error(eFATAL, "Popped too much.");
    leave_interpreter(1); // not reached: a fatal error ends the run
}

stackentry *pop_mismatch(stackentry *popped, int expected)
{
    const int found = popped->type;
    if (expected == stSTRING_OR_NUMBER && (found == stSTRING || found == stNUMBER))
        return popped;
    if (expected == stSTRING_OR_NUMBER_ARRAYREF &&
        (found == stSTRINGARRAYREF || found == stNUMBERARRAYREF))
        return popped;
    char expected_desc[DESC_SIZE], found_desc[DESC_SIZE];
    stackdesc(expected, expected_desc);
    stackdesc(found, found_desc);
    char message[2 * DESC_SIZE + 40];
    std::snprintf(message, sizeof message, "expected %s but found %s", expected_desc, found_desc);
    if (expected != stSTRING && expected != stNUMBER && expected != stSTRING_OR_NUMBER) {
        error(eFATAL, message);
        return popped;
    }
    stackentry *substitute = push();
    if (expected == stNUMBER) {
        substitute->type = stNUMBER;
        substitute->value = 0;
    } else {
        substitute->type = stSTRING;
        substitute->pointer = my_strdup("");
    }
    error(eERROR, message);
    return substitute;
}

void push_string(const char *text)
{
    if (!text)
        text = "";
    push_string(text, std::strlen(text));
}

void push_string(const char *text, std::size_t length)
{
    char *copy = string_block(length + 1);
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    push_owned_string(copy, length);
}

namespace
{
[[noreturn]] void string_allocation_failed(std::size_t needed)
{
    errorf(eFATAL, "Can't malloc %zu bytes of memory", needed);
    leave_interpreter(1); // not reached: a fatal error ends the run
}
} // namespace

char *string_with_room(char *text, std::size_t needed, bool generous)
{
    if (text && malloc_usable_size(text) >= needed + SLACK)
        return text;
    if (needed > allocation_limit)
        string_allocation_failed(needed);
    void *grown = nullptr;
    // The doubled room is only a wish: when it cannot be had, the exact size decides.
    if (generous)
        grown = std::realloc(
            text, (needed <= allocation_limit / 2 ? 2 * needed : allocation_limit) + SLACK);
    if (!grown)
        grown = std::realloc(text, needed + SLACK);
    if (!grown)
        string_allocation_failed(needed);
    return static_cast<char *>(grown);
}

char *pop_string_owned()
{
    stackentry *entry = pop(stSTRING);
    auto *text = static_cast<char *>(entry->pointer);
    entry->pointer = nullptr;
    return text ? text : my_strdup("");
}

stackentry *top_entry()
{
    return stackhead->next;
}

int stack_depth()
{
    int depth = 0;
    for (stackentry *e = stackhead->next; e && e != stackroot; e = e->next)
        depth++;
    return depth;
}

void stackdesc(int type, char *buffer)
{
    static const char *const descriptions[] = {
        "a goto",
        "a string",
        "a reference to a string array",
        "a number",
        "a reference to a numeric array",
        "a label",
        "a return address for gosub",
        "a return address for a subroutine",
        "nothing",
        "the root of the stack",
        "anything",
        "a string or a number",
        "reference to a string or an array",
        nullptr,
        "string for switch",
        "number for switch",
    };
    if (type >= 0 && type <= stSWITCH_NUMBER && descriptions[type])
        std::snprintf(buffer, DESC_SIZE, "%s", descriptions[type]);
    else
        std::snprintf(buffer, DESC_SIZE, "type %d", type);
}

void swap()
{
    stackentry *top = stackhead->next;
    stackentry *below = top ? top->next : nullptr;
    if (top == stackroot || !top || !below || below == stackroot) {
        error(eERROR, "Nothing to swap on stack !");
        return;
    }
    swap_top_entries();
}

void duplicate()
{
    const double value = stackhead->next->value;
    push_number(value);
}

void pushname(const char *text)
{
    push_string(text);
}

// PUSHDBL carries its own copy of the constant.
void create_pushdbl(double x)
{
    command *cmd = add_command(cPUSHDBL, nullptr);
    auto *value = static_cast<double *>(my_malloc(sizeof(double)));
    *value = x;
    cmd->pointer = value;
}

// PUSHSTR carries its own copy of the text.
void create_pushstr(const char *text)
{
    command *cmd = add_command(cPUSHSTR, nullptr);
    cmd->pointer = my_strdup(text);
}

// Pushes the carried number. Advances.
void pushdbl(command *cmd)
{
    push_number(*static_cast<const double *>(cmd->pointer));
}

// Pushes a fresh copy of the carried text. Advances.
void pushstr(command *cmd)
{
    push_string(static_cast<const char *>(cmd->pointer));
}

// Pushes the marker below the arguments of a call. Advances.
void pushfree(command *)
{
    stackentry *entry = push();
    entry->type = stFREE;
}

// Drops the top entry, whatever its type. Advances.
void pop_any(command *)
{
    pop(stANY);
}

void swap_cmd(command *)
{
    swap();
}

void duplicate_cmd(command *)
{
    duplicate();
}
