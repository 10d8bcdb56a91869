// Where tov finds its installed parts (relative to its own executable before the configured
// prefix) and the GUI library that a bound program carries, handed over as an in-memory file.
#include "packaging/places.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/frontend.h"
#include "interpreter/startup.h"
#include "packaging/bind.h"

#ifndef TOV_GUI_LIBDIR
// Each of these four paths is a fallback: a build that defines the macro itself overrides it.
#define TOV_GUI_LIBDIR "/usr/local/lib/tov"
#endif
#ifndef TOV_GUI_RELDIR
// Resolved against the executable's directory, not the working directory: from /opt/tov/bin it
// gives /opt/tov/lib/tov.
#define TOV_GUI_RELDIR "../lib/tov"
#endif
#ifndef TOV_LIBRARY_DEFAULT
#define TOV_LIBRARY_DEFAULT "/usr/local/lib/tov"
#endif
#ifndef TOV_LIBRARY_RELDIR
#define TOV_LIBRARY_RELDIR "../lib/tov"
#endif

namespace
{
bool is_directory(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// stat follows symbolic links, so a link to a regular file counts; a directory of the same name
// does not.
bool is_readable_file(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), R_OK) == 0;
}

// The directory DIR/RELATIVE, or RELATIVE itself when it is absolute.
std::string beside(const std::string &dir, const char *relative)
{
    if (relative[0] == '/')
        return normalized_path(relative);
    return normalized_path(dir + "/" + relative);
}

// Keeps the first occurrence, so the search order stays as added. Paths are compared as text, so
// callers pass them normalized.
void add_once(std::vector<std::string> &list, const std::string &path)
{
    if (path.empty())
        return;
    for (const std::string &known : list)
        if (known == path)
            return;
    list.push_back(path);
}

// Reads exactly `length` bytes at `offset` of an open file.
bool read_exactly(int fd, long offset, char *buffer, std::size_t length)
{
    std::size_t done = 0;
    // pread may deliver less than asked, so the rest is requested again. End of file before
    // `length` bytes counts as failure, and the descriptor's own offset is never moved.
    while (done < length) {
        const ssize_t n = pread(fd, buffer + done, length - done, offset + static_cast<long>(done));
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The length of the carried library whose footer ends at `end`, or -1 without one.
long carried_length(int fd, long end)
{
    if (end < static_cast<long>(CARRIED_FOOTER_LENGTH))
        return -1;
    char footer[CARRIED_FOOTER_LENGTH + 1] = {};
    if (!read_exactly(fd, end - CARRIED_FOOTER_LENGTH, footer, CARRIED_FOOTER_LENGTH))
        return -1;
    const std::size_t magic = sizeof CARRIED_MAGIC - 1;
    // The footer is the magic text, a space, hexadecimal digits and a closing newline, as
    // tov_carry writes it. Any other bytes mean that no library is carried.
    if (std::memcmp(footer, CARRIED_MAGIC, magic) != 0 || footer[magic] != ' ' ||
        footer[CARRIED_FOOTER_LENGTH - 1] != '\n')
        return -1;
    long length = 0;
    for (std::size_t i = magic + 1; i < CARRIED_FOOTER_LENGTH - 1; i++) {
        const char c = footer[i];
        // Only lower-case digits are accepted, matching tov_carry's %016llx. They accumulate from
        // the left: "1f" gives 1, then 1 * 16 + 15 = 31.
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return -1;
        length = length * 16 + digit;
    }
    // The library must fit between the start of the file and its footer, so the offset computed in
    // carried_gui_library can't be negative.
    if (length <= 0 || length > end - static_cast<long>(CARRIED_FOOTER_LENGTH))
        return -1;
    return length;
}

// Copies `length` bytes at `offset` of `from` into a new in-memory file; -1 on failure.
int copy_to_memory_file(int from, long offset, long length)
{
    const int memory = memfd_create(GUI_LIBRARY_NAME, MFD_CLOEXEC);
    if (memory < 0)
        return -1;
    char chunk[65536];
    long done = 0;
    while (done < length) {
        // The last chunk is shortened to what is left: 150000 bytes go as 65536, 65536 and 18928.
        const std::size_t want = static_cast<std::size_t>(
            length - done < static_cast<long>(sizeof chunk) ? length - done : sizeof chunk);
        // A short write is treated as failure too, and the descriptor is closed so that no partial
        // library reaches the caller.
        if (!read_exactly(from, offset + done, chunk, want) ||
            write(memory, chunk, want) != static_cast<ssize_t>(want)) {
            close(memory);
            return -1;
        }
        done += static_cast<long>(want);
    }
    return memory;
}
} // namespace

std::string running_executable_directory()
{
    char path[PATH_MAX];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "";
    path[length] = '\0';
    char *slash = std::strrchr(path, '/');
    if (!slash)
        return "";
    *slash = '\0';
    // An executable directly in the root, such as "/tov", leaves an empty string after the cut;
    // its directory is "/".
    return path[0] ? path : "/";
}

// Works on the text alone, without asking the file system about links. "/usr/bin/../lib/tov"
// becomes "/usr/lib/tov", and an empty path becomes ".".
std::string normalized_path(const std::string &path)
{
    std::vector<std::string> steps;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t slash = path.find('/', i);
        if (slash == std::string::npos)
            slash = path.size();
        const std::string step = path.substr(i, slash - i);
        if (step == "..") {
            // A ".." removes the step before it. With none left to remove it is kept in a relative
            // path ("a/../../b" gives "../b") and dropped in an absolute one, since the root has
            // no parent.
            if (!steps.empty() && steps.back() != "..")
                steps.pop_back();
            else if (path[0] != '/')
                steps.push_back(step);
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        i = slash + 1;
    }
    std::string result = path[0] == '/' ? "/" : "";
    for (std::size_t s = 0; s < steps.size(); s++)
        result += (s ? "/" : "") + steps[s];
    return result.empty() ? "." : result;
}

std::vector<std::string> gui_library_directories()
{
    std::vector<std::string> places;
    const std::string self = running_executable_directory();
    if (!self.empty()) {
        add_once(places, self);
        add_once(places, beside(self, TOV_GUI_RELDIR));
    }
    // Normalized like the others so that add_once sees duplicates: for an executable in
    // /usr/local/bin with the default macros, this equals the entry before it and is dropped.
    add_once(places, normalized_path(TOV_GUI_LIBDIR));
    return places;
}

std::string installed_library_directory()
{
    const std::string self = running_executable_directory();
    if (!self.empty()) {
        const std::string relative = beside(self, TOV_LIBRARY_RELDIR);
        if (is_directory(relative))
            return relative;
    }
    // Returned without checking that it exists.
    return TOV_LIBRARY_DEFAULT;
}

std::string bind_base_path()
{
    for (const std::string &dir : gui_library_directories()) {
        const std::string path = dir + "/" + BIND_BASE_NAME;
        if (is_readable_file(path))
            return path;
    }
    return "";
}

int carried_gui_library()
{
    if (!interpreter_path)
        return -1;
    const int fd = open(interpreter_path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The footer is looked for just before this position; without a positive executable_length()
    // that is the end of the file. A failed fstat gives 0, which carried_length rejects.
    long end = executable_length();
    if (end <= 0) {
        struct stat info;
        end = fstat(fd, &info) == 0 ? static_cast<long>(info.st_size) : 0;
    }
    const long length = carried_length(fd, end);
    const int memory =
        length > 0 ? copy_to_memory_file(fd, end - CARRIED_FOOTER_LENGTH - length, length) : -1;
    // The copy is complete by now, so the executable need not stay open.
    close(fd);
    return memory;
}

std::string gui_load_failure(const char *reason)
{
    // dlerror says "<library>: <dependency>: cannot open shared object file: ..." when a
    // library the GUI library needs is missing; name that one and its Debian package.
    const std::string text = reason ? reason : "unknown reason";
    const std::string marker = ": cannot open shared object file";
    const std::size_t at = text.find(marker);
    if (at != std::string::npos) {
        // The search starts before the marker, whose own ": " would otherwise match. In
        // "libtovgui.so: libQt6Widgets.so.6: cannot open shared object file" it finds the first ":
        // ", leaving "libQt6Widgets.so.6".
        std::size_t start = text.rfind(": ", at - 1);
        start = start == std::string::npos ? 0 : start + 2;
        const std::string missing = text.substr(start, at - start);
        std::string message = "the GUI library needs " + missing + ", which is not installed";
        // Qt's libraries are packaged as lib<name in lower case><soversion>: libQt6Widgets.so.6
        // is in libqt6widgets6.
        const std::size_t so = missing.find(".so.");
        // The package naming rule is applied only to names beginning with libQt6; other libraries
        // are named without a package.
        if (missing.rfind("libQt6", 0) == 0 && so != std::string::npos) {
            std::string package = missing.substr(0, so) + missing.substr(so + 4);
            for (char &c : package)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            message += " (Qt 6; on Debian: apt-get install " + package + ")";
        }
        return message;
    }
    return "can not load the GUI library: " + text;
}

std::string gui_library_missing(const std::vector<std::string> &directories)
{
    std::string message = std::string("the GUI library ") + GUI_LIBRARY_NAME + " was not found in ";
    for (std::size_t i = 0; i < directories.size(); i++) {
        // Separators go before each entry but the first: "a or b", "a, b or c".
        if (i)
            message += i + 1 == directories.size() ? " or " : ", ";
        message += directories[i];
    }
    if (is_bound)
        message += ", nor inside the program";
    return message;
}
