// Translations from GNU gettext binary catalogs (.mo): the whole table is read into a map
// when a catalog is loaded, so a lookup is one hash probe; and the LOCALIZE statements and
// translate$, which use it.
#include "gui/catalog.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "gui/TovInterface.h"
#include "gui/ti.h"
#include "interpreter/startup.h"

#ifndef TOV_LOCALEDIR
#define TOV_LOCALEDIR "/usr/local/share/locale"
#endif

namespace
{
// Catalogs are merged into this one map for the whole process: a later load overwrites equal keys
// and leaves the others in place.
std::unordered_map<std::string, std::string> translations;

constexpr std::uint32_t MO_MAGIC = 0x950412de, MO_MAGIC_SWAPPED = 0xde120495;

// Copies the bytes because a word may sit at an unaligned offset. The caller must already have
// checked that four bytes from `at` lie inside the data.
std::uint32_t read_word(const std::vector<char> &data, std::size_t at, bool swapped)
{
    std::uint32_t word;
    std::memcpy(&word, data.data() + at, 4);
    return swapped ? __builtin_bswap32(word) : word;
}

// The string of table entry `index` (length, offset pairs), or false if it lies outside.
bool table_string(const std::vector<char> &data, std::uint32_t table, std::uint32_t index,
                  bool swapped, std::string &out)
{
    // Each entry takes 8 bytes: with the table at 28, index 2 starts at 44 and needs at least 52
    // bytes of data.
    const std::size_t entry = static_cast<std::size_t>(table) + 8u * index;
    if (entry + 8 > data.size())
        return false;
    const std::uint32_t length = read_word(data, entry, swapped);
    const std::uint32_t offset = read_word(data, entry + 4, swapped);
    if (static_cast<std::size_t>(offset) + length > data.size())
        return false;
    out.assign(data.data() + offset, length);
    return true;
}

// Gives the languages in order of preference, each regional name followed by its bare language.
// With LANGUAGE "de_AT:fr" and LANG "en_US.UTF-8" (LC_ALL and LC_MESSAGES unset) the result is
// de_AT, de, fr, en_US, en. Duplicates are kept.
std::vector<std::string> user_languages()
{
    std::vector<std::string> result;
    auto add = [&result](std::string name) {
        const std::size_t cut = name.find_first_of(".@");
        if (cut != std::string::npos)
            name.erase(cut);
        if (name.empty() || name == "C" || name == "POSIX")
            return;
        result.push_back(name);
        const std::size_t underscore = name.find('_');
        if (underscore != std::string::npos)
            result.push_back(name.substr(0, underscore));
    };
    if (const char *list = std::getenv("LANGUAGE")) {
        std::string all = list;
        std::size_t start = 0;
        // After a trailing colon `start` equals the size; that last empty piece is ignored by
        // `add`, and the missing colon ends the loop.
        while (start <= all.size()) {
            const std::size_t colon = all.find(':', start);
            add(all.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    }
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *value = std::getenv(variable);
        // An empty variable counts as unset, and the first one with a value hides the rest.
        if (value && *value) {
            add(value);
            break;
        }
    }
    return result;
}
} // namespace

bool catalog_load(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::vector<char> data((std::istreambuf_iterator<char>(file)),
                                 std::istreambuf_iterator<char>());
    // A .mo header is seven 32-bit words, so the fixed offsets read below stay inside the data.
    if (data.size() < 28)
        return false;
    std::uint32_t magic;
    std::memcpy(&magic, data.data(), 4);
    if (magic != MO_MAGIC && magic != MO_MAGIC_SWAPPED)
        return false;
    const bool swapped = magic == MO_MAGIC_SWAPPED;
    const std::uint32_t count = read_word(data, 8, swapped);
    const std::uint32_t originals = read_word(data, 12, swapped);
    const std::uint32_t translated = read_word(data, 16, swapped);
    // Entries are gathered here and merged only after the last one has been read, so a damaged
    // file leaves the current translations untouched.
    std::unordered_map<std::string, std::string> loaded;
    for (std::uint32_t i = 0; i < count; i++) {
        std::string key, value;
        if (!table_string(data, originals, i, swapped, key) ||
            !table_string(data, translated, i, swapped, value))
            return false;
        // The empty key is the catalog's header; plural entries keep their singular form.
        if (key.empty())
            continue;
        // Without a NUL, `find` gives npos, on which `erase` would throw; the minimum turns that
        // into erasing nothing.
        key.erase(std::min(key.find('\0'), key.size()));
        value.erase(std::min(value.find('\0'), value.size()));
        // Untranslated entries are left out, so a lookup falls back to the original text.
        if (!value.empty())
            loaded[key] = value;
    }
    for (auto &entry : loaded)
        translations[entry.first] = std::move(entry.second);
    return true;
}

// For "/apps/demo.x" the directory is "/apps" and the program "demo"; a leading dot is kept as
// part of the name.
bool catalog_load_default(const std::string &program_path, const std::string &executable_dir)
{
    std::string program = program_path;
    const std::size_t slash = program.rfind('/');
    const std::string program_dir = slash == std::string::npos ? "." : program.substr(0, slash);
    if (slash != std::string::npos)
        program.erase(0, slash + 1);
    const std::size_t dot = program.rfind('.');
    if (dot != std::string::npos && dot > 0)
        program.erase(dot);
    if (program.empty())
        return false;
    // Languages form the outer loop, so a preferred language in the last directory wins over a
    // lesser one in the first.
    for (const std::string &language : user_languages()) {
        for (const std::string &base :
             {program_dir + "/locale", executable_dir + "/locale", std::string(TOV_LOCALEDIR)}) {
            if (catalog_load(base + "/" + language + "/LC_MESSAGES/" + program + ".mo"))
                return true;
        }
    }
    return false;
}

// Returns either the caller's own pointer or one into the map, which a later load may invalidate.
const char *catalog_lookup(const char *text)
{
    if (!text || translations.empty())
        return text;
    const auto found = translations.find(text);
    return found == translations.end() ? text : found->second.c_str();
}

// --- The localisation statements ------------------------------------------------------
void ti_SetLocalize(TovInterface *app)
{
    app->SettleGui();
    if (!app->Localize())
        catalog_load_default(main_file_name ? main_file_name : "", app->applicationDirectory);
    // Runs even when no catalog was found.
    app->SetLocalize();
}

void ti_SetLocalize2(const char *file, TovInterface *app)
{
    app->SettleGui();
    app->SetLocalize();
    // Loads on every call; a failed load leaves the earlier translations in use.
    catalog_load(file);
}

// translate$: the translations of the ":"-separated pieces joined by single colons, cut to
// the 8191 characters of the translation buffer.
const char *ti_Translate(const char *text, TovInterface *)
{
    // Static so that the returned pointer outlives the call; the next call overwrites the text.
    static std::string result;
    constexpr std::size_t TRANSLATION_LIMIT = 8191;
    result.clear();
    const std::string all = text ? text : "";
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t colon = all.find(':', start);
        if (colon == std::string::npos)
            colon = all.size();
        // Empty pieces are skipped: ":a::b:" gives "a:b" when neither has a translation.
        if (colon > start) {
            if (!result.empty())
                result += ':';
            // An untranslated piece comes back as a pointer into the temporary substring, which
            // lives until this statement has appended it.
            result += catalog_lookup(all.substr(start, colon - start).c_str());
        }
        start = colon + 1;
    }
    if (result.size() > TRANSLATION_LIMIT)
        result.resize(TRANSLATION_LIMIT);
    return result.c_str();
}
