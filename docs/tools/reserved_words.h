// The table of reserved words in docs/reference/reserved-words.md, read by the syntax-file
// generator and by the test that keeps the reference complete: one row per word, "| `word`
// | kind | where it is described |", kinds keyword, function, constant, operator, comment
// and variable.
#pragma once

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct reserved_word {
    std::string word; // in lower case, as the lexer matches it ignoring case
    std::string kind;
};

// The words of a text: a letter or "_", then letters, digits and "_", with "-" inside a word
// when a letter follows it (END-IF) and one "$" at the end (MID$). Lower case.
inline std::vector<std::string> words_of(const std::string &text)
{
    std::vector<std::string> words;
    auto alpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    auto alnum = [&](char c) { return alpha(c) || std::isdigit(static_cast<unsigned char>(c)); };
    std::size_t i = 0;
    while (i < text.size()) {
        if (!alpha(text[i]) || (i > 0 && alnum(text[i - 1]))) {
            i++;
            continue;
        }
        std::string word;
        while (i < text.size()) {
            if (alnum(text[i]))
                word += text[i++];
            else if (text[i] == '-' && i + 1 < text.size() && alpha(text[i + 1]))
                word += text[i++];
            else
                break;
        }
        if (i < text.size() && text[i] == '$')
            word += text[i++];
        for (char &c : word)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        words.push_back(word);
    }
    return words;
}

// Reads the table; an unreadable file gives an empty list.
inline std::vector<reserved_word> read_reserved_words(const std::string &path)
{
    std::vector<reserved_word> table;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind("| `", 0) != 0)
            continue;
        const std::size_t open = 3, close = line.find('`', open);
        const std::size_t bar = line.find('|', close);
        const std::size_t next = line.find('|', bar + 1);
        if (close == std::string::npos || bar == std::string::npos || next == std::string::npos)
            continue;
        reserved_word w;
        w.word = line.substr(open, close - open);
        for (char &c : w.word)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::istringstream kind(line.substr(bar + 1, next - bar - 1));
        kind >> w.kind;
        table.push_back(w);
    }
    return table;
}
