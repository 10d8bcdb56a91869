// Source files and qualified names: `new_file`, `dotify`, `strip` and `base_name`.
#pragma once

struct libfile;

constexpr int DOTIFY_SIZE = 200, STRIP_SIZE = 300;

libfile *new_file(const char *fullname, const char *shortname);
const char *dotify(const char *name, bool with_sub);
const char *strip(const char *name);
// The part of `path` after its last slash or backslash.
const char *base_name(const char *path);
