// Process entry of tov: runs the interpreter on a thread of its own ("TovInterpreter")
// while the main thread waits, and exits with the program's exit code.
#include <pthread.h>

#include <cstdio>
#include <thread>

#include "interpreter/startup.h"

int main(int argc, char **argv)
{
    int code = 0;
    std::thread interpreter([&] {
        pthread_setname_np(pthread_self(), "TovInterpreter");
        code = mmain(argc, argv);
    });
    interpreter.join();
    std::fflush(stdout);
    return code;
}
