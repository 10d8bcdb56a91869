// The interpreter's routines of the GUI statements and functions, generated from the tables
// of gui/statements/: each pops its arguments (last first) by their kinds, stamps the
// statement's line and file into the application object and calls its `ti_` function. No
// Qt here; the GUI library is loaded by the first `ti_` call that needs it.
#include <cstddef>
#include <string>
#include <tuple>
#include <utility>

#include "builtins/functions.h"
#include "builtins/numeric.h"
#include "frontend/buffers.h"
#include "gui/TovInterface.h"
#include "gui/messages.h"
#include "gui/ti.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"

namespace
{
using namespace gui_kind;

void stamp(const command *cmd)
{
    ti_SetCurrentLineNumber(cmd->line, cmd->lib ? cmd->lib->shortname : "main", tov_app);
}

// One popped argument of the given kind, kept until the call has returned.
template <class Kind> struct held;
template <> struct held<Num> {
    double value = 0;
    void pop() { value = pop_number(); }
    double get() const { return value; }
};
template <> struct held<Int> {
    int value = 0;
    void pop() { value = to_int(pop_number()); }
    int get() const { return value; }
};
template <> struct held<Bool> {
    int value = 0;
    void pop() { value = pop_number() != 0 ? 1 : 0; }
    int get() const { return value; }
};
template <> struct held<Str> {
    std::string value;
    void pop()
    {
        const char *text = pop_string();
        value = text ? text : "";
    }
    const char *get() const { return value.c_str(); }
};

// The arguments of one statement or function, popped last first, in source order.
template <class... Kinds> struct popped {
    std::tuple<held<Kinds>...> held_arguments;
    popped() { pop_all(std::index_sequence_for<Kinds...>{}); }

    // Calls `function` with the arguments in source order and the application last.
    template <class Function> auto call(Function &function) const
    {
        return std::apply([&](const auto &...a) { return function(a.get()..., tov_app); },
                          held_arguments);
    }

  private:
    template <std::size_t... I> void pop_all(std::index_sequence<I...>)
    {
        constexpr std::size_t count = sizeof...(Kinds);
        (std::get<count - 1 - I>(held_arguments).pop(), ...);
    }
};

template <class Arguments> struct popped_of;
template <class... Kinds> struct popped_of<List<Kinds...>> {
    using type = popped<Kinds...>;
};

// A command this build does not provide: its arguments are popped, then the program stops.
template <class Arguments> [[noreturn]] void not_compiled(const command *cmd)
{
    const typename popped_of<Arguments>::type arguments;
    stamp(cmd);
    tov_app->PrintErrorGen(gui_text::NOT_COMPILED);
    tov_app->Stop(-1);
}

template <class Arguments, class Function>
void run_statement(const command *cmd, Function &function)
{
    const typename popped_of<Arguments>::type arguments;
    stamp(cmd);
    arguments.call(function);
}

void push_result(double value)
{
    push_number(value);
}
void push_result(int value)
{
    push_number(value);
}
void push_result(const char *text)
{
    push_string(text ? text : "");
}

template <class Arguments, class Function> void run_function(const command *cmd, Function &function)
{
    const typename popped_of<Arguments>::type arguments;
    stamp(cmd);
    push_result(arguments.call(function));
}

// Each function takes as many arguments as its code demands.
#define GUI_QUERY(name, path, result, kinds, word)
#define GUI_FUNCTION(code, name, path, result, kinds, syntax)                                      \
    static_assert(std::tuple_size_v<std::tuple<TOV_UNPAREN kinds>> == arity_of_code(code),         \
                  #name " takes the wrong number of arguments for its code");
#define GUI_STATEMENT(routine, name, path, kinds, syntax)
#include "gui/statements/all.def"
#undef GUI_STATEMENT
#undef GUI_FUNCTION
#undef GUI_QUERY
} // namespace

// The statement routines, declared as the executor's dispatch table names them.
#define GUI_STATEMENT(routine, name, path, kinds, syntax) void routine(command *cmd);
#define GUI_FUNCTION(code, name, path, result, kinds, syntax)
#define GUI_QUERY(name, path, result, kinds, word)
#include "gui/statements/all.def"
#undef GUI_STATEMENT
#undef GUI_FUNCTION
#undef GUI_QUERY

// The statement routines: ROUTINE pops, stamps and calls ti_<name>.
#define TOV_ROUTINE_GUI(routine, name, kinds)                                                      \
    void routine(command *cmd)                                                                     \
    {                                                                                              \
        run_statement<List<TOV_UNPAREN kinds>>(cmd, ti_##name);                                    \
    }
#define TOV_ROUTINE_QUEUED TOV_ROUTINE_GUI
#define TOV_ROUTINE_POLL TOV_ROUTINE_GUI
#define TOV_ROUTINE_CALLER TOV_ROUTINE_GUI
#define TOV_ROUTINE_CORE TOV_ROUTINE_GUI
#define TOV_ROUTINE_NONE(routine, name, kinds)                                                     \
    void routine(command *cmd)                                                                     \
    {                                                                                              \
        not_compiled<List<TOV_UNPAREN kinds>>(cmd);                                                \
    }
#define GUI_STATEMENT(routine, name, path, kinds, syntax) TOV_ROUTINE_##path(routine, name, kinds)
#define GUI_FUNCTION(code, name, path, result, kinds, syntax)
#define GUI_QUERY(name, path, result, kinds, word)
#include "gui/statements/all.def"
#undef GUI_STATEMENT
#undef GUI_FUNCTION

void gui_function(command *cmd, int code)
{
#define TOV_FUNCTION_GUI(name, kinds) run_function<List<TOV_UNPAREN kinds>>(cmd, ti_##name)
#define TOV_FUNCTION_QUEUED TOV_FUNCTION_GUI
#define TOV_FUNCTION_POLL TOV_FUNCTION_GUI
#define TOV_FUNCTION_CALLER TOV_FUNCTION_GUI
#define TOV_FUNCTION_CORE TOV_FUNCTION_GUI
#define TOV_FUNCTION_NONE(name, kinds) not_compiled<List<TOV_UNPAREN kinds>>(cmd)
#define GUI_STATEMENT(routine, name, path, kinds, syntax)
#define GUI_FUNCTION(code, name, path, result, kinds, syntax)                                      \
    case code:                                                                                     \
        TOV_FUNCTION_##path(name, kinds);                                                          \
        return;
    switch (code) {
#include "gui/statements/all.def"
    default:
        break;
    }
#undef GUI_STATEMENT
#undef GUI_FUNCTION
#undef GUI_QUERY
    for (int i = function_arity(code); i > 0; i--)
        pop(stSTRING_OR_NUMBER);
    error(eERROR, "function called but not implemented");
}

// WINDOW COUNT: windows opened minus windows closed, kept by the application object.
int ti_WindowCount(TovInterface *app)
{
    return app->WindowCount();
}

// DRAW GET x, y, option$, view$ does nothing.
double ti_DrawGetPoint(double, double, const char *, const char *, TovInterface *)
{
    return 0;
}

int ti_IsComputerOn(TovInterface *)
{
    return 1;
}

// TOOLTIP COLOR colour$, r, g, b is accepted and changes nothing: tooltips take the
// desktop's colours.
void ti_ToolTipColour(const char *, int, int, int, TovInterface *) {}

// SVG x1,y1 TO x2,y2, file$, view$ draws nothing and always gives 2.
int ti_CreateSVG(double, double, double, double, const char *, const char *, TovInterface *)
{
    return 2;
}
