// The kinds of the arguments and results of GUI statements and functions, as the statement
// tables name them, with the C++ type each kind reaches the GUI library as. No Qt here:
// the interpreter core and the GUI library both build from these.
#pragma once

class TovInterface;

namespace gui_kind
{
// A number passed on as it is (coordinates become single precision in the library).
struct Num {
    using type = double;
};
// A count, index, size, colour component or flag: truncated toward zero.
struct Int {
    using type = int;
};
// Any number as a truth value: 0 is 0, every other value 1.
struct Bool {
    using type = int;
};
// A text; a string result is copied by the interpreter before the next call.
struct Str {
    using type = const char *;
};
// The result of a statement.
struct Void {
    using type = void;
};

template <class... Kinds> struct List {
};
} // namespace gui_kind

// Where a statement or function is carried out:
//   GUI     in the GUI library, as one synchronous call on the GUI thread;
//   QUEUED  the same, but a statement that can not fail (its condition, tov_gui::<name>
//           Condition, finds its arguments sound and its view known) goes to the GUI
//           thread without waiting, behind the statements before it;
//   POLL    the same, after the 20 ms pause that lets a polling loop go without one;
//   CALLER  in the GUI library, on the interpreter thread (it waits for another process);
//           both wait, so the program's output is flushed first;
//   CORE    by a hand-written `ti_` function of the interpreter core (no library needed);
//   NONE    not provided by this build: its arguments are popped, then the program stops.
#define TOV_UNPAREN(...) __VA_ARGS__
