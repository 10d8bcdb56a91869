// Process entry of tov: creates the application object, which runs the interpreter on the
// thread "TovInterpreter"; the main thread waits, starts the GUI only when the program asks
// for it, and exits with the program's exit code.
#include <cstdio>

#include "gui/TovInterface.h"
#include "packaging/bind.h"

int main(int argc, char **argv)
{
    int code;
    {
        TovInterface app(argc, argv, readSignature(argc, argv));
        code = app.Run();
    }
    std::fflush(stdout);
    return code;
}
