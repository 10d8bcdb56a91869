// Arrays: descriptors, DIM, element access through DOARRAY, references and shape queries.
// Depends on the symbols (arrays are symbols of type array), the value stack and labels.
#include "interpreter/arrays.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/sysinfo.h>

#include "builtins/functions.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/flow.h"
#include "interpreter/names.h"
#include "interpreter/operations.h"
#include "interpreter/stack.h"
#include "interpreter/subroutines.h"
#include "interpreter/symbols.h"

namespace
{
// Number of elements of an array (the product of its extents).
long element_count(const array *arr)
{
    long total = 1;
    for (int i = 0; i < arr->dimensions; i++)
        total *= arr->bounds[i];
    return total;
}

[[noreturn]] void allocation_failed(double bytes)
{
    // Exact up to 2^53; beyond that the digits a double would print are noise.
    if (bytes < 9007199254740992.0)
        errorf(eFATAL, "Can't malloc %.0f bytes of memory", bytes);
    else
        errorf(eFATAL, "Can't malloc %.6g bytes of memory", bytes);
    leave_interpreter(1); // not reached: a fatal error ends the run
}

// Memory and swap of the machine: a request beyond them can never be met. The kernel may
// grant such a block lazily and end the process once it is touched, so it is refused here.
double memory_limit()
{
    struct sysinfo info {
    };
    if (sysinfo(&info) != 0)
        return static_cast<double>(LONG_MAX / 2);
    return (static_cast<double>(info.totalram) + static_cast<double>(info.totalswap)) *
           static_cast<double>(info.mem_unit ? info.mem_unit : 1);
}

// Whether `needed` bytes may be asked for at all.
bool may_allocate(double needed)
{
    return needed < static_cast<double>(LONG_MAX / 2) && needed <= memory_limit() &&
           (allocation_limit >= MAX_ALLOCATION || needed <= static_cast<double>(allocation_limit));
}

// A zeroed element block; zero bits are the number 0 and the null pointer. `needed` also
// counts the blocks that a string array's elements get once written.
void *allocate_elements(double count, std::size_t size, double needed)
{
    if (!may_allocate(needed))
        allocation_failed(needed);
    const double bytes = count * static_cast<double>(size);
    void *block = std::calloc(static_cast<std::size_t>(count), size);
    if (!block)
        allocation_failed(bytes);
    return block;
}
} // namespace

const char unset_element_text[1] = "";

char *own_element_text(char **slot)
{
    if (*slot == UNSET_ELEMENT)
        *slot = my_strdup("");
    return *slot;
}

void free_element_text(char *text)
{
    if (text != UNSET_ELEMENT)
        my_free(text);
}

namespace
{
// The lengths of string elements as their last stores left them, so that appending to an
// element never measures it. An entry holds while its slot still holds its text and no
// change of elements outside the stores came after it (a new generation forgets them all):
// a text is changed or freed elsewhere only by the in-place changes, TOKEN and SPLIT, DIM
// growth and the release of an array.
struct known_length {
    char *const *slot;
    const char *text;
    std::size_t length;
    unsigned generation;
};
constexpr std::size_t KNOWN_LENGTHS = 64;
known_length known_lengths[KNOWN_LENGTHS];
unsigned length_generation = 1;

known_length &known_length_at(char *const *slot)
{
    return known_lengths[(reinterpret_cast<std::uintptr_t>(slot) / sizeof(char *)) % KNOWN_LENGTHS];
}

// Records the length of the text a store just put into `slot`, or forgets the slot.
void remember_length(char *const *slot, int length)
{
    known_length &known = known_length_at(slot);
    if (length >= 0)
        known = {slot, *slot, static_cast<std::size_t>(length), length_generation};
    else if (known.slot == slot)
        known.slot = nullptr;
}

// The length of the element text in `slot`: remembered, else measured.
std::size_t element_length(char *const *slot)
{
    const known_length &known = known_length_at(slot);
    if (known.slot == slot && known.text == *slot && known.generation == length_generation)
        return known.length;
    return *slot ? std::strlen(*slot) : 0;
}
} // namespace

void forget_element_lengths()
{
    if (++length_generation == 0) {
        std::memset(known_lengths, 0, sizeof known_lengths);
        length_generation = 1;
    }
}

array *create_array(char kind, int dimensions)
{
    auto *arr = static_cast<array *>(my_malloc(sizeof(array)));
    std::memset(arr->bounds, 0, sizeof arr->bounds);
    arr->dimensions = dimensions;
    arr->elements = nullptr;
    arr->capacity = 0;
    arr->kind = kind;
    arr->texts_owned = false;
    return arr;
}

void free_array(array *arr)
{
    if (!arr)
        return;
    forget_element_lengths();
    if (arr->kind == 's' && arr->elements && arr->dimensions > 0) {
        const long total = element_count(arr);
        auto **strings = static_cast<char **>(arr->elements);
        for (long i = 0; i < total; i++)
            free_element_text(strings[i]);
    }
    std::free(arr->elements);
    my_free(arr);
}

long ind_to_off(const int *indices, const array *arr)
{
    long offset = 0, factor = 1;
    for (int i = 0; i < MAX_DIMENSIONS && arr->bounds[i]; i++) {
        offset += indices[i] * factor;
        factor *= arr->bounds[i];
    }
    return offset;
}

void off_to_ind(long offset, const array *arr, int *indices)
{
    for (int i = 0; i < MAX_DIMENSIONS; i++) {
        if (!arr->bounds[i]) {
            indices[i] = 0;
            continue;
        }
        indices[i] = static_cast<int>(offset % arr->bounds[i]);
        offset /= arr->bounds[i];
    }
}

// DIM name with the element kind letter in tag; args counts the indices on first use.
// PUSHFREE indices... DIM
void create_dim(const char *name, char kind)
{
    command *cmd = add_command(cDIM, name);
    cmd->tag = kind;
    cmd->args = -1;
}

// PUSHFREE indices... [value] DOARRAY, the access kind in tag.
void create_doarray(const char *name, int access)
{
    command *cmd = add_command(cDOARRAY, name);
    cmd->tag = access;
    cmd->args = -1;
}

// PUSHARRAYREF name with the reference type in args.
void create_pusharrayref(const char *name, int type)
{
    command *cmd = add_command(cPUSHARRAYREF, name);
    cmd->args = type;
}

void mark_array_argument()
{
    if (lastcmd && lastcmd->type == cPUSHARRAYREF)
        lastcmd->tag = arARGUMENT;
}

// REQUIRE ARRAYLINK: ARRAYLINK name with the reference type in args and the subroutine's
// name in pointer.
void create_arraylink(const char *name, int type, const char *sub)
{
    command *cmd = add_command(cARRAYLINK, name);
    cmd->args = type;
    cmd->pointer = my_strdup(sub);
}

// array-reference [dimension] ARRAYDIMENSION / ARRAYSIZE. The empty name puts the command
// on the subroutine's name chain, so its cached symbol is cleared with the locals.
void create_query_array(int type)
{
    add_command(type, "");
}

namespace
{
// Pops the DIM's indices into new extents, last source index first. False after a message.
bool pop_extents(command *cmd, const array *old, double *extents, bool *grows)
{
    *grows = !old;
    for (int i = 0; i < cmd->args; i++) {
        const double index = std::trunc(pop_number());
        if (!(index >= 1)) {
            errorf(eERROR, "array index %d is less or equal zero", cmd->args - i);
            return false;
        }
        double extent = index + 1;
        if (old) {
            if (old->bounds[i] >= extent)
                extent = old->bounds[i];
            else
                *grows = true;
        }
        extents[i] = extent;
    }
    return true;
}

// Whether the new extents only make the first source index (the last extent, whose
// elements lie one after the other in storage) larger: the old elements then keep their
// offsets.
bool grows_by_first_index(const array *old, const double *extents)
{
    for (int i = 0; i + 1 < old->dimensions; i++)
        if (extents[i] != old->bounds[i])
            return false;
    return true;
}

// Grows `arr` to `count` elements within its room: the new places get what new elements
// hold (0, or the shared empty text; the room is zero).
void grow_in_place(array *arr, const double *extents, long count)
{
    const long old_count = element_count(arr);
    arr->bounds[arr->dimensions - 1] = static_cast<int>(extents[arr->dimensions - 1]);
    arr->texts_owned = false;
    if (arr->kind == 's') {
        auto **strings = static_cast<char **>(arr->elements);
        for (long i = old_count; i < count; i++)
            strings[i] = UNSET_ELEMENT;
    }
}

// A zeroed block with room for twice the old elements when that is more than `count` and
// can be had, so that an array grown again and again by its first index is copied only now
// and then; null otherwise (the exact block is then made).
void *block_with_room(long old_count, long count, std::size_t size, char kind, long *capacity)
{
    const double wish = 2.0 * static_cast<double>(old_count);
    if (wish <= static_cast<double>(count) ||
        !may_allocate(wish * (kind == 's' ? static_cast<double>(size) + 32.0 : size)))
        return nullptr;
    void *block = std::calloc(static_cast<std::size_t>(wish), size);
    if (block)
        *capacity = static_cast<long>(wish);
    return block;
}

// Moves the old elements into the new array: all at once when they keep their offsets.
void move_elements(const array *old, array *arr, bool same_offsets)
{
    const std::size_t size = arr->kind == 's' ? sizeof(char *) : sizeof(double);
    const long old_count = element_count(old);
    if (same_offsets) {
        std::memcpy(arr->elements, old->elements, static_cast<std::size_t>(old_count) * size);
        return;
    }
    int indices[MAX_DIMENSIONS];
    for (long off = 0; off < old_count; off++) {
        off_to_ind(off, old, indices);
        const long to = ind_to_off(indices, arr);
        if (arr->kind == 's')
            static_cast<char **>(arr->elements)[to] = static_cast<char **>(old->elements)[off];
        else
            static_cast<double *>(arr->elements)[to] = static_cast<double *>(old->elements)[off];
    }
}

// Builds the grown (or new) array and moves the old elements into it.
array *build_array(char kind, int dimensions, const double *extents, array *old)
{
    const std::size_t size = kind == 's' ? sizeof(char *) : sizeof(double);
    double total = 1;
    for (int i = 0; i < dimensions; i++) {
        total *= extents[i];
        if (total >= static_cast<double>(LONG_MAX / 16))
            allocation_failed(total * size);
    }
    for (int i = 0; i < dimensions; i++) {
        if (extents[i] > static_cast<double>(INT_MAX))
            allocation_failed(total * size);
    }
    const long count = static_cast<long>(total);
    // A string element gets a small heap block of its own once it is written; the estimate
    // counts one, though the unset elements share theirs.
    const double needed = total * (kind == 's' ? size + 32.0 : size);
    if (!may_allocate(needed))
        allocation_failed(needed);
    const bool same_offsets = old && grows_by_first_index(old, extents);
    long capacity = 0;
    // The elements come first: a refused block then leaves no descriptor behind.
    void *elements =
        same_offsets ? block_with_room(element_count(old), count, size, kind, &capacity) : nullptr;
    if (!elements)
        elements = allocate_elements(total, size, needed);
    forget_element_lengths();
    array *arr = create_array(kind, dimensions);
    for (int i = 0; i < dimensions; i++)
        arr->bounds[i] = static_cast<int>(extents[i]);
    arr->elements = elements;
    arr->capacity = capacity;
    if (old) {
        move_elements(old, arr, same_offsets);
        std::free(old->elements);
        my_free(old);
    }
    // Every string element holds a string; the places no old element moved to get the
    // shared empty one.
    if (kind == 's') {
        auto **strings = static_cast<char **>(arr->elements);
        for (long i = 0; i < count; i++)
            if (!strings[i])
                strings[i] = UNSET_ELEMENT;
    }
    return arr;
}

// The new element count when an array grown by its first index fits its room; else 0.
long count_in_room(const array *old, const double *extents)
{
    if (!old->capacity || !grows_by_first_index(old, extents))
        return 0;
    const double total = static_cast<double>(element_count(old)) /
                         old->bounds[old->dimensions - 1] * extents[old->dimensions - 1];
    return total <= static_cast<double>(old->capacity) ? static_cast<long>(total) : 0;
}
} // namespace

// Creates or grows an array; never shrinks or clears one. Pops the indices and the marker.
// Advances; on an error the stack keeps its entries and the run ends.
void dim(command *cmd)
{
    if (cmd->args < 0)
        cmd->args = count_args(false);
    if (cmd->args < 0) {
        error(eERROR, "only numerical indices allowed for arrays");
        return;
    }
    const bool local = cmd->tag == 'd' || cmd->tag == 's';
    const char kind = (cmd->tag == 's' || cmd->tag == 'S') ? 's' : 'd';
    symbol *sym = get_sym(cmd->name, syARRAY, local ? amADD_LOCAL : amADD_GLOBAL);
    if (find_subroutine(cmd->name)) {
        errorf(eERROR, "array '%s()' conflicts with user subroutine", strip(cmd->name));
        return;
    }
    if (cmd->args > MAX_DIMENSIONS) {
        error(eERROR, "more than 10 indices");
        return;
    }
    auto *old = static_cast<array *>(sym->pointer);
    if (old && old->dimensions != cmd->args) {
        errorf(eERROR, "cannot change dimension of '%s()' from %d to %d", strip(cmd->name),
               old->dimensions, cmd->args);
        return;
    }
    double extents[MAX_DIMENSIONS];
    bool grows;
    if (!pop_extents(cmd, old, extents, &grows))
        return;
    pop(stFREE);
    if (!grows)
        return;
    if (const long count = old ? count_in_room(old, extents) : 0) {
        grow_in_place(old, extents, count);
        return;
    }
    sym->pointer = build_array(kind, cmd->args, extents, old);
}

namespace
{
// The array a DOARRAY works on, resolved on first use; null after a message.
array *doarray_target(command *cmd)
{
    if (!cmd->symbol)
        cmd->symbol = get_sym(cmd->name, syARRAY, amSEARCH);
    auto *sym = static_cast<symbol *>(cmd->symbol);
    if (!sym || !sym->pointer) {
        errorf(eERROR, "'%s()' is neither array nor subroutine", strip(cmd->name));
        return nullptr;
    }
    return static_cast<array *>(sym->pointer);
}

// Pushes a reference to the whole array, for `a()` without indices.
void push_whole_array(command *cmd)
{
    pop(stFREE);
    stackentry *entry = push();
    entry->type = cmd->tag != daREAD_NUMBER ? stSTRINGARRAYREF : stNUMBERARRAYREF;
    entry->pointer = my_strdup(cmd->name);
}
} // namespace

namespace
{
// Commands looked at after a string element's read for the store of its statement.
constexpr int LEND_SCAN_LIMIT = 64;

// The entries a command of a lending statement pops, by its type (each pushes one); -1
// for a command that ends the scan.
int entries_popped(const command *c)
{
    switch (c->type) {
    case cPUSHDBL:
    case cPUSHSTR:
    case cPUSHDBLSYM:
    case cPUSHSTRSYM:
    case cPUSHFREE:
        return 0;
    case cNEGATE:
    case cNOT:
        return 1;
    case cDBLADD:
    case cDBLMIN:
    case cDBLMUL:
    case cDBLDIV:
    case cDBLPOW:
    case cLT:
    case cGT:
    case cLE:
    case cGE:
    case cEQ:
    case cNE:
    case cSTREQ:
    case cSTRNE:
    case cSTRLT:
    case cSTRLE:
    case cSTRGT:
    case cSTRGE:
    case cAND:
    case cOR:
    case cCONCAT:
        return 2;
    case cFUNCTION:
        return computes_only(c->args) ? function_arity(c->args) : -1;
    case cDOARRAY: // a numeric element: it cannot be the string array, whatever its name
        return c->tag == daREAD_NUMBER && c->args >= 0 ? c->args + 1 : -1;
    default:
        return -1;
    }
}

// Whether the string element read `read` may hand its element's own block to its entry
// instead of a copy: the commands after it, up to the store of the same array that ends
// the statement, read no string element and call nothing, and they turn the read's entry
// into the value that store takes, never reaching below it. The indices that store takes
// are then the entries below the read's marker, and nothing sees the element between the
// read and the store, which replaces it anyway. Kept in the read's `jump`: the store when
// it may, the read itself when it may not; null while a command after it has not decided
// yet between an array and a call, so that the scan is made again.
command *lending_store(command *read)
{
    if (read->jump)
        return read->jump;
    int depth = 1; // the read's entry
    int seen = 0;
    for (command *c = read->next; c != cmdhead && seen < LEND_SCAN_LIMIT; c = c->next, seen++) {
        if (c->type == cFUNCTION_OR_ARRAY ||
            (c->type == cDOARRAY && c->tag == daREAD_NUMBER && c->args < 0))
            return nullptr;
        if (c->type == cDOARRAY && c->tag == daSTORE_STRING) {
            const bool lends = depth == 1 && std::strcmp(c->name, read->name) == 0;
            return read->jump = lends ? c : read;
        }
        const int pops = entries_popped(c);
        if (pops < 0 || pops > depth)
            break;
        depth += 1 - pops;
    }
    return read->jump = read;
}

// Whether the store below the popped marker of a string element read addresses the same
// element (`offset`): its indices are there, numbers in range, above its marker.
bool store_below_addresses(const array *arr, long offset)
{
    element_offset at;
    const stackentry *entry = stackhead->next;
    for (int i = 0; i < arr->dimensions; i++) {
        if (entry->type != stNUMBER || !at.add(entry->value, arr->bounds[i]))
            return false;
        entry = entry->next;
    }
    return at.offset == offset && entry->type == stFREE && !entry->pointer;
}

// Pushes the string element in `slot` for a read: its own block when the statement's store
// replaces it (see lending_store), so that `a$(i) = a$(i) + x$` appends in place with room
// to grow, as for a variable; a copy otherwise.
void push_element(command *cmd, array *arr, long offset, char **slot)
{
    const bool lends = cmd == current && fast_paths() && lending_store(cmd) && cmd->jump != cmd &&
                       store_below_addresses(arr, offset);
    if (!lends) {
        push_string(*slot);
        return;
    }
    if (*slot == UNSET_ELEMENT) {
        push_string("", 0);
    } else {
        stackentry *entry = push();
        entry->type = stSTRING;
        entry->length = static_cast<int>(element_length(slot));
        entry->pointer = *slot;
        *slot = UNSET_ELEMENT;
        arr->texts_owned = false;
    }
    appending_entry = stackhead->next;
}

// Takes the string away from the popped entry, with its length where the entry knows it.
char *pop_text(int *length)
{
    stackentry *entry = pop(stSTRING);
    auto *text = static_cast<char *>(entry->pointer);
    entry->pointer = nullptr;
    if (!text) {
        *length = 0;
        return my_strdup("");
    }
    *length = entry->length;
    return text;
}

// Stores `text` into `slot`, remembering its length when known (else NO_LENGTH).
void store_element(char **slot, char *text, int length)
{
    free_element_text(*slot);
    *slot = text;
    remember_length(slot, length);
}
} // namespace

// Reads, stores or references one element: pops the marker, the indices and, for the
// store kinds, the value; the read kinds push the element. Advances; on an error nothing
// is pushed and the run ends.
void doarray(command *cmd)
{
    array *arr = doarray_target(cmd);
    if (!arr)
        return;
    const int access = cmd->tag;
    const bool store = access == daSTORE_NUMBER || access == daSTORE_STRING;
    if (cmd->args < 0) {
        const int count = count_args(store);
        if (count < 0) {
            error(eERROR, "only numerical indices allowed for arrays");
            return;
        }
        cmd->args = count;
    }
    if (cmd->args == 0) {
        push_whole_array(cmd);
        return;
    }
    if (arr->dimensions == 0) {
        errorf(eERROR, "array parameter '%s()' has not been supplied", strip(cmd->name));
        return;
    }
    if (cmd->args != arr->dimensions) {
        errorf(eERROR, "%d indices supplied, %d expected for '%s()'", cmd->args, arr->dimensions,
               strip(cmd->name));
        return;
    }
    double number = 0;
    char *text = nullptr;
    int text_length = NO_LENGTH;
    if (access == daSTORE_NUMBER)
        number = pop_number();
    else if (access == daSTORE_STRING)
        text = pop_text(&text_length);
    element_offset at;
    for (int i = 0; i < arr->dimensions; i++) {
        const double index = pop_number();
        if (!at.add(index, arr->bounds[i])) {
            errorf(eERROR, "index %d (=%d) out of range", arr->dimensions - i, to_int(index));
            my_free(text);
            return;
        }
    }
    const long offset = at.offset;
    pop(stFREE);
    switch (access) {
    case daREAD_NUMBER:
        push_number(static_cast<double *>(arr->elements)[offset]);
        break;
    case daSTORE_NUMBER:
        static_cast<double *>(arr->elements)[offset] = number;
        break;
    case daREAD_STRING:
        push_element(cmd, arr, offset, static_cast<char **>(arr->elements) + offset);
        break;
    case daSTORE_STRING:
        store_element(static_cast<char **>(arr->elements) + offset, text, text_length);
        break;
    default: { // the element's own string, for changes in place; the consumer lets go of it
        char **slot = static_cast<char **>(arr->elements) + offset;
        remember_length(slot, NO_LENGTH);
        stackentry *entry = push();
        entry->type = stSTRING;
        entry->pointer = own_element_text(slot);
        break;
    }
    }
}

namespace
{
// A user subroutine that a call argument `name()` stands for, when no array of that name
// is in reach: such a PUSHARRAYREF calls it without arguments. Decided on first use.
command *argument_call_target(command *cmd)
{
    if (cmd->tag != arARGUMENT)
        return nullptr;
    cmd->tag = arDECIDED;
    symbol *sym = get_sym(cmd->name, syARRAY, amSEARCH);
    if (sym && sym->pointer)
        return nullptr;
    return find_subroutine(cmd->name);
}
} // namespace

// Pushes a reference (type in args) holding a copy of the array's name. As a call argument
// the name of a subroutine without array calls that subroutine instead, and its value
// becomes the argument. Advances.
void pusharrayref(command *cmd)
{
    if (cmd->tag == arARGUMENT)
        cmd->jump = argument_call_target(cmd);
    if (cmd->jump) {
        push()->type = stFREE;
        push_call_return(cmd);
        current = cmd->jump;
        return;
    }
    stackentry *entry = push();
    entry->type = cmd->args;
    entry->pointer = my_strdup(cmd->name);
}

// Links an array parameter to the caller's array, or gives it a placeholder when the
// caller supplied none. Pops the reference. Advances.
void arraylink(command *cmd)
{
    if (get_sym(cmd->name, syARRAY, amSEARCH_VERY_LOCAL)) {
        errorf(eERROR, "'%s()' already defined within this subroutine", strip(cmd->name));
        return;
    }
    stackentry *ref = pop(cmd->args);
    const auto *caller_name = static_cast<const char *>(ref->pointer);
    symbol *target = caller_name ? get_sym(caller_name, syARRAY, amSEARCH_PRE) : nullptr;
    symbol *local = get_sym(cmd->name, syARRAY, amADD_LOCAL);
    if (target && target->pointer) {
        link_symbols(local, target);
        return;
    }
    if (debugging())
        error(eDEBUG, "creating dummy array");
    local->pointer = create_array(cmd->args == stSTRINGARRAYREF ? 's' : 'd', 0);
    if (debugging())
        errorf(eDEBUG, "creating 0-dimensional dummy array '%s()'", strip(cmd->name));
}

// ARRAYDIMENSION pops an array reference and pushes its number of dimensions; ARRAYSIZE
// pops a dimension number first and pushes the highest index of that dimension. Advances.
void query_array(command *cmd)
{
    double dimension = 0;
    if (cmd->type == cARRAYSIZE)
        dimension = std::trunc(pop_number());
    stackentry *ref = pop(stSTRING_OR_NUMBER_ARRAYREF);
    const auto *name = static_cast<const char *>(ref->pointer);
    if (!cmd->symbol && name)
        cmd->symbol = get_sym(name, syARRAY, amSEARCH);
    auto *sym = static_cast<symbol *>(cmd->symbol);
    if (!sym || !sym->pointer) {
        errorf(eERROR, "array '%s()' is not defined", strip(name ? name : ""));
        return;
    }
    const auto *arr = static_cast<const array *>(sym->pointer);
    if (cmd->type == cARRAYDIMENSION) {
        push_number(arr->dimensions);
        return;
    }
    if (!(dimension >= 1 && dimension <= arr->dimensions)) {
        errorf(eERROR, "only indices between 1 and %d allowed", arr->dimensions);
        return;
    }
    push_number(arr->bounds[arr->dimensions - static_cast<int>(dimension)] - 1);
}
