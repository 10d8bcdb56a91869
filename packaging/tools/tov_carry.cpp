// Build step: makes the base of bound programs by appending a GUI library to an
// interpreter executable, followed by the footer line that lets the running program find it.
// Usage: tov_carry INTERPRETER GUI_LIBRARY OUTPUT
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "packaging/bind.h"

namespace
{
bool read_whole(const char *path, std::string &bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: tov_carry INTERPRETER GUI_LIBRARY OUTPUT\n");
        return 2;
    }
    std::string interpreter, library;
    if (!read_whole(argv[1], interpreter) || !read_whole(argv[2], library) || library.empty()) {
        std::fprintf(stderr, "tov_carry: cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    char footer[CARRIED_FOOTER_LENGTH + 1];
    std::snprintf(footer, sizeof footer, "%s %016llx\n", CARRIED_MAGIC,
                  static_cast<unsigned long long>(library.size()));
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << interpreter << library << footer;
    out.close();
    if (!out || chmod(argv[3], 0755) != 0) {
        std::fprintf(stderr, "tov_carry: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
