// Bound programs: the running executable's path, the bound trailer and its source block,
// the BIND layout writer, the import plan of a bound program, and the signature scan.
#include "packaging/bind.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "frontend/buffers.h"
#include "frontend/frontend.h"
#include "frontend/lexer_interface.h"
#include "grammar.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/routines.h"
#include "interpreter/stack.h"
#include "interpreter/startup.h"
#include "packaging/embedded.h"
#include "packaging/places.h"

namespace
{
// The trailer: "\nend\n", "rem %08d\n", "rem <marker>\n".
constexpr char END_LINE[] = "\nend\n";
constexpr std::size_t END_LENGTH = sizeof END_LINE - 1;
constexpr std::size_t COUNT_LENGTH = 13;                     // "rem 00000137\n"
constexpr std::size_t MARKER_LENGTH = 4 + sizeof BIND_MAGIC; // "rem " marker "\n"
constexpr std::size_t TRAILER_LENGTH = END_LENGTH + COUNT_LENGTH + MARKER_LENGTH;
constexpr long MAX_BOUND_COUNT = 99999999; // what eight digits can say

char *bound_text;      // the source block of a bound executable, read at start-up
long executable_bytes; // the length of the executable part of the running file

bool readable_file(const char *path)
{
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return access(path, R_OK) == 0;
}

[[noreturn]] void damaged(const char *path, const char *what)
{
    errorf(eERROR, "the program bound into '%s' is damaged: %s", path, what);
    end_it();
}

// Reads exactly `length` bytes at `offset`; false on a short read.
bool read_at(FILE *file, long offset, char *buffer, std::size_t length)
{
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fread(buffer, 1, length, file) == length;
}

// What the trailer of a file of `size` bytes says: the length of its source block, or
// NO_MARKER, or BROKEN_LENGTH for a marker after a broken length line.
constexpr long NO_MARKER = -1, BROKEN_LENGTH = -2;
long trailer_count(FILE *file, long size)
{
    if (size < static_cast<long>(TRAILER_LENGTH))
        return NO_MARKER;
    char tail[COUNT_LENGTH + MARKER_LENGTH + 1] = {};
    if (!read_at(file, size - static_cast<long>(COUNT_LENGTH + MARKER_LENGTH), tail,
                 COUNT_LENGTH + MARKER_LENGTH))
        return NO_MARKER;
    const char *marker = tail + COUNT_LENGTH;
    if (std::strncmp(marker, "rem ", 4) != 0 ||
        std::strncmp(marker + 4, BIND_MAGIC, sizeof BIND_MAGIC - 1) != 0 ||
        marker[MARKER_LENGTH - 1] != '\n')
        return NO_MARKER;
    long count = 0;
    bool digits = std::strncmp(tail, "rem ", 4) == 0 && tail[COUNT_LENGTH - 1] == '\n';
    for (std::size_t i = 4; digits && i < COUNT_LENGTH - 1; i++) {
        digits = tail[i] >= '0' && tail[i] <= '9';
        count = count * 10 + (tail[i] - '0');
    }
    return digits ? count : BROKEN_LENGTH;
}

// Checks the trailer of an open executable and reads its source block. Returns false for
// a file without the marker; a marker with a broken rest ends the run.
bool read_trailer(FILE *file, const char *path)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(file);
    executable_bytes = size;
    const long count = trailer_count(file, size);
    if (count == NO_MARKER)
        return false;
    if (count == BROKEN_LENGTH)
        damaged(path, "the length line is broken");
    if (count + static_cast<long>(TRAILER_LENGTH) > size)
        damaged(path, "the program is shorter than its length line says");
    const long start = size - static_cast<long>(TRAILER_LENGTH) - count;
    executable_bytes = start;
    bound_text = static_cast<char *>(my_malloc(static_cast<std::size_t>(count) + END_LENGTH + 1));
    if (!read_at(file, start, bound_text, static_cast<std::size_t>(count) + END_LENGTH))
        damaged(path, "it cannot be read");
    bound_text[count + static_cast<long>(END_LENGTH)] = '\0';
    if (std::strncmp(bound_text + count, END_LINE, END_LENGTH) != 0 ||
        std::strncmp(bound_text, "\nimport ", 8) != 0)
        damaged(path, "the program does not start or end where its length line says");
    // The final "end" line stays out: the compiler appends its own END.
    bound_text[count] = '\0';
    if (std::memchr(bound_text, '\0', static_cast<std::size_t>(count)))
        damaged(path, "the program contains a zero byte");
    return true;
}

// --- The import plan of a bound program ------------------------------------------------
// A bound program's import section holds every library's text behind a line "import
// NAME", but a library's own import lines are copied with its text. Each library is
// imported exactly once in a program that compiled, and its importer's text precedes its
// own section, so the last import of a name in the section is the one that starts it; an
// earlier one is the importer's own line and does nothing. A pre-pass over the section
// with the scanner counts the imports of each name.
struct import_plan {
    bool counting = false; // the pre-pass is running
    std::map<std::string, int> total, seen;
} plan;

void free_token_value(int token)
{
    switch (token) {
    case tSYMBOL:
    case tSTRSYM:
        my_free(yylval.symbol);
        break;
    case tDIGITS:
        my_free(yylval.digits);
        break;
    case tSTRING:
        my_free(yylval.string);
        break;
    case tDOCU:
        my_free(yylval.docu);
        break;
    default:
        break;
    }
}

void count_bound_imports(const char *text)
{
    const int saved[] = {infolevel,     errorlevel, error_count,
                         warning_count, note_count, debug_count};
    infolevel = -1; // the real pass reports whatever the scanner finds
    void *buffer = lexer_buffer_for_string(text);
    lexer_switch_to(buffer);
    include_stack_ptr = 0;
    plan.counting = true;
    // A token that carries no text leaves the cleared value, so nothing is freed twice.
    for (;;) {
        yylval.string = nullptr;
        const int token = yylex();
        if (token <= 0 || token == tEOPROG)
            break;
        free_token_value(token);
        if (end_of_import)
            break;
    }
    plan.counting = false;
    lexer_delete_buffer(buffer);
    lexer_reset();
    end_of_import = 0;
    include_stack_ptr = 0;
    infolevel = saved[0];
    errorlevel = saved[1];
    error_count = saved[2];
    warning_count = saved[3];
    note_count = saved[4];
    debug_count = saved[5];
}

// --- Writing the bound layout ------------------------------------------------------------
bool same_file(const char *a, const char *b)
{
    if (std::strcmp(a, b) == 0)
        return true;
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

FILE *open_input(const char *name)
{
    FILE *file = std::fopen(name, "rb");
    if (!file)
        errorf(eERROR, "could not open '%s' for reading: %s", name, my_strerror(errno));
    return file;
}

// Copies the whole file; adds the bytes written to *count. False on a read or write error.
bool copy_file(FILE *from, const char *name, FILE *to, long *count)
{
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, from)) > 0) {
        if (std::fwrite(chunk, 1, n, to) != n)
            return false;
        if (count)
            *count += static_cast<long>(n);
    }
    if (std::ferror(from)) {
        errorf(eERROR, "could not read '%s': %s", name, my_strerror(errno));
        return false;
    }
    return true;
}

bool put_text(FILE *to, const std::string &text, long *count)
{
    if (count)
        *count += static_cast<long>(text.size());
    return std::fwrite(text.data(), 1, text.size(), to) == text.size();
}

// Sections 2 to 5 of the layout: the libraries, the two import lines and the main program.
bool write_source_block(FILE *out, FILE *main_source, long *count)
{
    for (int i = 1; i < libfile_chain_length; i++) {
        libfile *lib = libfile_chain[i];
        FILE *source = open_input(lib->path);
        if (!source)
            return false;
        const bool ok = put_text(out, std::string("\nimport ") + lib->shortname + "\n", count) &&
                        copy_file(source, lib->path, out, count);
        std::fclose(source);
        if (!ok)
            return false;
    }
    return put_text(out, "\nimport main\n", count) &&
           put_text(out, "\nimport __END_OF_IMPORT\n", count) &&
           copy_file(main_source, main_file_name, out, count);
}

bool write_layout(FILE *out, FILE *interpreter, const char *interpreter_name, FILE *main_source)
{
    long count = 0;
    if (!copy_file(interpreter, interpreter_name, out, nullptr) ||
        !write_source_block(out, main_source, &count))
        return false;
    if (count > MAX_BOUND_COUNT) {
        errorf(eERROR, "the program is too large to bind (%ld bytes, at most %ld)", count,
               MAX_BOUND_COUNT);
        return false;
    }
    char trailer[64];
    std::snprintf(trailer, sizeof trailer, "rem %08ld\n", count);
    return put_text(out, END_LINE, nullptr) && put_text(out, trailer, nullptr) &&
           put_text(out, std::string("rem ") + BIND_MAGIC + "\n", nullptr);
}

// The inputs that the output must not replace: the interpreter, the base the bound program
// is made from, the main program, the libraries. Returns the one that `output` names, or null.
const char *clashing_input(const char *output, const char *base)
{
    if (same_file(output, interpreter_path))
        return interpreter_path;
    if (same_file(output, base))
        return base;
    if (same_file(output, main_file_name))
        return main_file_name;
    for (int i = 1; i < libfile_chain_length; i++)
        if (same_file(output, libfile_chain[i]->path))
            return libfile_chain[i]->path;
    return nullptr;
}

bool refuse_to_bind(const char *output, const char *base)
{
    if (interactive) {
        error(eERROR, "cannot bind a program when called interactive");
        return true;
    }
    if (explicit_program) {
        error(eERROR, "cannot bind a program given with -execute");
        return true;
    }
    if (is_bound) {
        error(eERROR, "cannot bind a program that is bound already");
        return true;
    }
    if (const char *input = clashing_input(output, base)) {
        errorf(eERROR, "will not overwrite '%s' with '%s'", output, input);
        return true;
    }
    return false;
}

// The output is written under a temporary name and renamed at the end, so that a failed
// bind leaves an existing file of that name as it was.
int write_bound_file(const char *output, FILE *interpreter, const char *interpreter_name,
                     FILE *main_source)
{
    std::string temporary = std::string(output) + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        errorf(eERROR, "could not open '%s' for writing: %s", output, my_strerror(errno));
        return 0;
    }
    FILE *out = fdopen(fd, "wb");
    if (!out) {
        close(fd);
        unlink(temporary.c_str());
        errorf(eERROR, "could not open '%s' for writing: %s", output, my_strerror(errno));
        return 0;
    }
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = write_layout(out, interpreter, interpreter_name, main_source);
    const int write_errno = errno;
    ok = (std::fclose(out) == 0) && ok;
    if (ok && chmod(temporary.c_str(), 0777 & ~mask) == 0 &&
        std::rename(temporary.c_str(), output) == 0)
        return 1;
    if (errorlevel > eERROR)
        errorf(eERROR, "could not write '%s': %s", output, my_strerror(ok ? errno : write_errno));
    unlink(temporary.c_str());
    return 0;
}
} // namespace

char *find_interpreter(const char *name)
{
    // A name with a slash is a path; the shell looks up only names without one in PATH, so
    // such a name is never taken from the current directory.
    if (std::strchr(name, '/'))
        return my_strdup(name);
    const char *path = std::getenv("PATH");
    const std::size_t name_length = std::strlen(name);
    std::vector<char> candidate;
    while (path && *path) {
        const char *colon = std::strchr(path, ':');
        const std::size_t length =
            colon ? static_cast<std::size_t>(colon - path) : std::strlen(path);
        // An empty element means the current directory.
        const char *dir = length ? path : ".";
        const std::size_t dir_length = length ? length : 1;
        const bool slash = dir[dir_length - 1] == '/';
        candidate.assign(dir, dir + dir_length);
        if (!slash)
            candidate.push_back('/');
        candidate.insert(candidate.end(), name, name + name_length + 1);
        if (readable_file(candidate.data()))
            return my_strdup(candidate.data());
        path = colon ? colon + 1 : nullptr;
    }
    return my_strdup(name);
}

char *find_running_interpreter(const char *argv0)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        if (readable_file(self))
            return my_strdup(self);
    }
    return find_interpreter(argv0);
}

int isbound()
{
    if (!interpreter_path || !interpreter_path[0])
        error(eFATAL, "interpreter_path is not set !");
    if (embedded_program())
        return 1;
    FILE *file = std::fopen(interpreter_path, "rb");
    if (!file) {
        errorf(eWARNING, "Couldn't open '%s' to check, if it is bound: %s", interpreter_path,
               my_strerror(errno));
        return 0;
    }
    bool bound = false;
    try {
        bound = read_trailer(file, interpreter_path);
    } catch (...) {
        std::fclose(file);
        throw;
    }
    std::fclose(file);
    bound_layout = bound ? 1 : 0;
    return bound ? 1 : 0;
}

const char *bound_program_text()
{
    return bound_text;
}

long executable_length()
{
    return executable_bytes;
}

void open_bound_main(const char *text, const char *name)
{
    if (text) {
        count_bound_imports(text);
        open_main(nullptr, text, name);
    } else {
        open_main(nullptr, nullptr, name);
    }
}

bound_import classify_bound_import(const char *name)
{
    if (!bound_layout)
        return bound_import::file;
    if (plan.counting) {
        plan.total[name]++;
        return bound_import::counted;
    }
    if (++plan.seen[name] < plan.total[name])
        return bound_import::ignored;
    return bound_import::section;
}

namespace
{
// The executable part of a bound program: the base made for it at build time (the
// interpreter without debug information, carrying the GUI library), else, with a warning,
// the running interpreter itself.
std::string bind_base()
{
    std::string base = bind_base_path();
    if (base.empty()) {
        errorf(eWARNING,
               "%s was not found beside the interpreter: the bound program is a copy "
               "of '%s' and needs an installed GUI library",
               BIND_BASE_NAME, interpreter_path);
        base = interpreter_path;
    }
    return base;
}
} // namespace

int mybind(const char *output)
{
    const std::string base = bind_base();
    if (refuse_to_bind(output, base.c_str()))
        return 0;
    FILE *interpreter = open_input(base.c_str());
    FILE *main_source = interpreter ? open_input(main_file_name) : nullptr;
    int result = 0;
    if (interpreter && main_source) {
        if (infolevel >= eDEBUG)
            errorf(eNOTE, "binding %s and %s into %s", interpreter_path, main_file_name, output);
        result = write_bound_file(output, interpreter, base.c_str(), main_source);
    }
    if (main_source)
        std::fclose(main_source);
    if (interpreter)
        std::fclose(interpreter);
    return result;
}

// BIND file$: pops the output name and binds the running program into it. Advances.
void bind_program(command *)
{
    char *output = pop_string_owned();
    mybind(output);
    my_free(output);
}

namespace
{
constexpr std::size_t SIGNATURE_HEAD = 1024; // the bytes of a program searched for MIMETYPE

// The main program of a bound file starts after these import lines.
constexpr char MAIN_SECTION[] = "\nimport main\n\nimport __END_OF_IMPORT\n";

// The first bytes of the main program that the running executable carries (its embedded
// block, or the main section of its bound source block) into `head`, ended by a zero byte.
// False for an executable without a program. A damaged bound block gives an empty head:
// start-up reports the damage.
bool carried_program_head(char *head)
{
    head[0] = '\0';
    if (embedded_program()) {
        head[embedded_program_head(head, SIGNATURE_HEAD)] = '\0';
        return true;
    }
    FILE *self = std::fopen("/proc/self/exe", "rb");
    if (!self)
        return false;
    const long size = std::fseek(self, 0, SEEK_END) == 0 ? std::ftell(self) : -1;
    const long count = trailer_count(self, size);
    std::string block;
    if (count >= 0 && count + static_cast<long>(TRAILER_LENGTH) <= size) {
        block.resize(static_cast<std::size_t>(count));
        if (!read_at(self, size - static_cast<long>(TRAILER_LENGTH) - count, block.data(),
                     block.size()))
            block.clear();
    }
    std::fclose(self);
    if (count == NO_MARKER)
        return false;
    const std::size_t main = block.find(MAIN_SECTION);
    if (main != std::string::npos)
        std::snprintf(head, SIGNATURE_HEAD + 1, "%s",
                      block.substr(main + sizeof MAIN_SECTION - 1, SIGNATURE_HEAD).c_str());
    return true;
}
} // namespace

const char *readSignature(int argc, char **argv)
{
    static char signature[1025];
    std::snprintf(signature, sizeof signature, "%s", DEFAULT_SIGNATURE);
    char head[SIGNATURE_HEAD + 1];
    // A bound program's arguments are the program's own: its signature is the one its
    // carried program declares.
    if (!carried_program_head(head)) {
        int i = 1;
        while (i < argc && argv[i][0] == '-')
            i++;
        if (i >= argc)
            return signature;
        FILE *file = readable_file(argv[i]) ? std::fopen(argv[i], "rb") : nullptr;
        if (!file)
            return signature;
        const std::size_t n = std::fread(head, 1, SIGNATURE_HEAD, file);
        std::fclose(file);
        head[n] = '\0';
    }
    // A zero byte ends the text early, as it would for any text reader.
    const char *mime = strcasestr(head, "MIMETYPE");
    const char *open = mime ? std::strchr(mime, '"') : nullptr;
    const char *close = open ? std::strchr(open + 1, '"') : nullptr;
    if (close)
        std::snprintf(signature, sizeof signature, "%.*s", static_cast<int>(close - open - 1),
                      open + 1);
    return signature;
}
