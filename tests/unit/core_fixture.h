// What a unit test of the core needs before it runs: diagnostics, the value stack (one per
// process, also when all suites run in one process) and, optionally, a fresh command list
// compiled as the main file of the given name.
#pragma once

#include "frontend/buffers.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/names.h"
#include "interpreter/stack.h"

inline void init_core_for_tests(const char *main_file = nullptr)
{
    init_diagnostics();
    if (!stackroot)
        init_stack();
    if (!main_file)
        return;
    init_command_list();
    currlib = new_file(main_file, "main");
}
