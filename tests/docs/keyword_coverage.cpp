// Checks that the language cannot grow undocumented: every keyword the lexer knows is in
// the table of reserved words, the table names nothing the lexer does not know, and every
// word of the table appears in the syntax of at least one reference entry.
//
// Usage: keyword_coverage LEXER.l REFERENCE_DIR
#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "docs/tools/reserved_words.h"

namespace
{

std::string read_file(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "keyword_coverage: cannot read %s\n", path.c_str());
        std::exit(2);
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Drops escapes, character classes and {NAME} references from a flex pattern.
std::string strip_pattern(const std::string &pattern)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); i++) {
        const char c = pattern[i];
        if (c == '\\') {
            i++;
        } else if (c == '[') {
            i++;
            if (i < pattern.size() && pattern[i] == '^')
                i++;
            if (i < pattern.size() && pattern[i] == ']')
                i++;
            while (i < pattern.size() && pattern[i] != ']')
                i += pattern[i] == '\\' ? 2 : 1;
        } else if (c == '{') {
            while (i < pattern.size() && pattern[i] != '}')
                i++;
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

void add_words(const std::string &text, std::set<std::string> &words)
{
    for (const std::string &w : words_of(text))
        words.insert(w);
}

// The keywords of the scanner: the words of every rule whose pattern is a quoted word, a
// bare word (such as `rem` or `end{WS}+if`) or a group of bare words (the DOC forms).
std::set<std::string> lexer_keywords(const std::string &lexer)
{
    std::set<std::string> words;
    std::istringstream lines(lexer);
    std::string line;
    int sections = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("%%", 0) == 0) {
            sections++;
            continue;
        }
        if (sections != 1 || line.empty() || std::isspace(static_cast<unsigned char>(line[0])))
            continue;
        // The pattern runs to the first blank outside quotes.
        std::string pattern;
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); i++) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                pattern += line.substr(i, 2);
                i++;
                continue;
            }
            if (line[i] == '"')
                quoted = !quoted;
            if (!quoted && (line[i] == ' ' || line[i] == '\t'))
                break;
            pattern += line[i];
        }
        const char first = pattern[0];
        const bool group_of_words = first == '(' && pattern.size() > 1 &&
                                    std::isalpha(static_cast<unsigned char>(pattern[1]));
        if (first != '"' && !std::isalpha(static_cast<unsigned char>(first)) && !group_of_words)
            continue;
        std::string stripped = strip_pattern(pattern);
        for (char &c : stripped)
            if (c == '"' || c == '|' || c == '(' || c == ')' || c == '?' || c == '+' || c == '*')
                c = ' ';
        add_words(stripped, words);
    }
    return words;
}

// Every word written in the ```syntax blocks of the reference pages.
std::set<std::string> documented_words(const std::string &dir, std::vector<std::string> &pages)
{
    std::set<std::string> words;
    DIR *d = opendir(dir.c_str());
    if (!d) {
        std::fprintf(stderr, "keyword_coverage: cannot read %s\n", dir.c_str());
        std::exit(2);
    }
    while (dirent *entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name.size() > 3 && name.substr(name.size() - 3) == ".md")
            pages.push_back(name);
    }
    closedir(d);
    std::sort(pages.begin(), pages.end());
    for (const std::string &page : pages) {
        std::istringstream lines(read_file(dir + "/" + page));
        std::string line;
        bool in_syntax = false, in_block = false;
        while (std::getline(lines, line)) {
            if (line.rfind("```", 0) == 0) {
                in_syntax = !in_block && line.substr(3).rfind("syntax", 0) == 0;
                in_block = !in_block;
                continue;
            }
            if (in_syntax)
                add_words(line, words);
        }
    }
    return words;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: keyword_coverage LEXER.l REFERENCE_DIR\n");
        return 2;
    }
    const std::string reference = argv[2];
    const std::set<std::string> lexer = lexer_keywords(read_file(argv[1]));
    // Words of kind "reserved" belong to no statement yet, so no syntax shows them.
    std::set<std::string> table, unused;
    for (const reserved_word &w : read_reserved_words(reference + "/reserved-words.md")) {
        table.insert(w.word);
        if (w.kind == "reserved")
            unused.insert(w.word);
    }
    std::vector<std::string> pages;
    const std::set<std::string> documented = documented_words(reference, pages);

    int problems = 0;
    for (const std::string &w : lexer)
        if (!table.count(w)) {
            std::printf("the lexer knows \"%s\", which reserved-words.md does not list\n",
                        w.c_str());
            problems++;
        }
    for (const std::string &w : table)
        if (!lexer.count(w)) {
            std::printf("reserved-words.md lists \"%s\", which the lexer does not know\n",
                        w.c_str());
            problems++;
        }
    for (const std::string &w : table)
        if (!documented.count(w) && !unused.count(w)) {
            std::printf("\"%s\" appears in no syntax block of the reference\n", w.c_str());
            problems++;
        }
    std::printf("%zu keywords, %zu reference pages, %d problem(s)\n", lexer.size(), pages.size(),
                problems);
    return problems ? 1 : 0;
}
