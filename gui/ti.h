// The interpreter's door to the user interface: plain functions only, no Qt types.
// Every GUI statement and function is described once, in the tables of gui/statements/;
// from them come the `ti_` functions declared here, the GUI library's table of entry
// points, the command routines (gui/commands.cpp) and the library's calls on the GUI
// thread (gui/ti.cpp). The core's `ti_` functions of the library load it on first use and
// call through its table.
#pragma once

#include <tuple>

#include "builtins/functions.h"
#include "gui/gui_kinds.h"

struct command;
class TovInterface;

// Evaluates a value-returning user-interface function (and translate$) for the FUNCTION
// command: pops the arguments of its code, last first, and pushes its result, a number or
// a newly allocated string.
void gui_function(command *cmd, int code);

// The C++ type of a `ti_` function: the arguments in source order, the application last.
template <class Result, class Arguments> struct gui_signature;
template <class Result, class... Kinds> struct gui_signature<Result, gui_kind::List<Kinds...>> {
    using type = typename Result::type(typename Kinds::type..., TovInterface *);
};

// One type name per statement and function of the tables: gui_types::<name>.
namespace gui_types
{
using namespace gui_kind;
#define GUI_STATEMENT(routine, name, path, kinds, syntax)                                          \
    using name = gui_signature<Void, List<TOV_UNPAREN kinds>>::type;
#define GUI_FUNCTION(code, name, path, result, kinds, syntax)                                      \
    using name = gui_signature<result, List<TOV_UNPAREN kinds>>::type;
#define GUI_QUERY(name, path, result, kinds, word) GUI_FUNCTION(0, name, path, result, kinds, word)
#include "gui/statements/all.def"
#undef GUI_STATEMENT
#undef GUI_FUNCTION
#undef GUI_QUERY
} // namespace gui_types

// The `ti_` functions carried out by the core itself, written by hand.
#define GUI_STATEMENT(routine, name, path, kinds, syntax) TOV_TI_DECLARE_##path(name)
#define GUI_FUNCTION(code, name, path, result, kinds, syntax) TOV_TI_DECLARE_##path(name)
#define GUI_QUERY(name, path, result, kinds, word) TOV_TI_DECLARE_##path(name)
#define TOV_TI_DECLARE_GUI(name)
#define TOV_TI_DECLARE_QUEUED(name)
#define TOV_TI_DECLARE_POLL(name)
#define TOV_TI_DECLARE_CALLER(name)
#define TOV_TI_DECLARE_NONE(name)
#define TOV_TI_DECLARE_CORE(name) extern gui_types::name ti_##name;
#include "gui/statements/all.def"
#undef TOV_TI_DECLARE_CORE

// The table the GUI library hands out: one pointer per statement and function it carries
// out, then the calls the application object makes on the main thread.
struct TovGuiTable {
#define TOV_TI_DECLARE_CORE(name)
#undef TOV_TI_DECLARE_GUI
#undef TOV_TI_DECLARE_QUEUED
#undef TOV_TI_DECLARE_POLL
#undef TOV_TI_DECLARE_CALLER
#define TOV_TI_DECLARE_GUI(name) gui_types::name *name;
#define TOV_TI_DECLARE_QUEUED(name) gui_types::name *name;
#define TOV_TI_DECLARE_POLL(name) gui_types::name *name;
#define TOV_TI_DECLARE_CALLER(name) gui_types::name *name;
#include "gui/statements/all.def"
    // Creates the application's GUI state (and Qt's application object if the process has
    // none); returns null on success, else the reason as one line of text.
    const char *(*Start)(TovInterface *app);
    // Runs the event loop on the main thread until the interpreter has finished.
    void (*Exec)(TovInterface *app);
    // The end sequence: quits every window, then the event loop.
    void (*ExitRequested)(TovInterface *app);
    // Waits until the statements on their way to the GUI thread have run.
    void (*Settle)(TovInterface *app);
};

// The table of the running GUI library; the first call loads and starts it (a missing
// library or display ends the run with one message).
const TovGuiTable &gui_table(TovInterface *app);

// The core's `ti_` function of a library entry: calls the table's pointer.
template <auto Entry, class Type> struct gui_forward;
template <auto Entry, class Result, class... Arguments>
struct gui_forward<Entry, Result(Arguments...)> {
    static Result call(Arguments... arguments)
    {
        TovInterface *app = std::get<sizeof...(Arguments) - 1>(std::tie(arguments...));
        return (gui_table(app).*Entry)(arguments...);
    }
};

// ti_<name> for every statement and function the library carries out.
#undef TOV_TI_DECLARE_GUI
#undef TOV_TI_DECLARE_QUEUED
#undef TOV_TI_DECLARE_POLL
#undef TOV_TI_DECLARE_CALLER
#define TOV_TI_FORWARD(name)                                                                       \
    inline constexpr gui_types::name &ti_##name =                                                  \
        gui_forward<&TovGuiTable::name, gui_types::name>::call;
#define TOV_TI_DECLARE_GUI(name) TOV_TI_FORWARD(name)
#define TOV_TI_DECLARE_QUEUED(name) TOV_TI_FORWARD(name)
#define TOV_TI_DECLARE_POLL(name) TOV_TI_FORWARD(name)
#define TOV_TI_DECLARE_CALLER(name) TOV_TI_FORWARD(name)
#include "gui/statements/all.def"
#undef TOV_TI_FORWARD
#undef TOV_TI_DECLARE_GUI
#undef TOV_TI_DECLARE_QUEUED
#undef TOV_TI_DECLARE_POLL
#undef TOV_TI_DECLARE_CALLER
#undef TOV_TI_DECLARE_CORE
#undef TOV_TI_DECLARE_NONE
#undef GUI_STATEMENT
#undef GUI_FUNCTION
#undef GUI_QUERY

// The function codes of the tables: those that gui_function evaluates.
inline constexpr int gui_function_codes[] = {
#define GUI_STATEMENT(routine, name, path, kinds, syntax)
#define GUI_FUNCTION(code, name, path, result, kinds, syntax) code,
#define GUI_QUERY(name, path, result, kinds, word)
#include "gui/statements/all.def"
#undef GUI_STATEMENT
#undef GUI_FUNCTION
#undef GUI_QUERY
};

constexpr bool is_gui_function(int code)
{
    for (int known : gui_function_codes)
        if (known == code)
            return true;
    return false;
}

// The symbol the core looks up in the GUI library.
extern "C" const TovGuiTable *tov_gui_table();
#define TOV_GUI_TABLE_SYMBOL "tov_gui_table"

// Functions of the application object that need no GUI library (gui/TovInterface.cpp).
void ti_SetCurrentLineNumber(int line, const char *library, TovInterface *app);
void ti_SetMainFileName(const char *name, TovInterface *app);
// The program's name on the desktop: the instance of its windows' class.
void ti_SetProgramName(const char *name, TovInterface *app);
const char *ti_GetApplicationDirectory(TovInterface *app);
// Ends the interpreter's part of the process with `code` (the end sequence of the GUI when
// it was started). The only way the interpreter ends the process.
void ti_exit(int code, TovInterface *app);

// The application object of the process, passed last to every `ti_` function.
extern TovInterface *tov_app;
// The path of the document the application was launched with ("" if none).
const char *tov_refs_received();
