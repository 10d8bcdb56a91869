// The GUI statement tables against the grammar: every statement and function of the tables
// is compiled from its syntax, with literals in place of its arguments, and what the
// grammar pushes before its command must be exactly the kinds its routine pops. Also the
// order rules of the option-word tables.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "builtins/functions.h"
#include "frontend/buffers.h"
#include "frontend/frontend.h"
#include "gui/options.h"
#include "gui/ti.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/reset.h"
#include "interpreter/startup.h"
#include "tests/unit/core_fixture.h"

namespace
{

template <class Kinds> struct kind_letters;
template <class... Kinds> struct kind_letters<gui_kind::List<Kinds...>> {
    static std::string get() { return (std::string() + ... + letter(Kinds{})); }
    static char letter(gui_kind::Num) { return 'n'; }
    static char letter(gui_kind::Int) { return 'n'; }
    static char letter(gui_kind::Bool) { return 'n'; }
    static char letter(gui_kind::Str) { return 's'; }
};

struct entry {
    const char *name;
    int type; // the command's type code (statements)
    int code; // the function code (functions), else -1
    bool string_result;
    std::string kinds; // 'n' number, 's' string, in source order
    const char *syntax;
};

int type_of_routine(const char *routine)
{
    static const struct {
        const char *routine;
        int type;
    } routines[] = {
#define TYPECODE(number, ident, printable, routine, positions) {#routine, number},
#include "interpreter/typecodes.def"
#undef TYPECODE
    };
    for (const auto &r : routines)
        if (!std::strcmp(r.routine, routine))
            return r.type;
    return -1;
}

std::vector<entry> table_entries()
{
    using namespace gui_kind;
    std::vector<entry> entries;
#define GUI_STATEMENT(routine, name, path, kinds, syntax)                                          \
    entries.push_back({#name, type_of_routine(#routine), -1, false,                                \
                       kind_letters<List<TOV_UNPAREN kinds>>::get(), syntax});
#define GUI_FUNCTION(code, name, path, result, kinds, syntax)                                      \
    entries.push_back({#name, cFUNCTION, code, std::is_same_v<result, Str>,                        \
                       kind_letters<List<TOV_UNPAREN kinds>>::get(), syntax});
#define GUI_QUERY(name, path, result, kinds, word)
#include "gui/statements/all.def"
#undef GUI_STATEMENT
#undef GUI_FUNCTION
#undef GUI_QUERY
    return entries;
}

// The syntax with each lower-case argument name replaced by a literal: "1" for a number,
// "\"a\"" for a text (a name ending in "$").
std::string with_literals(const char *syntax)
{
    std::string out;
    for (const char *p = syntax; *p;) {
        if (std::islower(static_cast<unsigned char>(*p))) {
            const char *start = p;
            while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')
                p++;
            const bool text = *p == '$';
            if (text)
                p++;
            (void)start;
            out += text ? "\"a\"" : "1";
        } else {
            out += *p++;
        }
    }
    return out;
}

// Compiles `program` from a clean interpreter; false if the compiler reported an error.
bool compile(const std::string &program)
{
    reset_interpreter();
    init_diagnostics();
    infolevel = eFATAL;
    library_path[0] = '\0';
    initialize();
    try {
        open_main(nullptr, program.c_str(), "statements.tov");
        program_state = psCOMPILING;
        compile_program();
    } catch (const interpreter_exit &) {
        return false;
    }
    return errorlevel > eERROR;
}

// The kinds pushed right before the command of `e`: one literal push per argument.
std::string pushed_before(const entry &e, bool &found)
{
    found = false;
    for (command *c = cmdroot; c; c = c->next) {
        if (c->type != e.type || (e.code >= 0 && c->args != e.code))
            continue;
        found = true;
        std::string kinds;
        for (command *p = c->prev; p && (p->type == cPUSHDBL || p->type == cPUSHSTR); p = p->prev)
            kinds.insert(kinds.begin(), p->type == cPUSHDBL ? 'n' : 's');
        return kinds;
    }
    return "";
}

std::string line_of(const entry &e)
{
    const std::string line = with_literals(e.syntax);
    if (e.code < 0)
        return line;
    return (e.string_result ? "a$ = " : "a = ") + line;
}

TEST(GuiStatements, WhatTheGrammarPushesIsWhatTheRoutinePops)
{
    const std::vector<entry> entries = table_entries();
    ASSERT_GT(entries.size(), 50u);
    // One program of every line, compiled once (a command list is never freed).
    std::string program;
    for (const entry &e : entries)
        program += line_of(e) + "\n";
    if (!compile(program)) {
        for (const entry &e : entries)
            EXPECT_TRUE(compile(line_of(e) + "\n")) << "does not compile: " << line_of(e);
        FAIL() << "the table's lines do not compile";
    }
    for (const entry &e : entries) {
        SCOPED_TRACE(std::string(e.name) + ": " + e.syntax);
        ASSERT_GE(e.type, 0) << "the routine of " << e.name << " has no type code";
        bool found;
        const std::string pushed = pushed_before(e, found);
        ASSERT_TRUE(found) << line_of(e) << " compiles to no command of its own";
        EXPECT_EQ(pushed, e.kinds) << line_of(e);
        if (e.code >= 0) {
            EXPECT_EQ(static_cast<int>(e.kinds.size()), function_arity(e.code));
        }
    }
}

// Every command type whose routine is a GUI statement of a table is listed once.
TEST(GuiStatements, EachRoutineAndCodeOnce)
{
    const std::vector<entry> entries = table_entries();
    for (std::size_t i = 0; i < entries.size(); i++)
        for (std::size_t j = i + 1; j < entries.size(); j++) {
            EXPECT_FALSE(entries[i].type == entries[j].type && entries[i].code == entries[j].code)
                << entries[i].name << " and " << entries[j].name;
            EXPECT_STRNE(entries[i].name, entries[j].name);
        }
}

std::string lower(const char *text)
{
    std::string s = text;
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A first-match table lists a word before every word it is part of, or the longer word
// could never match; a last-match table after them.
TEST(OptionTables, LongerWordsComeWhereTheyWin)
{
    for (const options::named_table &table : options::option_tables) {
        SCOPED_TRACE(table.name);
        const auto &words = table.words;
        for (std::size_t i = 0; i < words.size(); i++)
            for (std::size_t j = i + 1; j < words.size(); j++) {
                const std::string earlier = lower(words[i].word), later = lower(words[j].word);
                if (table.order == option_order::first) {
                    EXPECT_EQ(later.find(earlier), std::string::npos)
                        << "\"" << words[i].word << "\" would hide \"" << words[j].word << "\"";
                } else if (table.order == option_order::last) {
                    EXPECT_EQ(earlier.find(later), std::string::npos)
                        << "\"" << words[j].word << "\" would override \"" << words[i].word << "\"";
                }
            }
    }
}

TEST(OptionTables, Matching)
{
    const struct {
        const char *text;
        int first, last;
    } cases[] = {
        {"deactivate", options::waDEACTIVATE, options::waACTIVATE},
        {"ACTIVATE", options::waACTIVATE, options::waACTIVATE},
        {"please minimize it", options::waMINIMIZE, options::waMINIMIZE},
        {"", -1, -1},
        {"enable-updates, maximize", options::waMAXIMIZE, options::waENABLE_UPDATES},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(first_match(c.text, options::window_set_action), c.first);
        EXPECT_EQ(last_match(c.text, options::window_set_action), c.last);
    }
    EXPECT_EQ(all_matches("not-closable+NOT-MOVABLE", options::window_flags),
              platform::B_NOT_CLOSABLE | platform::B_NOT_MOVABLE);
    // "ResizeTo" is tested before "MoveTo": a text naming both resizes.
    EXPECT_EQ(first_match("MoveTo ResizeTo", options::window_set_point), options::wpRESIZE);
}

} // namespace
