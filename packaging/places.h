// Where tov finds its installed parts, relative to its own executable first so that an
// install moved to another prefix keeps working, and the GUI library a bound program
// carries inside itself. Depends on the bound-program reader (packaging/bind.h).
#pragma once

#include <string>
#include <vector>

// The file name of the GUI library and of the base that bound programs are made from.
constexpr const char GUI_LIBRARY_NAME[] = "libtovgui.so";
constexpr const char BIND_BASE_NAME[] = "tov-runtime";

// The directory of the running executable ("" when it cannot be told).
std::string running_executable_directory();
// A path with "." and ".." steps folded away, for messages and comparisons.
std::string normalized_path(const std::string &path);

// The directories searched for the GUI library, in order: beside the executable, then the
// install's library directory relative to it, then the configured one; no duplicates.
std::vector<std::string> gui_library_directories();
// The directory searched for imported libraries when no -librarypath is given: the
// install's library directory relative to the executable when it exists, else the
// configured default.
std::string installed_library_directory();
// The base of bound programs (the interpreter without debug information, carrying the GUI
// library), searched like the GUI library; "" when there is none.
std::string bind_base_path();

// A file descriptor of an anonymous in-memory file holding the GUI library that the running
// executable carries, or -1 when it carries none. The caller loads it through
// /proc/self/fd/N and closes it.
int carried_gui_library();
// The message for a GUI library that dlopen refused: names the missing library when a
// dependency (Qt 6) is not installed.
std::string gui_load_failure(const char *reason);
// The message for a GUI library that is nowhere: lists every place looked at (and, for a
// bound program, that it carries none).
std::string gui_library_missing(const std::vector<std::string> &directories);
