// Symbols and scopes: variables in a stack of symbol lists, lookup modes, locals, statics,
// and the variable commands that cache their symbol in the command.
#pragma once

#include <cstring>
#include <vector>

#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"

struct symstack;

constexpr int sySTRING = 0, syNUMBER = 1, syFREE = 2, syARRAY = 3;

// Lookup modes of get_sym.
constexpr int amSEARCH = 0, amSEARCH_PRE = 1, amADD_LOCAL = 2, amADD_GLOBAL = 3,
              amSEARCH_VERY_LOCAL = 4;

struct symbol {
    int type;
    // The length of a string variable's text, or NO_LENGTH; read only while `pointer` is
    // set, so a record that drops its string needs no update.
    int length;
    symbol *link;
    symbol *next;
    char *name;
    void *pointer; // owned string of a string variable, or the array descriptor
    double value;
    unsigned name_room; // bytes allocated for `name`, so that a recycled record reuses it
    int key;            // the name's number (see name_key): equal names, equal keys
    // A local's list, and the local of the same name made before it (in this or an outer
    // list), which local_index gives back when this one's list is popped.
    symstack *owner;
    symbol *shadow;
};

struct call_plan;

struct symstack {
    symbol *first;
    symbol *last; // appending stays O(1)
    symstack *outer;
    // The planned call whose block of records starts the list (see enter_call), or null.
    call_plan *plan;
};

extern symstack *symroot, *symhead;

// What a call of a subroutine whose parameters are numbers and strings does on entry,
// worked out on its first call with the fast paths on: PUSHSYMLIST, CLEARREFS, NUMPARAM and the
// parameters' REQUIRE MAKELOCAL POPDBLSYM (or POPSTRSYM), then REQUIRE POP for the
// argument marker. The locals these make (numparams, then the parameters) are always the
// same names in the same order, so each call takes them as one block of records made for
// this subroutine, names in place, and gives the block back when its list is popped.
// numparams, which always equals the parameters' number in such a call, has a record only
// when the subroutine names it; else a lookup makes one (see find_local).
struct call_plan {
    int params;                      // the parameters
    bool numbers_only;               // no string parameter
    std::vector<int> kinds;          // the locals' types: syNUMBER or sySTRING
    std::vector<int> keys;           // the name numbers of numparams and the parameters
    std::vector<const char *> names; // theirs, kept by the entry commands
    // The local of the block's first record (0: numparams, 1: the first parameter), and the
    // records of a block: the locals from `first` on.
    int first = 0, records = 0;
    command *clear;     // the opening CLEARREFS
    bool clears = true; // its chain has caches to clear (see give_slots)
    command *numparam;  // where an allocation failure is reported
    command *body;      // the command after the marker's POP
    // A block is the call's list followed by its records (list_of_block), `stride` bytes.
    // The blocks of the calls under way, one after the other in chunks made once: calls
    // nest, so blocks are given back in the reverse order of their taking, and a call takes
    // the next block of the chunk in use (`top`, up to `end`). A chunk (its records linked
    // and named) lives while a call uses it and one more is kept ahead, so a recursion
    // that goes up and down across a chunk's end allocates nothing, and one that returns
    // from a great depth gives its memory back.
    struct chunk {
        char *blocks;
        std::size_t count; // blocks in the chunk
    };
    std::vector<chunk> chunks;
    std::size_t in_use = 0; // the chunk `top` lies in, once there is one
    std::size_t stride = 0;
    char *base = nullptr, *top = nullptr, *end = nullptr;
    ~call_plan();
};

// The first record of the block at `at` in a chunk, and the list that leads the block.
inline symbol *block_records(char *at)
{
    return reinterpret_cast<symbol *>(at + sizeof(symstack));
}
inline symstack *list_of_block(symbol *block)
{
    return reinterpret_cast<symstack *>(reinterpret_cast<char *>(block) - sizeof(symstack));
}
static_assert(sizeof(symstack) % alignof(symbol) == 0);

// The plan of a subroutine whose calls run their entry commands one by one.
extern call_plan no_plan;
// The plan of the subroutine whose PUSHSYMLIST is `entry`, worked out once and kept in the
// command's `pointer`; no_plan when its entry is of another shape.
call_plan *plan_call(command *entry);
// Makes the next chunk the one in use, allocating it on its first use.
void next_record_chunk(call_plan *plan);
// Makes the chunk before the one in use (which is empty now) the one in use, and frees the
// chunks past the one it keeps ahead.
void previous_record_chunk(call_plan *plan);
// Ends the run when a block given back is not the one taken last.
[[noreturn]] void record_blocks_out_of_order();

symbol *get_sym(const char *name, int type, int mode);
// The number of a name: names are compared by these numbers, so a lookup costs no string
// comparison. Never 0. Variable commands, MAKELOCAL and NUMPARAM keep their name's number
// in the command's `tag` after the first run.
int name_key(const char *name);
// get_sym with the name's number given (name_key(name)).
symbol *get_sym_key(const char *name, int key, int type, int mode);

// The latest local of each name's number, over every list of a subroutine: a local
// of the innermost list is the first one of its number whose owner is symhead, so finding
// it costs no walk of the list. Slot 0 (no number yet) is always empty.
extern symbol **local_index;
extern unsigned local_index_size;

// The innermost list's local of that number and type, not following its link; null when
// there is none, and always null outside every subroutine.
// The numparams of a planned call whose block has no record for it, made now (see
// call_plan); null for any other name.
symbol *count_of_planned_call(int key, int type);
// Whether `s` is the numparams of such a call, made by a lookup after the call began: the
// debug level's messages show it where the entry commands would have made it, first.
inline bool is_count_apart(const symstack *list, const symbol *s)
{
    const call_plan *plan = list->plan;
    return plan && plan->first && s->type == syNUMBER && s->key == plan->keys[0];
}
// The debug level's message of the release of such a numparams, made or not.
void report_count_apart(const symstack *list);

inline symbol *find_local(int key, int type)
{
    // A planned call's block is not in the index: it is found by walking it.
    const symstack *list = symhead;
    const call_plan *plan = list->plan;
    if (plan)
        for (int i = 0; i < plan->records; i++)
            if (list->first[i].key == key && list->first[i].type == type)
                return list->first + i;
    if (static_cast<unsigned>(key) < local_index_size)
        for (symbol *s = local_index[key]; s && s->owner == symhead; s = s->shadow)
            if (s->type == type)
                return s;
    return plan && plan->first ? count_of_planned_call(key, type) : nullptr;
}

// What the first run of a variable command inside a subroutine finds when its name is a
// local of the innermost list: the symbol (or the one it links to), as get_sym would
// return it. Null when the name's number is not known yet (0), outside every subroutine,
// or when the name is no local; the command's routine then resolves it. For the executor,
// which fills a command's cache with it without calling the routine.
inline symbol *innermost_local(int key, int type)
{
    symbol *s = find_local(key, type);
    return s && s->link ? s->link : s;
}
symbol *create_symbol(int type, const char *name);
void link_symbols(symbol *sym, symbol *target);

// The record a variable command with a slot (see command::slot) names when the innermost
// list is a planned call of its subroutine: the list starts with the call's block, and
// nothing in the list can hide a block record (LOCAL and STATIC refuse a parameter's
// name), so the record at the slot is the one a lookup would find. Null when the innermost
// list is no planned call of the command's subroutine.
inline symbol *slot_variable(const command *cmd)
{
    const symstack *list = symhead;
    return list->plan == cmd->slot_plan ? list->first + (cmd->slot - 1) : nullptr;
}

// The variable of a variable command for the fast paths, without a routine: its cached
// symbol, its parameter record, or the innermost list's local of its name (then cached,
// except for a command with a slot, whose cache stays empty with the fast paths on: its
// record changes with every call, and CLEARREFS does not clear it). Null when the name is
// no local and not cached yet.
[[gnu::always_inline]] inline symbol *fast_variable(command *cmd, int type)
{
    if (cmd->symbol)
        return static_cast<symbol *>(cmd->symbol);
    if (cmd->slot) {
        symbol *s = slot_variable(cmd);
        return s ? s : innermost_local(cmd->tag, type);
    }
    return static_cast<symbol *>(cmd->symbol = innermost_local(cmd->tag, type));
}

// Empties the caches that commands with a slot filled while the fast paths were off (the
// debug level caches and clears them as it does any other), when they come back on.
void forget_slot_caches();

// The variable a variable command has already found: its parameter record or its cached
// symbol; null when it would need a lookup. With the fast paths on only.
inline symbol *known_variable(const command *cmd)
{
    return cmd->slot ? slot_variable(cmd) : static_cast<symbol *>(cmd->symbol);
}

// The variable of the POPSTRSYM right after `cmd`, for a routine that stores its string
// there itself and makes the executor step over it: with the fast paths on, `cmd` the
// current command, and once the POPSTRSYM has found its variable; else null.
inline symbol *string_store_after(const command *cmd)
{
    const command *store = cmd->next;
    return store->type == cPOPSTRSYM && cmd == current && fast_paths() ? known_variable(store)
                                                                       : nullptr;
}

// Records of freed symbols and lists, kept for reuse: a subroutine call creates and frees
// the same locals every time, and reusing their records (and the name buffers, which
// usually fit again) makes a call cost no allocation. The pools are capped, so a deep
// recursion does not keep its peak memory forever.
struct symbol_spares {
    symbol *symbols;
    int symbol_count;
    symstack *lists;
    int list_count;
};
extern symbol_spares spare_records;
constexpr int SPARE_LIMIT = 1 << 16;

// Frees what a symbol owns (its string or array), with the debug message of its kind.
void release_symbol(symbol *sym);
// Frees records that the pool has no room for.
void free_symbol_records(symbol *first);
// pushsymlist and popsymlist in every case: the first list of a run, a pool without a
// list or without room, and the debug level or plain mode.
void pushsymlist_full();
void popsymlist_full();

// The lists above the global one (the calls under way), and the most there may be: a
// runaway recursion ends with a fatal message instead of taking the machine's memory.
// TOV_MAX_DEPTH in the environment sets the limit.
constexpr long DEFAULT_MAX_CALL_DEPTH = 2000000;
extern long call_depth, max_call_depth;
// Reports that the calls nest deeper than max_call_depth; does not return.
[[noreturn]] void call_depth_exceeded();

// Appends a new empty list inside the innermost one. Inline (as popsymlist), so that the
// executor's own forms of PUSHSYMLIST and POPSYMLIST run without a call.
inline void pushsymlist()
{
    symstack *list = spare_records.lists;
    if (!list || !symhead) {
        pushsymlist_full();
        return;
    }
    spare_records.lists = list->outer;
    spare_records.list_count--;
    list->first = list->last = nullptr;
    list->outer = symhead;
    list->plan = nullptr;
    symhead = list;
    if (++call_depth > max_call_depth)
        call_depth_exceeded();
}

// Gives back the block of the call whose list was popped: the one taken last.
[[gnu::always_inline]] inline void give_back_block(call_plan *plan, symbol *block)
{
    plan->top -= plan->stride;
    if (block != block_records(plan->top))
        record_blocks_out_of_order();
    if (plan->top == plan->base && plan->in_use > 0)
        previous_record_chunk(plan);
}

// Releases the symbols of `list` (what they own, their places in the local index, their
// records) and returns how many there were. A number owns nothing, and says so only when
// `traced`.
inline int release_locals(symstack *list, bool traced)
{
    int count = 0;
    if (traced && list->plan && list->plan->first) {
        report_count_apart(list);
        count++;
    }
    // A planned call's block is not in the index (see find_local).
    const symbol *indexed = list->plan ? list->first[list->plan->records - 1].next : list->first;
    for (symbol *s = list->first; s; s = s->next) {
        if (traced && is_count_apart(list, s)) {
            count--; // counted and reported first
        } else if (traced || s->link || s->type != syNUMBER) {
            release_symbol(s);
        }
        // The first local of its number in this list hides one of an outer list (or none);
        // a later one of the same number hides only that first one.
        if (s == indexed) {
            if (!s->shadow || s->shadow->owner != list)
                local_index[s->key] = s->shadow;
            indexed = s->next;
        }
        count++;
    }
    symbol *pooled = list->first;
    int pooled_count = count;
    if (list->plan) {
        // The block goes back to its plan; locals made after it go to the pool.
        symbol *block_end = list->first + list->plan->records - 1;
        pooled = block_end->next;
        pooled_count -= list->plan->records;
        block_end->next = nullptr;
        give_back_block(list->plan, list->first);
    }
    // The records go back to the pool in list order, so the next call takes them in the
    // order it creates its locals again and finds each name already in place.
    if (pooled_count && spare_records.symbol_count + pooled_count <= SPARE_LIMIT) {
        list->last->next = spare_records.symbols;
        spare_records.symbols = pooled;
        spare_records.symbol_count += pooled_count;
    } else if (pooled_count) {
        free_symbol_records(pooled);
    }
    return count;
}

// Frees the strings of a planned block's string parameters.
void release_block_strings(call_plan *plan, symbol *block);

// Makes the list outside the innermost one `list` the innermost one, and keeps `list` for
// reuse (or frees it when the pool is full); a planned call's list goes with its block.
inline void drop_innermost_list(symstack *list)
{
    call_depth--;
    symhead = list->outer;
    if (list->plan)
        return;
    if (spare_records.list_count < SPARE_LIMIT) {
        list->outer = spare_records.lists;
        spare_records.lists = list;
        spare_records.list_count++;
    } else {
        my_free(list);
    }
}

// What popsymlist does with the fast paths on for the list of a planned call that holds its
// block alone; false (and nothing done) for any other list. The executor's exits call it
// first, without popsymlist's other tests.
[[gnu::always_inline]] inline bool close_planned_list()
{
    symstack *list = symhead;
    call_plan *plan = list->plan;
    if (!plan || list->last != list->first + plan->records - 1)
        return false;
    if (!plan->numbers_only)
        release_block_strings(plan, list->first);
    call_depth--;
    symhead = list->outer;
    give_back_block(plan, list->first);
    return true;
}

// Frees the innermost list and its symbols (not the global list).
inline void popsymlist()
{
    symstack *list = symhead;
    if (!list || list == symroot)
        return;
    if (!fast_paths()) {
        popsymlist_full();
        return;
    }
    if (close_planned_list())
        return;
    // The list stays readable: a block given back is reused only by the next call.
    release_locals(list, false);
    drop_innermost_list(list);
}
void freesym(symbol *sym);
// Value of a string variable: its string, or "" when it has none yet.
const char *symbol_string(const symbol *sym);
// The length of a string variable's text: the one it keeps, else measured.
inline std::size_t symbol_length(const symbol *sym)
{
    if (!sym->pointer)
        return 0;
    if (sym->length >= 0)
        return static_cast<std::size_t>(sym->length);
    return std::strlen(static_cast<const char *>(sym->pointer));
}
// Gives a string variable `text` (owned, or null) of that length, freeing its old text.
inline void set_symbol_string(symbol *sym, char *text, std::size_t length)
{
    my_free(sym->pointer);
    sym->pointer = text;
    sym->length = static_cast<int>(length);
}

void create_makelocal(const char *name, int type);
void create_makestatic(const char *name, int type);
void create_numparam();
int count_args(bool skip_top);

// The shortcut of PUSHSTRSYM that the string functions offer (push_string_variable), set
// where start-up wires the subsystems together: with the fast paths on, it may push less
// than a copy of the variable's string, or push nothing and return false. Null: a copy.
extern bool (*push_string_shortcut)(command *cmd, symbol *sym);

void pushdblsym(command *cmd);
void popdblsym(command *cmd);
void pushstrsym(command *cmd);
void popstrsym(command *cmd);
void pushstrptr(command *cmd);
void pushsymlist_cmd(command *cmd);
void popsymlist_cmd(command *cmd);

// The cache fields a subroutine's CLEARREFS clears: the `symbol` fields of the commands
// of its name chain that can cache a symbol, collected on the chain's first clearing and
// kept in the opening CLEARREFS's own `symbol` (it names no variable).
using cache_fields = std::vector<void **>;
// clearrefs of a chain whose fields are not collected yet, and at the debug level or in
// plain mode.
void clearrefs_walk(command *start);

// clearrefs for the fast paths, which run only while fast_paths() holds: the fields
// collected on the chain's first clearing are emptied at once.
inline void clear_refs_collected(command *cmd)
{
    // A closing CLEARREFS carries the chain's start (the opening one) in its pointer.
    command *start = cmd->pointer ? static_cast<command *>(cmd->pointer) : cmd;
    const auto *fields = static_cast<const cache_fields *>(start->symbol);
    if (!fields) {
        clearrefs_walk(start);
        return;
    }
    void **const *slot = fields->data(), **const *end = slot + fields->size();
    for (; end - slot >= 4; slot += 4) {
        *slot[0] = nullptr;
        *slot[1] = nullptr;
        *slot[2] = nullptr;
        *slot[3] = nullptr;
    }
    for (; slot != end; ++slot)
        **slot = nullptr;
}

// Empties the symbol cache of every named command from here to the chain's end. Advances.
inline void clearrefs(command *cmd)
{
    if (!fast_paths()) {
        clearrefs_walk(cmd->pointer ? static_cast<command *>(cmd->pointer) : cmd);
        return;
    }
    clear_refs_collected(cmd);
}

// The exit of a subroutine from its closing CLEARREFS `clear` (see is_plain_exit) up to the
// return address: the caches emptied, the innermost list popped.
[[gnu::always_inline]] inline void close_call(command *clear)
{
    const call_plan *plan = symhead->plan;
    if (plan && plan->clear == clear->pointer && !plan->clears && close_planned_list())
        return;
    clear_refs_collected(clear);
    if (!close_planned_list())
        popsymlist();
}

// The block for a new call of the plan, linked and named; its values, owners and shadows
// are the caller's to set.
[[gnu::always_inline]] inline symbol *take_record_block(call_plan *plan)
{
    if (plan->top == plan->end)
        next_record_chunk(plan);
    symbol *block = block_records(plan->top);
    plan->top += plan->stride;
    return block;
}

// The rest of a planned call's entry once `block` holds the arguments and the marker and
// arguments are off the stack: the call's address, the new list with the block, the
// caches emptied. Returns the first command of the body.
[[gnu::always_inline]] inline command *open_activation(command *call, call_plan *plan,
                                                       symbol *block)
{
    if (!plan->first)
        block[0].value = plan->params;
    stackentry *ret = push();
    ret->type = stRETADDCALL;
    ret->pointer = call;
    ret->value = 0;
    symstack *list = list_of_block(block);
    list->first = block;
    list->last = block + plan->records - 1;
    list->outer = symhead;
    list->plan = plan;
    symhead = list;
    if (++call_depth > max_call_depth)
        call_depth_exceeded();
    if (plan->clears)
        clear_refs_collected(plan->clear);
    return plan->body;
}

// The entry of a planned call made by `call`, when each of its commands would take its
// inline form: an argument of each parameter's type is on top of the marker, a string
// handed over to its record as POPSTRSYM takes it. Leaves the stack, the symbol lists and
// the caches as those commands would and returns the first command of the body; else
// changes nothing and returns null. `with_strings` is false for a plan of numbers alone.
template <bool with_strings>
[[gnu::always_inline]] inline command *enter_planned_call(command *call, call_plan *plan)
{
    const auto is_number = [plan](int i) { return !with_strings || plan->kinds[i] == syNUMBER; };
    const int params = plan->params;
    // The last argument is on top, and the last parameter's record is the last one.
    stackentry *e = stackhead->next;
    for (int i = params; i > 0; i--, e = e->next)
        if (e->type != (is_number(i) ? stNUMBER : stSTRING))
            return nullptr;
    if (e->type != stFREE)
        return nullptr;
    stackentry *marker = e;
    symbol *block = take_record_block(plan);
    const int first = plan->first;
    e = stackhead->next;
    for (int i = params; i > 0; i--, e = e->next) {
        symbol *param = block + (i - first);
        if (is_number(i)) {
            param->value = e->value;
        } else {
            auto *text = static_cast<char *>(e->pointer);
            param->length = static_cast<int>(entry_length(e));
            e->pointer = nullptr;
            param->pointer = text ? text : my_strdup("");
        }
    }
    stackhead = marker;
    return open_activation(call, plan, block);
}

// enter_planned_call for a plan with string parameters, out of the executor's way.
command *enter_call_with_strings(command *call, call_plan *plan);

[[gnu::always_inline]] inline command *enter_call(command *call, call_plan *plan)
{
    if (!plan->numbers_only)
        return enter_call_with_strings(call, plan);
    return enter_planned_call<false>(call, plan);
}

void makelocal(command *cmd);
void makestatic(command *cmd);
void numparam(command *cmd);
// Creates the predefined variables (tovos$).
void create_predefined_symbols();
