// Process entry of tov: creates the application object, which runs the interpreter on the
// thread "TovInterpreter"; the main thread waits, starts the GUI only when the program asks
// for it, and exits with the program's exit code.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>

#include "gui/TovInterface.h"
#include "packaging/bind.h"

namespace {
// A standard descriptor the process was started without is opened on /dev/null, so that
// the first file the program opens never becomes its terminal output, input or diagnostics.
// Read-only: output written there fails and is reported as a write error.
void keep_standard_descriptors()
{
    for (int fd = 0; fd <= 2; fd++)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            open("/dev/null", O_RDONLY);
}
} // namespace

int main(int argc, char **argv)
{
    keep_standard_descriptors();
    int code;
    {
        TovInterface app(argc, argv, readSignature(argc, argv));
        code = app.Run();
    }
    std::fflush(stdout);
    return code;
}
