// The interpreter's door to the user interface: plain functions only, no Qt types.
#pragma once

struct command;

// Evaluates a value-returning user-interface function (and translate$) for the FUNCTION
// command: pops the arguments its code demands (function_arity), last first, and pushes its
// result, a number or a newly allocated string.
void gui_function(command *cmd, int code);
