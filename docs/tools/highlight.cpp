// Build step: writes the syntax highlighting of tov programs for GtkSourceView (tov.lang),
// KSyntaxHighlighting (tov.xml) and Vim (tov.vim) from the table of reserved words of the
// reference, so that the editors and the reference know the same words.
// Usage: highlight RESERVED_WORDS.md OUTPUT_DIR
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "docs/tools/reserved_words.h"

namespace
{

// Words highlighted as wholes: multi-word and hyphenated forms are highlighted through
// their parts, which are words of their own.
std::map<std::string, std::vector<std::string>>
words_by_kind(const std::vector<reserved_word> &table)
{
    std::map<std::string, std::vector<std::string>> kinds;
    for (const reserved_word &w : table)
        if (w.word.find('-') == std::string::npos && w.kind != "comment")
            kinds[w.kind].push_back(w.word);
    return kinds;
}

std::string xml_escape(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

std::string regex_escape(const std::string &word)
{
    std::string out;
    for (char c : word)
        out += c == '$' ? std::string("\\$") : std::string(1, c);
    return out;
}

const char *const GENERATED = "Generated from docs/reference/reserved-words.md; do not edit.";

// The style each kind maps to in the three editors.
struct kind_style {
    const char *kind, *gtk_style, *kate_attribute, *kate_style, *vim_group, *vim_link;
};
const kind_style KIND_STYLES[] = {
    {"keyword", "def:keyword", "Keyword", "dsKeyword", "tovKeyword", "Statement"},
    {"function", "def:builtin", "Function", "dsBuiltIn", "tovFunction", "Function"},
    {"operator", "def:operator", "Operator", "dsOperator", "tovOperator", "Operator"},
    {"constant", "def:special-constant", "Constant", "dsConstant", "tovConstant", "Constant"},
    {"variable", "def:identifier", "Variable", "dsVariable", "tovVariable", "Identifier"},
};

void write_gtksourceview(const std::string &path,
                         const std::map<std::string, std::vector<std::string>> &kinds)
{
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- " << GENERATED << " -->\n"
        << "<language id=\"tov\" name=\"tov BASIC\" version=\"2.0\" _section=\"Script\">\n"
        << "  <metadata>\n"
        << "    <property name=\"mimetypes\">text/x-tov</property>\n"
        << "    <property name=\"globs\">*.tov</property>\n"
        << "    <property name=\"line-comment-start\">//</property>\n"
        << "  </metadata>\n  <styles>\n"
        << "    <style id=\"comment\" name=\"Comment\" map-to=\"def:comment\"/>\n"
        << "    <style id=\"string\" name=\"String\" map-to=\"def:string\"/>\n"
        << "    <style id=\"escape\" name=\"Escaped Character\" map-to=\"def:special-char\"/>\n"
        << "    <style id=\"number\" name=\"Number\" map-to=\"def:decimal\"/>\n";
    for (const kind_style &k : KIND_STYLES)
        out << "    <style id=\"" << k.kind << "\" name=\"" << k.kate_attribute << "\" map-to=\""
            << k.gtk_style << "\"/>\n";
    out << "  </styles>\n  <default-regex-options case-sensitive=\"false\"/>\n  <definitions>\n"
        << "    <context id=\"line-comment\" style-ref=\"comment\" end-at-line-end=\"true\" "
           "class=\"comment\">\n"
        << "      <start>//|\\%[rem(?=\\s|$)|^[#']</start>\n"
        << "    </context>\n"
        << "    <context id=\"string\" style-ref=\"string\" end-at-line-end=\"true\" "
           "class=\"string\">\n"
        << "      <start>\"</start>\n      <end>\"</end>\n      <include>\n"
        << "        <context id=\"escape\" style-ref=\"escape\">\n          "
           "<match>\\\\(x[0-9a-f]{1,2}|.)</match>\n        </context>\n"
        << "      </include>\n    </context>\n"
        << "    <context id=\"number\" style-ref=\"number\">\n"
        << "      "
           "<match>(?&lt;![\\w.$])([0-9]+\\.?[0-9]*|\\.[0-9]+)(e[-+]?[0-9]+)?(?![\\w$])</match>\n"
        << "    </context>\n";
    for (const kind_style &k : KIND_STYLES) {
        auto found = kinds.find(k.kind);
        if (found == kinds.end())
            continue;
        out << "    <context id=\"" << k.kind << "s\" style-ref=\"" << k.kind << "\">\n"
            << "      <prefix>(?&lt;![\\w.$])</prefix>\n      <suffix>(?![\\w$])</suffix>\n";
        for (const std::string &w : found->second)
            out << "      <keyword>" << xml_escape(regex_escape(w)) << "</keyword>\n";
        out << "    </context>\n";
    }
    out << "    <context id=\"tov\" class=\"no-spell-check\">\n      <include>\n"
        << "        <context ref=\"line-comment\"/>\n        <context ref=\"string\"/>\n";
    for (const kind_style &k : KIND_STYLES)
        if (kinds.count(k.kind))
            out << "        <context ref=\"" << k.kind << "s\"/>\n";
    out << "        <context ref=\"number\"/>\n      </include>\n    </context>\n"
        << "  </definitions>\n</language>\n";
}

void write_ksyntaxhighlighting(const std::string &path,
                               const std::map<std::string, std::vector<std::string>> &kinds)
{
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE language>\n<!-- " << GENERATED
        << " -->\n"
        << "<language name=\"tov BASIC\" section=\"Scripts\" version=\"1\" kateversion=\"5.0\" "
           "extensions=\"*.tov\" mimetype=\"text/x-tov\" casesensitive=\"0\" "
           "author=\"The tov developers\" license=\"MIT\">\n  <highlighting>\n";
    for (const kind_style &k : KIND_STYLES) {
        auto found = kinds.find(k.kind);
        if (found == kinds.end())
            continue;
        out << "    <list name=\"" << k.kind << "s\">\n";
        for (const std::string &w : found->second)
            out << "      <item>" << xml_escape(w) << "</item>\n";
        out << "    </list>\n";
    }
    out << "    <contexts>\n"
        << "      <context name=\"Normal\" attribute=\"Normal Text\" lineEndContext=\"#stay\">\n"
        << "        <Detect2Chars attribute=\"Comment\" context=\"Comment\" char=\"/\" "
           "char1=\"/\"/>\n"
        << "        <RegExpr attribute=\"Comment\" context=\"Comment\" String=\"\\brem(\\s|$)\" "
           "insensitive=\"true\"/>\n"
        << "        <RegExpr attribute=\"Comment\" context=\"Comment\" String=\"^[#']\" "
           "column=\"0\"/>\n"
        << "        <DetectChar attribute=\"String\" context=\"String\" char=\"&quot;\"/>\n";
    for (const kind_style &k : KIND_STYLES)
        if (kinds.count(k.kind))
            out << "        <keyword attribute=\"" << k.kate_attribute
                << "\" context=\"#stay\" String=\"" << k.kind << "s\"/>\n";
    out << "        <Float attribute=\"Number\" context=\"#stay\"/>\n"
        << "        <Int attribute=\"Number\" context=\"#stay\"/>\n"
        << "      </context>\n"
        << "      <context name=\"String\" attribute=\"String\" lineEndContext=\"#pop\">\n"
        << "        <RegExpr attribute=\"Escape\" context=\"#stay\" "
           "String=\"\\\\(x[0-9a-fA-F]{1,2}|.)\"/>\n"
        << "        <DetectChar attribute=\"String\" context=\"#pop\" char=\"&quot;\"/>\n"
        << "      </context>\n"
        << "      <context name=\"Comment\" attribute=\"Comment\" lineEndContext=\"#pop\"/>\n"
        << "    </contexts>\n    <itemDatas>\n"
        << "      <itemData name=\"Normal Text\" defStyleNum=\"dsNormal\"/>\n"
        << "      <itemData name=\"Comment\" defStyleNum=\"dsComment\"/>\n"
        << "      <itemData name=\"String\" defStyleNum=\"dsString\"/>\n"
        << "      <itemData name=\"Escape\" defStyleNum=\"dsSpecialChar\"/>\n"
        << "      <itemData name=\"Number\" defStyleNum=\"dsDecVal\"/>\n";
    for (const kind_style &k : KIND_STYLES)
        out << "      <itemData name=\"" << k.kate_attribute << "\" defStyleNum=\"" << k.kate_style
            << "\"/>\n";
    out << "    </itemDatas>\n  </highlighting>\n  <general>\n"
        << "    <comments>\n      <comment name=\"singleLine\" start=\"//\"/>\n    </comments>\n"
        << "    <keywords casesensitive=\"0\" weakDeliminator=\"$\"/>\n"
        << "  </general>\n</language>\n";
}

void write_vim(const std::string &path,
               const std::map<std::string, std::vector<std::string>> &kinds)
{
    std::ofstream out(path);
    out << "\" Vim syntax file for tov BASIC programs.\n\" " << GENERATED << "\n"
        << "if exists(\"b:current_syntax\")\n  finish\nendif\n\n"
        << "syn case ignore\nsyn iskeyword @,48-57,_,$\n\n";
    for (const kind_style &k : KIND_STYLES) {
        auto found = kinds.find(k.kind);
        if (found == kinds.end())
            continue;
        std::string line = "syn keyword " + std::string(k.vim_group);
        for (const std::string &w : found->second) {
            if (line.size() + w.size() > 95) {
                out << line << "\n";
                line = "syn keyword " + std::string(k.vim_group);
            }
            line += " " + w;
        }
        out << line << "\n";
    }
    out << "\nsyn match tovNumber \"\\<\\d\\+\\.\\=\\d*\\([eE][-+]\\=\\d\\+\\)\\=\\>\"\n"
        << "syn match tovEscape contained \"\\\\\\(x\\x\\{1,2}\\|.\\)\"\n"
        << "syn region tovString start=+\"+ skip=+\\\\\\\\\\|\\\\\"+ end=+\"+ end=+$+ "
           "contains=tovEscape\n"
        << "syn match tovComment \"//.*$\"\n"
        << "syn match tovComment \"\\<rem\\>\\(\\s.*\\)\\=$\"\n"
        << "syn match tovComment \"^[#'].*$\"\n\n"
        << "hi def link tovComment Comment\nhi def link tovString String\n"
        << "hi def link tovEscape SpecialChar\nhi def link tovNumber Number\n";
    for (const kind_style &k : KIND_STYLES)
        if (kinds.count(k.kind))
            out << "hi def link " << k.vim_group << " " << k.vim_link << "\n";
    out << "\nlet b:current_syntax = \"tov\"\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: highlight RESERVED_WORDS.md OUTPUT_DIR\n");
        return 2;
    }
    const std::vector<reserved_word> table = read_reserved_words(argv[1]);
    if (table.empty()) {
        std::fprintf(stderr, "highlight: no reserved words in %s\n", argv[1]);
        return 1;
    }
    const auto kinds = words_by_kind(table);
    const std::string dir = argv[2];
    write_gtksourceview(dir + "/tov.lang", kinds);
    write_ksyntaxhighlighting(dir + "/tov.xml", kinds);
    write_vim(dir + "/tov.vim", kinds);
    return 0;
}
