// Source files and qualified names. A name is qualified with its file's short name and a
// point ("main.count"); names private to a subroutine get "@" and the subroutine's name.
#include "interpreter/names.h"

#include <cstdio>
#include <cstring>

#include "frontend/buffers.h"
#include "frontend/frontend.h"
#include "interpreter/diagnostics.h"

namespace
{
// Predefined variables keep their plain name, so that every file reaches the same one.
bool is_predefined(const char *name)
{
    return std::strcmp(name, "tovos$") == 0;
}
} // namespace

const char *base_name(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    const char *backslash = std::strrchr(path, '\\');
    const char *sep = slash > backslash ? slash : backslash;
    return sep ? sep + 1 : path;
}

libfile *new_file(const char *fullname, const char *shortname)
{
    libfile **tail = &libfile_first;
    for (libfile *f = libfile_first; f; f = f->next) {
        if (std::strcmp(f->path, fullname) == 0)
            return bound_layout ? f : nullptr;
        tail = &f->next;
    }
    auto *file = static_cast<libfile *>(my_malloc(sizeof(libfile)));
    file->path = my_strdup(fullname);
    file->pathlength = static_cast<int>(std::strlen(fullname));
    if (shortname) {
        file->shortname = my_strdup(shortname);
    } else {
        const char *base = base_name(fullname);
        const char *dot = std::strchr(base, '.');
        file->shortname = dot ? my_strndup(base, dot - base) : my_strdup(base);
    }
    file->shortlength = static_cast<int>(std::strlen(file->shortname));
    file->line = 1;
    file->datapointer = nullptr;
    file->firstdata = nullptr;
    file->next = nullptr;
    *tail = file;
    return file;
}

// A name whose qualified form does not fit the 200-byte buffer is refused with an error
// (and handed back cut): cutting it silently would make two different long names one
// variable or one label.
const char *dotify(const char *name, bool with_sub)
{
    static char buffer[DOTIFY_SIZE];
    int length;
    if (is_predefined(name) || std::strchr(name, '.'))
        length = std::snprintf(buffer, sizeof buffer, "%s", name);
    else
        length = std::snprintf(buffer, sizeof buffer, "%s.%s",
                               currlib ? currlib->shortname : "main", name);
    if (length < static_cast<int>(sizeof buffer) && with_sub && !std::strchr(buffer, '@') &&
        current_function) {
        const std::size_t used = std::strlen(buffer);
        length = static_cast<int>(used) +
                 std::snprintf(buffer + used, sizeof buffer - used, "@%s", current_function);
    }
    if (length >= static_cast<int>(sizeof buffer))
        errorf(eERROR, "name '%.40s%s' is too long", name, std::strlen(name) > 40 ? "..." : "");
    return buffer;
}

const char *strip(const char *name)
{
    static char buffer[STRIP_SIZE];
    if (infolevel >= eDEBUG) {
        std::snprintf(buffer, sizeof buffer, "%s", name);
        return buffer;
    }
    const char *dot = std::strchr(name, '.');
    const char *start = dot ? dot + 1 : name;
    const char *at = std::strchr(start, '@');
    const std::size_t length = at ? static_cast<std::size_t>(at - start) : std::strlen(start);
    std::snprintf(buffer, sizeof buffer, "%.*s", static_cast<int>(length), start);
    return buffer;
}
