// The GUI library's implementations of the statements and functions of gui/statements/,
// declared from the tables: tov_gui::<name>(TovGui &gui, arguments in source order). Each
// runs on the GUI thread while the interpreter waits (CALLER entries on the interpreter
// thread, QUEUED ones that can not fail without the wait); a GUI error in one prints its two
// lines and ends the program. QUEUED statements also have their condition,
// tov_gui::<name>Condition(arguments in source order).
#pragma once

#include <string>

#include "gui/gui_kinds.h"

class TovGui;

// The C++ result of an implementation: a string result is returned by value.
template <class Result> struct implementation_result {
    using type = typename Result::type;
};
template <> struct implementation_result<gui_kind::Str> {
    using type = std::string;
};

// What a QUEUED statement needs to go to the GUI thread without waiting for it: arguments
// that can not make it fail (`sound`), and the view it draws into (null for none), which
// must be known to be a view in a window. Asked on the interpreter thread: a condition looks
// at its arguments only, never at the GUI's state.
struct QueueCondition {
    bool sound;
    const char *view;
};

template <class Arguments> struct condition_signature;
template <class... Kinds> struct condition_signature<gui_kind::List<Kinds...>> {
    using type = QueueCondition(typename Kinds::type...);
};

template <class Result, class Arguments> struct implementation_signature;
template <class Result, class... Kinds>
struct implementation_signature<Result, gui_kind::List<Kinds...>> {
    using type = typename implementation_result<Result>::type(TovGui &, typename Kinds::type...);
};

namespace tov_gui
{
using namespace gui_kind;
#define TOV_IMPLEMENTATION(name, result, kinds)                                                    \
    extern implementation_signature<result, List<TOV_UNPAREN kinds>>::type name;
#define TOV_IMPLEMENT_GUI TOV_IMPLEMENTATION
#define TOV_IMPLEMENT_QUEUED(name, result, kinds)                                                  \
    TOV_IMPLEMENTATION(name, result, kinds)                                                        \
    extern condition_signature<List<TOV_UNPAREN kinds>>::type name##Condition;
#define TOV_IMPLEMENT_POLL TOV_IMPLEMENTATION
#define TOV_IMPLEMENT_CALLER TOV_IMPLEMENTATION
#define TOV_IMPLEMENT_CORE(name, result, kinds)
#define TOV_IMPLEMENT_NONE(name, result, kinds)
#define GUI_STATEMENT(routine, name, path, kinds, syntax) TOV_IMPLEMENT_##path(name, Void, kinds)
#define GUI_FUNCTION(code, name, path, result, kinds, syntax)                                      \
    TOV_IMPLEMENT_##path(name, result, kinds)
#define GUI_QUERY(name, path, result, kinds, word) TOV_IMPLEMENT_##path(name, result, kinds)
#include "gui/statements/all.def"
#undef GUI_STATEMENT
#undef GUI_FUNCTION
#undef GUI_QUERY
} // namespace tov_gui
