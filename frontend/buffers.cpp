// Source buffers and library import: one libfile record per source file, an import stack
// of up to five levels, and the search for library files.
#include "frontend/buffers.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <string>

#include "frontend/frontend.h"
#include "frontend/lexer_interface.h"
#include "interpreter/diagnostics.h"
#include "interpreter/names.h"
#include "packaging/bind.h"
#include "packaging/embedded.h"

libfile *libfile_first;
libfile *libfile_stack[MAX_IMPORT_LEVEL + 1];
libfile *libfile_chain[MAX_LIBFILES];
int libfile_chain_length;
int include_stack_ptr;
libfile *currlib;
int inlib;
int end_of_import;
int import_ignored;
int bound_layout;
char library_path[LIBRARY_PATH_SIZE];

namespace
{
void *include_stack[MAX_IMPORT_LEVEL + 1];
// The library file read by each import level, closed when its buffer is deleted.
FILE *include_files[MAX_IMPORT_LEVEL + 1];

void close_include_file(int level)
{
    if (include_files[level])
        std::fclose(include_files[level]);
    include_files[level] = nullptr;
}

// Appends a library to the chain of source files; refused, with an error, when the chain
// is full.
bool add_to_chain(libfile *lib)
{
    if (libfile_chain_length >= MAX_LIBFILES - 1) {
        errorf(eERROR, "Cannot import more than %d libraries", MAX_LIBFILES);
        return false;
    }
    libfile_chain[libfile_chain_length++] = lib;
    return true;
}

bool is_quote_or_blank(char c)
{
    return c == ' ' || c == '"' || c == '\'' || c == '`';
}

// In the bound layout each library's text, and at last the main program's, follows its
// import line in the same buffer: an import starts a section at level 1 (a library) or 0
// (main) instead of nesting. The line counter of a section is set so that its first
// line, after the rest of the import line (and for main the "__END_OF_IMPORT" line), is 1.
bool enter_bound_section(const char *name)
{
    if (std::strcmp(name, "main") == 0) {
        include_stack_ptr = 0;
        libfile_stack[0]->line = -2;
        return true;
    }
    libfile *lib = new_file(name, nullptr);
    if (!add_to_chain(lib))
        return false;
    lib->line = 0;
    include_stack_ptr = 1;
    libfile_stack[1] = lib;
    return true;
}
} // namespace

void discard_buffers()
{
    // The scanner frees its current buffer itself; the others of the import stack are ours.
    void *active = lexer_current_buffer();
    for (auto &buffer : include_stack) {
        if (buffer && buffer != active)
            lexer_delete_buffer(buffer);
        buffer = nullptr;
    }
    for (int level = 0; level <= MAX_IMPORT_LEVEL; level++)
        close_include_file(level);
    lexer_destroy();
    for (libfile *f = libfile_first; f;) {
        libfile *next = f->next;
        my_free(f->path);
        my_free(f->shortname);
        my_free(f);
        f = next;
    }
    reset_buffers();
}

void reset_buffers()
{
    libfile_first = nullptr;
    libfile_chain_length = 0;
    include_stack_ptr = 0;
    currlib = nullptr;
    inlib = 0;
    end_of_import = 0;
    import_ignored = 0;
}

void open_main(FILE *file, const char *text, const char *name)
{
    include_stack_ptr = 0;
    // Neither a file nor a text: the program carried inside the executable, read by zread
    // (an executable without one reads an empty program).
    const embedded_program_block *embedded = embedded_program();
    void *buffer = text       ? lexer_buffer_for_string(text)
                   : file     ? lexer_buffer_for_file(file)
                   : embedded ? lexer_buffer_for_embedded(embedded->text_size)
                              : lexer_buffer_for_string("");
    lexer_switch_to(buffer);
    lexer_set_interactive(interactive && !text);
    include_stack[0] = buffer;
    libfile *main_lib = new_file(name, "main");
    libfile_stack[0] = main_lib;
    if (libfile_chain_length < MAX_LIBFILES)
        libfile_chain[libfile_chain_length++] = main_lib;
    currlib = main_lib;
    inlib = 0;
}

void open_string(const char *text)
{
    lexer_switch_to(lexer_buffer_for_string(text));
}

FILE *open_source(const char *path)
{
    FILE *file = std::fopen(path, "r");
    struct stat info;
    if (file && fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

FILE *open_library(const char *name, char **fullname)
{
    static char filename[LIBRARY_PATH_SIZE];
    while (*name && is_quote_or_blank(*name))
        name++;
    char bare[LIBRARY_PATH_SIZE];
    std::snprintf(bare, sizeof bare, "%s", name);
    for (char *p = bare; *p; p++) {
        if (is_quote_or_blank(*p)) {
            *p = '\0';
            break;
        }
    }
    if (std::strchr(bare, '.')) {
        errorf(eERROR, "library name '%s' contains '.'", bare);
        return nullptr;
    }
    if (std::strcmp(bare, "main") == 0) {
        if (!bound_layout)
            error(eERROR, "invalid library name 'main'");
        return nullptr;
    }
    // Names too long for the buffer are refused rather than cut into another name.
    if (std::strlen(bare) + 5 > sizeof filename) {
        errorf(eERROR, "couldn't open library '%s'", bare);
        return nullptr;
    }
    std::memcpy(filename, bare, std::strlen(bare));
    std::memcpy(filename + std::strlen(bare), ".tov", 5);
    if (FILE *file = open_source(filename)) {
        *fullname = filename;
        return file;
    }
    if (errno == EISDIR) {
        errorf(eERROR, "could not open '%s': %s", filename, my_strerror(errno));
        return nullptr;
    }
    const std::size_t length = std::strlen(library_path);
    const bool needs_slash =
        length && library_path[length - 1] != '/' && library_path[length - 1] != '\\';
    const std::string candidate =
        std::string(library_path) + (needs_slash ? "/" : "") + bare + ".tov";
    const bool fits = candidate.size() < sizeof filename;
    std::memcpy(filename, candidate.c_str(), fits ? candidate.size() + 1 : sizeof filename - 1);
    filename[sizeof filename - 1] = '\0';
    FILE *file = fits ? open_source(filename) : nullptr;
    if (file) {
        *fullname = filename;
        return file;
    }
    errorf(eERROR, "couldn't open library '%s'", filename);
    return nullptr;
}

bool import_lib(const char *text)
{
    while (*text == ' ' || *text == '\t' || *text == '\v' || *text == '\f' || *text == '\r')
        text++;
    import_ignored = 0;
    if (std::strcmp(text, "__END_OF_IMPORT") == 0)
        end_of_import = 1;
    // An ignored import makes no IMPORT statement, so nothing switches files or lines.
    if (end_of_import) {
        import_ignored = 1;
        return true;
    }
    if (bound_layout) {
        switch (classify_bound_import(text)) {
        case bound_import::counted:
            return true;
        case bound_import::ignored:
            import_ignored = 1;
            return true;
        case bound_import::section:
            return enter_bound_section(text);
        case bound_import::file:
            break;
        }
    }
    // Text compiled at run time has no import level of its own to return to.
    if (include_stack_ptr < 0) {
        errorf(eERROR, "Could not import '%s': compiled text cannot import libraries", text);
        return false;
    }
    libfile_stack[include_stack_ptr]->line = yylineno;
    include_stack_ptr++;
    if (include_stack_ptr > MAX_IMPORT_LEVEL) {
        errorf(eERROR, "Could not import '%s': nested too deep", text);
        include_stack_ptr--;
        return false;
    }
    char *fullname = nullptr;
    FILE *file = open_library(text, &fullname);
    if (!file) {
        include_stack_ptr--;
        return false;
    }
    void *buffer = lexer_buffer_for_file(file);
    close_include_file(include_stack_ptr);
    include_files[include_stack_ptr] = file;
    include_stack[include_stack_ptr] = buffer;
    lexer_switch_to(buffer);
    libfile *lib = new_file(fullname, nullptr);
    if (!lib) {
        errorf(eERROR, "library '%s' has already been imported", fullname);
        include_stack_ptr--;
        return false;
    }
    libfile_stack[include_stack_ptr] = lib;
    if (!add_to_chain(lib))
        return false;
    if (infolevel > eWARNING)
        errorf(eNOTE, "importing from file '%s'", fullname);
    return true;
}

// Ends the library at the current level and resumes its importer's buffer.
void end_library_buffer()
{
    if (include_stack_ptr < 0)
        return;
    if (!bound_layout && include_stack_ptr + 1 <= MAX_IMPORT_LEVEL &&
        include_stack[include_stack_ptr + 1]) {
        lexer_delete_buffer(include_stack[include_stack_ptr + 1]);
        include_stack[include_stack_ptr + 1] = nullptr;
        close_include_file(include_stack_ptr + 1);
        lexer_switch_to(include_stack[include_stack_ptr]);
    }
}

void switchlib()
{
    if (include_stack_ptr < 0)
        return;
    libfile *next = libfile_stack[include_stack_ptr];
    if (infolevel > eNOTE)
        errorf(eDEBUG, "switching from '%s' to '%s'", currlib ? currlib->shortname : "",
               next->shortname);
    currlib = next;
    yylineno = next->line;
    inlib = include_stack_ptr > 0;
}
