// Process entry of tov: creates the application object, which runs the interpreter on the
// thread "TovInterpreter"; the main thread waits, starts the GUI only when the program asks
// for it, and exits with the program's exit code.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <unistd.h>

#include "gui/TovInterface.h"
#include "gui/ti.h"
#include "interpreter/diagnostics.h"
#include "packaging/bind.h"

// Every C++ allocation of the process (the interpreter's records, the GUI's texts, Qt's
// objects) that fails ends the run with the fatal "Can't malloc" message and status 1, as
// my_malloc does, instead of an uncaught std::bad_alloc. On the interpreter thread the run
// unwinds as after any fatal error; another thread can not unwind through the toolkit, so
// it prints the message and ends the process. The sanitizers bring their own allocator.
#if !defined(__SANITIZE_ADDRESS__)
namespace
{
[[noreturn]] void out_of_memory(std::size_t size)
{
    if (tov_app && tov_app->OnInterpreterThread()) {
        errorf(eFATAL, "Can't malloc %zu bytes of memory", size);
        leave_interpreter(1);
    }
    char line[96];
    const int length =
        std::snprintf(line, sizeof line, "---Fatal: Can't malloc %zu bytes of memory\n", size);
    std::fflush(stdout);
    if (length > 0 && write(2, line, static_cast<std::size_t>(length)) < 0)
        _exit(1);
    _exit(1);
}

void *allocate(std::size_t size)
{
    void *memory = std::malloc(size ? size : 1);
    if (!memory)
        out_of_memory(size);
    return memory;
}
} // namespace

void *operator new(std::size_t size)
{
    return allocate(size);
}
void *operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void *memory) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory) noexcept
{
    std::free(memory);
}
void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}
#endif

namespace
{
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
