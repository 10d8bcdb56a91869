// The chain of source files holds 100 entries: the main program and 98 libraries compile,
// the 99th library is refused. The libraries are written to a temporary directory and the
// program is compiled from the interpreter's initial state in a child process, which ends
// with _Exit so that what the compilation leaves behind stays out of this process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/buffers.h"
#include "frontend/frontend.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/reset.h"
#include "interpreter/startup.h"

namespace
{

class ImportLimit : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tov-import-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_NE(getcwd(home, sizeof home), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        for (int i = 1; i <= 99; i++) {
            FILE *lib = std::fopen(("lib" + std::to_string(i) + ".tov").c_str(), "w");
            ASSERT_NE(lib, nullptr);
            std::fprintf(lib, "n = n + 1\n");
            std::fclose(lib);
        }
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(home), 0);
        std::system(("rm -rf " + dir).c_str());
    }

    // Compiles `count` imports and ends the process: status 0 when the program compiled.
    [[noreturn]] static void compile_imports(int count)
    {
        std::string text;
        for (int i = 1; i <= count; i++)
            text += "import lib" + std::to_string(i) + "\n";
        text += "print n\n";
        reset_interpreter();
        init_diagnostics();
        infolevel = eWARNING;
        library_path[0] = '\0';
        initialize();
        try {
            open_main(nullptr, text.c_str(), "imports.tov");
            program_state = psCOMPILING;
            compile_program();
        } catch (const interpreter_exit &) {
        }
        std::fflush(stderr);
        std::_Exit(errorlevel > eERROR && libfile_chain_length == count + 1 ? 0 : 1);
    }

    std::string dir;
    char home[4096];
};

TEST_F(ImportLimit, NinetyEightLibrariesFit)
{
    EXPECT_EXIT(compile_imports(98), testing::ExitedWithCode(0), "^$");
}

TEST_F(ImportLimit, TheNinetyNinthIsRefused)
{
    EXPECT_EXIT(compile_imports(99), testing::ExitedWithCode(1),
                "^---Error in imports.tov, line 99: Cannot import more than 100 libraries\n");
}

} // namespace
