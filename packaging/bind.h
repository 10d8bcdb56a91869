// Bound programs: finding the running executable, deciding whether it carries a program
// (an embedded block or the bound trailer), writing the bound layout, and the application
// signature of a program file. Depends on the front end's buffers and the diagnostics.
#pragma once

#include <cstddef>

struct command;

// The marker line that ends a bound executable, and the layout's fixed texts.
constexpr const char BIND_MAGIC[] = "__ToVeLiN_MaGiC_CoOkIe__";
constexpr const char DEFAULT_SIGNATURE[] = "application/x-vnd.tov-app";
// The line that ends a GUI library carried inside an executable (in front of a bound
// program's source block): the marker, a blank, the library's length as 16 hexadecimal
// digits and a line end. The library's bytes come right before it.
constexpr const char CARRIED_MAGIC[] = "__ToVeLiN_GuI_CaRrIeD__";
constexpr unsigned CARRIED_FOOTER_LENGTH = sizeof CARRIED_MAGIC - 1 + 1 + 16 + 1;

// The path of the executable started as `name`: the name itself when it contains a "/" and
// can be read, else the first readable match in the directories of PATH, else the name.
char *find_interpreter(const char *name);
// The running executable's own file (through /proc when it can), else find_interpreter.
char *find_running_interpreter(const char *argv0);
// 1 when the executable carries its program: an embedded block, or the bound trailer at
// the end of its file (then its source is read, see bound_program_text); else 0. Reads
// `interpreter_path`. A damaged trailer is an error that ends the run.
int isbound();
// The source block of a bound executable (sections 2 to 5 of the layout), or null.
const char *bound_program_text();
// The length of the executable part of the running file: the whole file, or the bytes in
// front of a bound program's source block. 0 before isbound has run.
long executable_length();
// Makes the bound program the lexer's main input: the embedded block through zread, or
// the source block read from the trailer.
void open_bound_main(const char *text, const char *name);
// Writes `interpreter_path`, the libraries of the compiled program and the main program
// into `output` in the bound layout; 1 on success, 0 (after an error message) on failure.
int mybind(const char *output);
// The signature declared by the program ("MIMETYPE" and a quoted text within its first
// 1024 bytes), else the default: the main program a bound or embedding executable carries,
// else the program file named on the command line. Points to a static buffer.
const char *readSignature(int argc, char **argv);

// What import_lib does with an import while a bound program's import section is compiled.
enum class bound_import { counted, ignored, section, file };
// Decides for one import of `name` in a bound program: counted (the pre-pass), ignored (a
// library's own import line), section (the text of that library or of main follows) or
// file (a program from an embedded block imports library files like any program).
bound_import classify_bound_import(const char *name);
