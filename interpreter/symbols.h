// Symbols and scopes: variables in a stack of symbol lists, lookup modes, locals, statics,
// and the variable commands that cache their symbol in the command.
#pragma once

#include <vector>

#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"

struct symstack;

constexpr int sySTRING = 0, syNUMBER = 1, syFREE = 2, syARRAY = 3;

// Lookup modes of get_sym.
constexpr int amSEARCH = 0, amSEARCH_PRE = 1, amADD_LOCAL = 2, amADD_GLOBAL = 3,
              amSEARCH_VERY_LOCAL = 4;

struct symbol {
    int type;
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

struct symstack {
    symbol *first;
    symbol *last; // appending stays O(1)
    symstack *inner;
    symstack *outer;
};

extern symstack *symroot, *symhead;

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
inline symbol *find_local(int key, int type)
{
    if (static_cast<unsigned>(key) >= local_index_size)
        return nullptr;
    for (symbol *s = local_index[key]; s && s->owner == symhead; s = s->shadow)
        if (s->type == type)
            return s;
    return nullptr;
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
// list or without room, and the debug level.
void pushsymlist_full();
void popsymlist_full();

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
    list->inner = nullptr;
    list->outer = symhead;
    symhead->inner = list;
    symhead = list;
}

// Releases the symbols of `list` (what they own, their places in the local index, their
// records) and returns how many there were. A number owns nothing, and says so only when
// `traced`.
inline int release_locals(symstack *list, bool traced)
{
    int count = 0;
    for (symbol *s = list->first; s; s = s->next) {
        if (traced || s->link || s->type != syNUMBER)
            release_symbol(s);
        // The first local of its number in this list hides one of an outer list (or none);
        // a later one of the same number hides only that first one.
        if (!s->shadow || s->shadow->owner != list)
            local_index[s->key] = s->shadow;
        count++;
    }
    // The records go back to the pool in list order, so the next call takes them in the
    // order it creates its locals again and finds each name already in place.
    if (count && spare_records.symbol_count + count <= SPARE_LIMIT) {
        list->last->next = spare_records.symbols;
        spare_records.symbols = list->first;
        spare_records.symbol_count += count;
    } else {
        free_symbol_records(list->first);
    }
    return count;
}

// Frees the innermost list and its symbols (not the global list).
inline void popsymlist()
{
    symstack *list = symhead;
    if (!list || list == symroot)
        return;
    if (debugging() || spare_records.list_count >= SPARE_LIMIT) {
        popsymlist_full();
        return;
    }
    release_locals(list, false);
    symhead = list->outer;
    symhead->inner = nullptr;
    list->outer = spare_records.lists;
    spare_records.lists = list;
    spare_records.list_count++;
}
void freesym(symbol *sym);
// Value of a string variable: its string, or "" when it has none yet.
const char *symbol_string(const symbol *sym);

void create_makelocal(const char *name, int type);
void create_makestatic(const char *name, int type);
void create_numparam();
int count_args(bool skip_top);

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
// clearrefs of a chain whose fields are not collected yet, and at the debug level.
void clearrefs_walk(command *start);

// Empties the symbol cache of every named command from here to the chain's end. Advances.
// Inline, so that the executor's own form of CLEARREFS clears without a call.
inline void clearrefs(command *cmd)
{
    // A closing CLEARREFS carries the chain's start (the opening one) in its pointer.
    command *start = cmd->pointer ? static_cast<command *>(cmd->pointer) : cmd;
    const auto *fields = static_cast<const cache_fields *>(start->symbol);
    if (!fields || debugging()) {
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
void makelocal(command *cmd);
void makestatic(command *cmd);
void numparam(command *cmd);
// Creates the predefined variables (tovos$).
void create_predefined_symbols();
