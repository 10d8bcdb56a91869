// Returning the interpreter to its state before start-up, so that one process can compile
// and run many programs one after the other (the fuzz drivers do).
#pragma once

// Frees the command list, the value stack, the symbol lists, the scanner buffers and the
// libfile records, and resets the compile-time and run-time globals. `initialize` must run
// before the next program is opened.
void reset_interpreter();
