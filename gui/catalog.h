// Translations: a catalog of message translations read from a GNU gettext binary catalog
// (.mo, as msgfmt, Poedit and the translation platforms produce it). No Qt.
#pragma once

#include <string>

// Loads the catalog file; its entries replace those of a catalog loaded before. Returns
// false (and keeps the old entries) if the file can not be read or is not a catalog.
bool catalog_load(const std::string &path);
// Loads the catalog of the running program for the user's language, if one is installed:
// <dir>/locale/<language>/LC_MESSAGES/<program>.mo beside the executable or the program,
// then under the system's locale directory.
bool catalog_load_default(const std::string &program_path, const std::string &executable_dir);
// The translation of `text`, or `text` itself when the catalog has none.
const char *catalog_lookup(const char *text);
