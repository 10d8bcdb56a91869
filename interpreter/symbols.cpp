// Symbols and scopes. Names are resolved on a command's first execution and cached in its
// `symbol` field; subroutines clear those caches on entry and exit.
#include "interpreter/symbols.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frontend/buffers.h"
#include "interpreter/arrays.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/names.h"
#include "interpreter/stack.h"
#include "interpreter/subroutines.h"

symstack *symroot, *symhead;
long call_depth, max_call_depth = DEFAULT_MAX_CALL_DEPTH;
symbol **local_index;
unsigned local_index_size;

namespace
{
const char *array_suffix(int type)
{
    return type == syARRAY ? "()" : "";
}

// Every name gets a number on its first lookup; symbols and commands keep it, so that
// finding a name in a list compares numbers instead of strings. The table holds its own
// copies of the names and is emptied when a new global list is made (a new run).
std::unordered_map<std::string_view, int> key_table;
std::vector<std::unique_ptr<char[]>> key_names;

// The global list indexed by key, one index per symbol type: a subroutine resolves its
// names again on every call, and a walk of every global per name would make calls slow in
// programs with many globals. Globals live until the whole list is freed.
std::vector<symbol *> global_index[syARRAY + 1];

// Every chain's cache fields (see cache_fields), built when the subroutine is compiled
// completely, and kept until the next run.
std::vector<std::unique_ptr<cache_fields>> ref_lists;

// The storage behind local_index, one slot per name's number.
std::vector<symbol *> local_slots;

// Every call plan of the run, kept until the next run (their entry commands point at them).
// Never destroyed: the lists of calls still under way when the process ends lie in their
// plans' chunks, and the lists outside them stay reachable through theirs.
std::vector<std::unique_ptr<call_plan>> &call_plans = *new std::vector<std::unique_ptr<call_plan>>;

void clear_local_index()
{
    local_slots.clear();
    local_index = nullptr;
    local_index_size = 0;
}

[[gnu::noinline]] void grow_local_index()
{
    local_slots.resize(key_names.size() + 1);
    local_index = local_slots.data();
    local_index_size = static_cast<unsigned>(local_slots.size());
}

// Makes a new local of the innermost list the one its number finds; the local it hides
// comes back when the list is popped.
inline void index_local(symbol *sym)
{
    const auto key = static_cast<unsigned>(sym->key);
    if (key >= local_index_size)
        grow_local_index();
    sym->owner = symhead;
    sym->shadow = local_index[key];
    local_index[key] = sym;
}

bool indexed_type(int type)
{
    return type >= 0 && type <= syARRAY;
}

void append_symbol(symstack *list, symbol *sym)
{
    if (list->last)
        list->last->next = sym;
    else
        list->first = sym;
    list->last = sym;
    if (list == symroot && indexed_type(sym->type)) {
        auto &index = global_index[sym->type];
        if (index.size() <= static_cast<std::size_t>(sym->key))
            index.resize(key_names.size() + 1);
        if (!index[sym->key])
            index[sym->key] = sym;
    }
}

// Searches one list by walking it, as the messages of the debug level count the symbols a
// search compares; counts them.
symbol *planned_count(symstack *list);

symbol *search_list(symstack *list, int key, int type, int *compared)
{
    // A planned call's numparams without a record counts where its entry would have made it.
    const bool count_apart = list->plan && list->plan->first;
    if (count_apart) {
        ++*compared;
        if (type == syNUMBER && key == list->plan->keys[0])
            return planned_count(list);
    }
    for (symbol *s = list->first; s; s = s->next) {
        if (count_apart && is_count_apart(list, s))
            continue;
        ++*compared;
        if (s->key == key && s->type == type)
            return s;
    }
    return nullptr;
}
} // namespace

int name_key(const char *name)
{
    if (!name)
        name = "";
    auto found = key_table.find(name);
    if (found != key_table.end())
        return found->second;
    const std::size_t length = std::strlen(name);
    auto copy = std::make_unique<char[]>(length + 1);
    std::memcpy(copy.get(), name, length + 1);
    const int key = static_cast<int>(key_names.size()) + 1;
    key_table.emplace(std::string_view(copy.get(), length), key);
    key_names.push_back(std::move(copy));
    return key;
}

symbol_spares spare_records;

namespace
{

// A fresh symbol of the given name and key. A recycled record that held the same name
// keeps it; the pool hands records out in the order their list had them, so a call gets
// back the records (and names) of the call before.
// Gives a record the name (a copy in its own buffer, which grows when needed).
[[gnu::noinline]] void set_name(symbol *sym, const char *name, int key)
{
    const std::size_t length = std::strlen(name);
    if (sym->name && sym->name_room <= length) {
        my_free(sym->name);
        sym->name = nullptr;
    }
    if (!sym->name) {
        sym->name = static_cast<char *>(my_malloc(length + 1));
        sym->name_room = static_cast<unsigned>(length + 1);
    }
    std::memcpy(sym->name, name, length + 1);
    sym->key = key;
}

[[gnu::noinline]] symbol *fresh_record()
{
    auto *sym = static_cast<symbol *>(my_malloc(sizeof(symbol)));
    sym->name = nullptr;
    sym->key = 0;
    return sym;
}

inline symbol *new_symbol(int type, const char *name, int key)
{
    symbol *sym = spare_records.symbols;
    if (sym) {
        spare_records.symbols = sym->next;
        spare_records.symbol_count--;
    } else {
        sym = fresh_record();
    }
    if (sym->key != key || !sym->name)
        set_name(sym, name, key);
    sym->type = type;
    sym->link = nullptr;
    sym->next = nullptr;
    sym->pointer = nullptr;
    sym->value = 0;
    sym->owner = nullptr;
    sym->shadow = nullptr;
    return sym;
}

} // namespace

void release_symbol(symbol *sym)
{
    if (sym->link) {
        if (debugging())
            errorf(eDEBUG, "removing linked symbol '%s'", sym->name);
    } else if (sym->type == sySTRING) {
        if (debugging())
            errorf(eDEBUG, "removing string symbol '%s'", sym->name);
        my_free(sym->pointer);
    } else if (sym->type == syARRAY) {
        if (debugging())
            errorf(eDEBUG, "removing array symbol '%s()'", sym->name);
        free_array(static_cast<array *>(sym->pointer));
    } else if (debugging()) {
        errorf(eDEBUG, "removing numeric symbol '%s'", sym->name);
    }
    sym->pointer = nullptr;
}

symbol *create_symbol(int type, const char *name)
{
    if (!name)
        name = "";
    return new_symbol(type, name, name_key(name));
}

namespace
{
[[gnu::noinline]] void report_local(const char *name, int type)
{
    errorf(eDEBUG, "created local symbol %s%s", name, array_suffix(type));
}

// Creates a symbol at the end of the innermost list, without searching it first.
inline symbol *add_local(const char *name, int key, int type)
{
    symbol *sym = new_symbol(type, name, key);
    append_symbol(symhead, sym);
    if (symhead != symroot)
        index_local(sym);
    if (debugging())
        report_local(name, type);
    return sym;
}

// add_local inside a subroutine with the fast paths on, the case of every call's parameters.
inline symbol *add_local_untraced(const char *name, int key, int type)
{
    symbol *sym = new_symbol(type, name, key);
    symstack *list = symhead;
    if (list->last)
        list->last->next = sym;
    else
        list->first = sym;
    list->last = sym;
    index_local(sym);
    return sym;
}
} // namespace

symbol *get_sym(const char *name, int type, int mode)
{
    if (!name)
        return nullptr;
    return get_sym_key(name, name_key(name), type, mode);
}

namespace
{
// The innermost list's symbol of that key and type, if any.
inline symbol *find_in_list(const symstack *list, int key, int type)
{
    for (symbol *s = list->first; s; s = s->next)
        if (s->key == key && s->type == type)
            return s;
    return nullptr;
}

// The global of that key and type, if any.
inline symbol *find_global(int key, int type)
{
    if (!indexed_type(type))
        return find_in_list(symroot, key, type);
    const auto &index = global_index[type];
    return static_cast<std::size_t>(key) < index.size() ? index[key] : nullptr;
}
} // namespace

symbol *get_sym_key(const char *name, int key, int type, int mode)
{
    if (!name)
        return nullptr;
    if (fast_paths()) {
        // The same search without the counting for the messages.
        const symstack *start = mode == amSEARCH_PRE && symhead->outer ? symhead->outer : symhead;
        symbol *found = start == symroot   ? find_global(key, type)
                        : start == symhead ? find_local(key, type)
                                           : find_in_list(start, key, type);
        if (!found && start != symroot && mode != amADD_LOCAL && mode != amSEARCH_VERY_LOCAL)
            found = find_global(key, type);
        if (found)
            return found->link ? found->link : found;
        if (mode == amADD_LOCAL)
            return add_local(name, key, type);
        if (mode == amADD_GLOBAL) {
            symbol *sym = new_symbol(type, name, key);
            append_symbol(symroot, sym);
            return sym;
        }
        return nullptr;
    }
    symstack *list = symhead;
    if (mode == amSEARCH_PRE && list->outer)
        list = list->outer;
    int compared = 0, searched = 0;
    for (;;) {
        searched++;
        if (symbol *found = search_list(list, key, type, &compared)) {
            symbol *result = found->link ? found->link : found;
            if (debugging()) {
                if (found->link)
                    errorf(eDEBUG,
                           "found symbol '%s%s', linked to %s after searching %d symbol(s) in "
                           "%d stack(s)",
                           name, array_suffix(type), found->link->name, compared, searched);
                else
                    errorf(eDEBUG,
                           "found symbol '%s%s' after searching %d symbol(s) in %d stack(s)", name,
                           array_suffix(type), compared, searched);
            }
            return result;
        }
        if (mode == amSEARCH_VERY_LOCAL)
            return nullptr;
        if (mode == amADD_LOCAL || list == symroot)
            break;
        list = symroot;
    }
    if (mode == amADD_LOCAL)
        return add_local(name, key, type);
    if (mode == amADD_GLOBAL) {
        symbol *sym = new_symbol(type, name, key);
        append_symbol(symroot, sym);
        if (debugging())
            errorf(eDEBUG, "created global symbol %s%s", name, array_suffix(type));
        return sym;
    }
    return nullptr;
}

void link_symbols(symbol *sym, symbol *target)
{
    sym->link = target;
    if (debugging())
        errorf(eDEBUG, "linking symbol '%s' to '%s'", sym->name, target->name);
}

namespace
{
// The global list of a new run: names get new numbers, so recycled records forget theirs.
[[gnu::noinline]] void start_run(symstack *list)
{
    symroot = list;
    call_depth = 0;
    for (auto &index : global_index)
        index.clear();
    key_table.clear();
    key_names.clear();
    clear_local_index();
    ref_lists.clear();
    call_plans.clear();
    for (symbol *s = spare_records.symbols; s; s = s->next)
        s->key = 0;
}

[[gnu::noinline]] symstack *fresh_list()
{
    return static_cast<symstack *>(my_malloc(sizeof(symstack)));
}

} // namespace

void free_symbol_records(symbol *first)
{
    for (symbol *s = first; s;) {
        symbol *next = s->next;
        my_free(s->name);
        my_free(s);
        s = next;
    }
}

void pushsymlist_full()
{
    symstack *list = spare_records.lists;
    if (list) {
        spare_records.lists = list->outer;
        spare_records.list_count--;
    } else {
        list = fresh_list();
    }
    list->first = list->last = nullptr;
    list->outer = symhead;
    list->plan = nullptr;
    if (!symhead)
        start_run(list);
    symhead = list;
    if (list != symroot && ++call_depth > max_call_depth)
        call_depth_exceeded();
}

void call_depth_exceeded()
{
    // The message names the line of the call, whichever way the call was entered: its
    // address is the first one below the arguments.
    for (stackentry *e = stackhead->next; e && e != stackroot; e = e->next) {
        if (e->type == stRETADDCALL) {
            current = static_cast<command *>(e->pointer);
            break;
        }
    }
    errorf(eFATAL, "subroutine calls nested deeper than %ld levels", max_call_depth);
    leave_interpreter(1); // not reached: a fatal error ends the run
}

void popsymlist_full()
{
    symstack *list = symhead;
    if (!list || list == symroot)
        return;
    const bool traced = debugging();
    const int count = release_locals(list, traced);
    if (traced)
        errorf(eDEBUG, "removed symbol list with %d symbols", count);
    drop_innermost_list(list);
}

void freesym(symbol *sym)
{
    release_symbol(sym);
    if (spare_records.symbol_count < SPARE_LIMIT) {
        sym->next = spare_records.symbols;
        spare_records.symbols = sym;
        spare_records.symbol_count++;
        return;
    }
    my_free(sym->name);
    my_free(sym);
}

const char *symbol_string(const symbol *sym)
{
    return sym->pointer ? static_cast<const char *>(sym->pointer) : "";
}

namespace
{
// The symbol a variable command refers to, found (or created globally) on first use.
// The command keeps its name's number in `tag`.
int command_key(command *cmd, const char *name)
{
    if (!cmd->tag)
        cmd->tag = name_key(name);
    return cmd->tag;
}

// The symbol of a variable command's name as get_sym_key finds (or creates) it; with the
// fast paths on, a name already known as a local or a global is found without its call.
symbol *look_up_variable(command *cmd, int type)
{
    const int key = command_key(cmd, cmd->name);
    symbol *found = nullptr;
    if (fast_paths() && indexed_type(type)) {
        found = find_local(key, type);
        if (!found)
            found = find_global(key, type);
        if (found && found->link)
            found = found->link;
    }
    return found ? found : get_sym_key(cmd->name, key, type, amADD_GLOBAL);
}

// The symbol of a variable command, kept in the command after the first lookup; with the
// fast paths on, a command with a slot takes its parameter record, or looks up again.
symbol *cached_symbol(command *cmd, int type)
{
    if (cmd->slot && fast_paths()) {
        symbol *sym = slot_variable(cmd);
        return sym ? sym : look_up_variable(cmd, type);
    }
    if (!cmd->symbol && cmd->name)
        cmd->symbol = look_up_variable(cmd, type);
    return static_cast<symbol *>(cmd->symbol);
}
} // namespace

// Pushes the variable's value. Advances.
void pushdblsym(command *cmd)
{
    push_number(cached_symbol(cmd, syNUMBER)->value);
}

// Pops a number into the variable. Advances.
void popdblsym(command *cmd)
{
    const double value = pop_number();
    cached_symbol(cmd, syNUMBER)->value = value;
}

bool (*push_string_shortcut)(command *cmd, symbol *sym);

// Pushes a copy of the variable's string; with the fast paths on, the commands after it may
// let it push less (see push_string_shortcut). Advances.
void pushstrsym(command *cmd)
{
    symbol *sym = cached_symbol(cmd, sySTRING);
    if (fast_paths() && push_string_shortcut && push_string_shortcut(cmd, sym))
        return;
    push_string(symbol_string(sym), symbol_length(sym));
}

// Pops a string into the variable, replacing its old one. Advances.
void popstrsym(command *cmd)
{
    stackentry *entry = pop(stSTRING);
    auto *text = static_cast<char *>(entry->pointer);
    const std::size_t length = entry_length(entry);
    entry->pointer = nullptr;
    if (!text)
        text = my_strdup("");
    set_symbol_string(cached_symbol(cmd, sySTRING), text, length);
}

// Pushes the variable's own string (no copy) for in-place changes; the consumer clears the
// entry's pointer after use. A variable without a string gets an empty one first, so the
// change lands in the variable. Advances.
void pushstrptr(command *cmd)
{
    symbol *sym = cached_symbol(cmd, sySTRING);
    if (!sym->pointer)
        sym->pointer = my_strdup("");
    // The consumer changes the text in place: token$ shortens it.
    sym->length = NO_LENGTH;
    stackentry *entry = push();
    entry->type = stSTRING;
    entry->pointer = sym->pointer;
}

void pushsymlist_cmd(command *)
{
    pushsymlist();
}
void popsymlist_cmd(command *)
{
    popsymlist();
}

namespace
{
// Commands that are named but never cache a symbol: calls, declarations and the chain's
// start. A FUNCTION_OR_ARRAY becomes a call on its first run when a subroutine of its name
// exists, and subroutines are never removed; without one yet it may become an array access.
bool never_caches(const command *cmd)
{
    const int type = cmd->type;
    return type == cCALL || type == cQCALL || type == cMAKELOCAL || type == cMAKESTATIC ||
           type == cCLEARREFS || cmd->slot ||
           ((type == cFUNCTION_OR_ARRAY || type == cSTRINGFUNCTION_OR_ARRAY) &&
            find_subroutine(cmd->name));
}
} // namespace

void clearrefs_walk(command *start)
{
    if (fast_paths()) {
        auto fields = std::make_unique<cache_fields>();
        for (command *c = start->nextref; c; c = c->nextref) {
            if (!never_caches(c))
                fields->push_back(&c->symbol);
            c->symbol = nullptr;
        }
        start->symbol = fields.get();
        ref_lists.push_back(std::move(fields));
        return;
    }
    int count = 0;
    for (command *c = start->nextref; c; c = c->nextref) {
        c->symbol = nullptr;
        count++;
    }
    errorf(eDEBUG, "removed references from %d symbols", count);
}

// LOCAL: MAKELOCAL carries the name and, in args, the symbol type.
void create_makelocal(const char *name, int type)
{
    command *cmd = add_command(cMAKELOCAL, name);
    cmd->args = type;
}

// STATIC: MAKESTATIC carries the name with the subroutine suffix and the symbol type.
void create_makestatic(const char *name, int type)
{
    command *cmd = add_command(cMAKESTATIC, name);
    cmd->args = type;
}

void create_numparam()
{
    add_command(cNUMPARAM, nullptr);
}

// Creates a local variable, refusing a second one of the same name. Advances.
void makelocal(command *cmd)
{
    if (!cmd->name)
        return;
    const int key = command_key(cmd, cmd->name);
    const bool defined =
        symhead != symroot && fast_paths()
            ? find_local(key, cmd->args) != nullptr
            : get_sym_key(cmd->name, key, cmd->args, amSEARCH_VERY_LOCAL) != nullptr;
    if (defined) {
        errorf(eERROR, "local variable '%s' already defined within this subroutine",
               strip(cmd->name));
        return;
    }
    add_local(cmd->name, key, cmd->args);
}

// Creates a local that links to a hidden global under the suffixed name. Advances.
void makestatic(command *cmd)
{
    const char *at = std::strchr(cmd->name, '@');
    char *plain = at ? my_strndup(cmd->name, at - cmd->name) : my_strdup(cmd->name);
    if (get_sym(plain, cmd->args, amSEARCH_VERY_LOCAL)) {
        errorf(eERROR, "static variable '%s' already defined within this subroutine",
               strip(cmd->name));
    } else {
        symbol *global = get_sym(cmd->name, cmd->args, amADD_GLOBAL);
        symbol *local = get_sym(plain, cmd->args, amADD_LOCAL);
        link_symbols(local, global);
    }
    my_free(plain);
}

int count_args(bool skip_top)
{
    stackentry *e = stackhead->next;
    if (skip_top && e && e != stackroot)
        e = e->next;
    int count = 0;
    bool all_numbers = true;
    for (; e && e->type != stROOT; e = e->next) {
        if (e->type == stFREE)
            return all_numbers ? count : -count;
        if (e->type != stNUMBER)
            all_numbers = false;
        count++;
    }
    return -1;
}

namespace
{
// The parameter commands after a NUMPARAM, looked at once and kept in its args as
// 1 + 2 * n + closed: the first n parameters are each REQUIRE t, MAKELOCAL x, then
// POPDBLSYM x for a number or POPSTRSYM x for a string, their names all different (and no
// number named like numparams); closed when REQUIRE (nothing) and POP follow them.
int parameter_shape(command *cmd, int numparams_key)
{
    int n = 0;
    command *last = cmd;
    for (;; n++) {
        command *require = last->next;
        if (require->type != cREQUIRE || (require->args != stNUMBER && require->args != stSTRING))
            break;
        const int kind = require->args == stNUMBER ? syNUMBER : sySTRING;
        command *make = require->next;
        if (make->type != cMAKELOCAL || !make->name || make->args != kind)
            break;
        command *store = make->next;
        if (store->type != (kind == syNUMBER ? cPOPDBLSYM : cPOPSTRSYM) || !store->name)
            break;
        const int key = command_key(make, make->name);
        if (command_key(store, store->name) != key || (kind == syNUMBER && key == numparams_key))
            break;
        bool repeated = false;
        command *earlier = cmd->next->next;
        for (int i = 0; i < n; i++, earlier = earlier->next->next->next)
            repeated = repeated || (earlier->tag == key && earlier->args == kind);
        if (repeated)
            break;
        last = store;
    }
    const command *require = last->next;
    const bool closed =
        require->type == cREQUIRE && require->args == stFREE && require->next->type == cPOP;
    return 1 + 2 * n + (closed ? 1 : 0);
}

// Runs the parameter commands that follow NUMPARAM as they would run one by one, for as
// long as each of them would succeed: the n parameters of the shape, each with an argument
// of its type on top, then REQUIRE (nothing) and POP with the marker on top. Anything else
// (a missing or surplus argument, a wrong type, an array parameter, a name defined twice)
// stops it before that command, which then runs itself and reports what it reports. Leaves
// `current` on the last command it ran.
void take_parameters(command *cmd, int shape)
{
    // The new list holds numparams alone, so no parameter can be defined already.
    if (symhead->first != symhead->last)
        return;
    const int n = (shape - 1) / 2;
    command *last = cmd;
    for (int i = 0; i < n; i++) {
        command *require = last->next, *make = require->next, *store = make->next;
        stackentry *top = stackhead->next;
        if (top->type != require->args)
            return;
        symbol *sym = add_local_untraced(make->name, make->tag, make->args);
        // A store with a slot keeps no symbol: no CLEARREFS empties its cache, so a symbol
        // kept there would outlive the call (its forms find the record by slot or name).
        if (!store->slot)
            store->symbol = sym;
        if (make->args == syNUMBER) {
            sym->value = top->value;
            stackhead = top;
        } else {
            popstrsym(store);
        }
        current = last = store;
    }
    if ((shape - 1) % 2 && stackhead->next->type == stFREE) {
        stackhead = stackhead->next;
        current = last->next->next;
    }
}
} // namespace

// Sets the local "numparams" to the number of arguments above the marker. Advances.
// Whatever their types: count_args gives a negative count when an argument is no number.
// The qualified name is built once and kept in the command. With the fast paths on it runs
// the parameter commands after it too (take_parameters) and advances past them.
namespace
{
[[gnu::noinline]] void name_numparams(command *cmd)
{
    char name[LIBRARY_PATH_SIZE + 16];
    std::snprintf(name, sizeof name, "%s.numparams",
                  cmd->lib && cmd->lib->shortname ? cmd->lib->shortname : "main");
    cmd->pointer = my_strdup(name);
    cmd->tag = name_key(name);
}

// NUMPARAM outside every subroutine, and at the debug level or in plain mode.
[[gnu::noinline]] void numparam_traced(command *cmd)
{
    const int count = count_args(false);
    get_sym_key(static_cast<const char *>(cmd->pointer), cmd->tag, syNUMBER, amADD_LOCAL)->value =
        count < 0 ? -count : count;
}
} // namespace

void numparam(command *cmd)
{
    if (!cmd->pointer)
        name_numparams(cmd);
    if (symhead == symroot || !fast_paths()) {
        numparam_traced(cmd);
        return;
    }
    const char *name = static_cast<const char *>(cmd->pointer);
    const int key = cmd->tag;
    // The entries above the marker, as count_args counts them without their sign.
    int count = 0;
    for (const stackentry *e = stackhead->next; e->type != stFREE; e = e->next) {
        if (e == stackroot) {
            count = 1;
            break;
        }
        count++;
    }
    symbol *sym = symhead->first ? find_local(key, syNUMBER) : nullptr;
    if (!sym)
        sym = add_local_untraced(name, key, syNUMBER);
    else if (sym->link)
        sym = sym->link;
    sym->value = count;
    if (!cmd->args)
        cmd->args = parameter_shape(cmd, key);
    take_parameters(cmd, cmd->args);
}

call_plan no_plan;

call_plan::~call_plan()
{
    for (const chunk &c : chunks)
        my_free(c.blocks);
}

namespace
{
// The plan of an entry of the planned shape (see call_plan), or null.
std::unique_ptr<call_plan> make_plan(command *entry)
{
    command *clear = entry->next;
    if (clear->type != cCLEARREFS || clear->pointer)
        return nullptr;
    command *count = clear->next;
    if (count->type != cNUMPARAM)
        return nullptr;
    if (!count->pointer)
        name_numparams(count);
    if (!count->args)
        count->args = parameter_shape(count, count->tag);
    const int shape = count->args;
    if ((shape - 1) % 2 == 0)
        return nullptr;
    auto plan = std::make_unique<call_plan>();
    plan->params = (shape - 1) / 2;
    plan->numbers_only = true;
    plan->kinds.push_back(syNUMBER);
    plan->keys.push_back(count->tag);
    plan->names.push_back(static_cast<const char *>(count->pointer));
    command *last = count;
    for (int i = 0; i < plan->params; i++) {
        // The shape holds numbers and strings only.
        command *require = last->next, *make = require->next;
        plan->kinds.push_back(make->args);
        plan->numbers_only = plan->numbers_only && make->args == syNUMBER;
        plan->keys.push_back(make->tag);
        plan->names.push_back(make->name);
        last = make->next;
    }
    plan->clear = clear;
    plan->numparam = count;
    plan->body = last->next->next->next; // past REQUIRE (nothing) and POP
    for (int key : plan->keys)
        if (static_cast<unsigned>(key) >= local_index_size)
            grow_local_index();
    return plan;
}
} // namespace

namespace
{
// The kind of variable a command reads or writes by name: syNUMBER, sySTRING, or -1.
int variable_kind(int type)
{
    switch (type) {
    case cPUSHDBLSYM:
    case cPOPDBLSYM:
        return syNUMBER;
    case cPUSHSTRSYM:
    case cPOPSTRSYM:
    case cPUSHSTRPTR:
        return sySTRING;
    default:
        return -1;
    }
}

// Gives each variable command of the subroutine that names numparams or a parameter its
// slot, so that it finds its record without a lookup (slot_variable), and collects the
// caches to clear again without them. The entry's own stores, which run only in a call that
// does not take the plan, then find the local they store into by its name.
void give_slots(call_plan *plan)
{
    // numparams gets a record when a variable command of the subroutine names it, or
    // when there is no parameter: a block holds one record at least.
    plan->first = plan->params > 0 ? 1 : 0;
    for (command *c = plan->clear->nextref; c; c = c->nextref)
        if (variable_kind(c->type) == syNUMBER && c->name &&
            command_key(c, c->name) == plan->keys[0])
            plan->first = 0;
    plan->records = plan->params + 1 - plan->first;
    plan->stride = sizeof(symstack) + sizeof(symbol) * static_cast<std::size_t>(plan->records);
    for (command *c = plan->clear->nextref; c; c = c->nextref) {
        const int kind = variable_kind(c->type);
        if (kind < 0 || !c->name)
            continue;
        const int key = command_key(c, c->name);
        for (int i = plan->first; i <= plan->params; i++) {
            if (plan->keys[static_cast<std::size_t>(i)] == key &&
                plan->kinds[static_cast<std::size_t>(i)] == kind) {
                c->slot = i - plan->first + 1;
                c->slot_plan = plan;
                c->symbol = nullptr;
                break;
            }
        }
    }
    // The caches to clear, collected again without the slots' and now, so that a call
    // whose chain has none skips its clearing.
    plan->clear->symbol = nullptr;
    if (fast_paths())
        clearrefs_walk(plan->clear);
    const auto *fields = static_cast<const cache_fields *>(plan->clear->symbol);
    plan->clears = !fields || !fields->empty();
}
} // namespace

call_plan *plan_call(command *entry)
{
    std::unique_ptr<call_plan> plan = make_plan(entry);
    call_plan *result = plan ? plan.get() : &no_plan;
    if (plan) {
        give_slots(plan.get());
        call_plans.push_back(std::move(plan));
    }
    entry->pointer = result;
    return result;
}

namespace
{
// Chunks start small, since most subroutines never nest deeply, and grow to this many blocks.
constexpr std::size_t FIRST_CHUNK_BLOCKS = 8, LAST_CHUNK_BLOCKS = 8192;
// Chunks of a plan that stay, however far a recursion went back up (see previous_record_chunk).
constexpr std::size_t KEPT_CHUNK_BYTES = 1 << 20;

char *new_record_chunk(call_plan *plan, std::size_t count)
{
    // A failed allocation names the subroutine's line.
    current = plan->numparam;
    const auto records = static_cast<std::size_t>(plan->records);
    const auto first = static_cast<std::size_t>(plan->first);
    auto *blocks = static_cast<char *>(my_malloc(plan->stride * count));
    for (std::size_t b = 0; b < count; b++) {
        symbol *block = block_records(blocks + b * plan->stride);
        for (std::size_t r = 0; r < records; r++) {
            symbol *sym = block + r;
            const std::size_t i = r + first;
            sym->type = plan->kinds[i];
            sym->length = NO_LENGTH;
            sym->link = nullptr;
            sym->next = r + 1 < records ? sym + 1 : nullptr;
            // The entry commands keep the names for the whole run; a block's records are
            // never pooled or renamed, so they borrow them.
            sym->name = const_cast<char *>(plan->names[i]);
            sym->pointer = nullptr;
            sym->value = 0;
            sym->name_room = 0;
            sym->key = plan->keys[i];
            sym->owner = nullptr;
            sym->shadow = nullptr;
        }
    }
    return blocks;
}

void use_record_chunk(call_plan *plan, std::size_t index, bool full)
{
    const call_plan::chunk &c = plan->chunks[index];
    plan->in_use = index;
    plan->base = c.blocks;
    plan->end = c.blocks + c.count * plan->stride;
    plan->top = full ? plan->end : plan->base;
}
} // namespace

void next_record_chunk(call_plan *plan)
{
    const std::size_t index = plan->base ? plan->in_use + 1 : 0;
    if (index == plan->chunks.size()) {
        const std::size_t count = index == 0
                                      ? FIRST_CHUNK_BLOCKS
                                      : std::min(2 * plan->chunks.back().count, LAST_CHUNK_BLOCKS);
        plan->chunks.push_back({new_record_chunk(plan, count), count});
    }
    use_record_chunk(plan, index, false);
}

void previous_record_chunk(call_plan *plan)
{
    use_record_chunk(plan, plan->in_use - 1, true);
    // The first chunks stay while they take little room, so that a recursion going down
    // and up again and again does not make them anew each time.
    std::size_t kept = 0;
    for (const call_plan::chunk &c : plan->chunks)
        kept += c.count * plan->stride;
    while (plan->chunks.size() > plan->in_use + 2 && kept > KEPT_CHUNK_BYTES) {
        kept -= plan->chunks.back().count * plan->stride;
        my_free(plan->chunks.back().blocks);
        plan->chunks.pop_back();
    }
}

void record_blocks_out_of_order()
{
    error(eFATAL, "internal error: subroutine records given back out of order");
    leave_interpreter(1); // not reached: a fatal error ends the run
}

command *enter_call_with_strings(command *call, call_plan *plan)
{
    return enter_planned_call<true>(call, plan);
}

namespace
{
// The numparams of `list`, a planned call's without a record for it in the block: the one
// a lookup made before, else a new one at the list's end.
symbol *planned_count(symstack *list)
{
    for (symbol *s = list->first; s; s = s->next)
        if (is_count_apart(list, s))
            return s;
    const call_plan *plan = list->plan;
    symbol *count = new_symbol(syNUMBER, plan->names[0], plan->keys[0]);
    append_symbol(list, count);
    if (list == symhead)
        index_local(count);
    count->value = plan->params;
    return count;
}
} // namespace

void forget_slot_caches()
{
    for (const auto &plan : call_plans)
        for (command *c = plan->clear->nextref; c; c = c->nextref)
            if (c->slot)
                c->symbol = nullptr;
}

symbol *count_of_planned_call(int key, int type)
{
    const call_plan *plan = symhead->plan;
    if (!plan || !plan->first || key != plan->keys[0] || type != syNUMBER)
        return nullptr;
    return planned_count(symhead);
}

void report_count_apart(const symstack *list)
{
    if (debugging())
        errorf(eDEBUG, "removing numeric symbol '%s'", list->plan->names[0]);
}

void release_block_strings(call_plan *plan, symbol *block)
{
    for (int i = 1; i <= plan->params; i++) {
        if (plan->kinds[i] == sySTRING) {
            symbol *param = block + (i - plan->first);
            my_free(param->pointer);
            param->pointer = nullptr;
        }
    }
}

void create_predefined_symbols()
{
    // Created under its plain name; plain names are found by every file's lookup (see
    // the qualification rule in names.cpp), so main and libraries read the same variable.
    symbol *os = get_sym("tovos$", sySTRING, amADD_GLOBAL);
    my_free(os->pointer);
    os->pointer = my_strdup("BeOS");
    os->length = 4;
}
