// THREAD GET and THREAD REMOVE: processes and threads found through /proc. No Qt; the GUI
// library is not needed.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "gui/TovInterface.h"
#include "gui/messages.h"
#include "gui/options.h"
#include "gui/ti.h"

namespace
{
// The contents of a small file, or what could be read of it: a /proc entry of a process
// that ends while it is read fails with ESRCH, which counts as the end (a stream would
// throw there).
std::string read_file(const std::string &path)
{
    std::string contents;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return contents;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0)
            contents.append(buffer, static_cast<std::size_t>(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    close(fd);
    return contents;
}

// The numeric entries of a /proc directory, in ascending order.
std::vector<long> numeric_entries(const std::string &path)
{
    std::vector<long> ids;
    if (DIR *dir = opendir(path.c_str())) {
        while (dirent *entry = readdir(dir)) {
            char *end;
            const long id = std::strtol(entry->d_name, &end, 10);
            if (*entry->d_name && !*end)
                ids.push_back(id);
        }
        closedir(dir);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// options::thTEAM for "teamid", options::thTHREAD for "threadid" (the later match wins),
// else the program stops with "Unknown Option".
int thread_option(const char *option)
{
    const int which = last_match(option, options::thread_kinds, 0);
    if (!which) {
        tov_app->PrintErrorGen(gui_text::UNKNOWN_OPTION_THREAD);
        tov_app->Stop(-1);
    }
    return which;
}
} // namespace

// THREAD REMOVE: a team is a process, a thread a task of one; success is 1.
int ti_ThreadKill(const char *option, int id, TovInterface *)
{
    const int which = thread_option(option);
    if (id <= 0)
        return 0;
    if (which == options::thTEAM)
        return kill(id, SIGKILL) == 0 ? 1 : 0;
    for (long process : numeric_entries("/proc")) {
        for (long task : numeric_entries("/proc/" + std::to_string(process) + "/task")) {
            if (task == id)
                return syscall(SYS_tgkill, process, task, SIGKILL) == 0 ? 1 : 0;
        }
    }
    return 0;
}

// THREAD GET: "threadid" finds a thread by its name, this process's threads first;
// "teamid" the first process whose command line starts the given text.
int ti_ThreadGet(const char *option, const char *name, TovInterface *)
{
    const std::string wanted = name ? name : "";
    if (thread_option(option) == options::thTHREAD) {
        std::vector<long> processes = numeric_entries("/proc");
        processes.insert(processes.begin(), getpid());
        for (long process : processes) {
            const std::string tasks = "/proc/" + std::to_string(process) + "/task";
            for (long task : numeric_entries(tasks)) {
                std::string comm = read_file(tasks + "/" + std::to_string(task) + "/comm");
                if (!comm.empty() && comm.back() == '\n')
                    comm.pop_back();
                if (comm == wanted)
                    return static_cast<int>(task);
            }
        }
        return -1;
    }
    for (long process : numeric_entries("/proc")) {
        std::string args = read_file("/proc/" + std::to_string(process) + "/cmdline");
        while (!args.empty() && args.back() == '\0')
            args.pop_back();
        for (char &c : args)
            if (c == '\0')
                c = ' ';
        if (!args.empty() && wanted.compare(0, args.size(), args) == 0)
            return static_cast<int>(process);
    }
    return -1;
}
