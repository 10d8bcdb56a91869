// Build step: turns a manual page written in a small part of Markdown into man(7) source.
// Usage: md2man PAGE.md PAGE.N
//
// The Markdown understood: a first line "% NAME(SECTION) | SOURCE | MANUAL"; "# " section
// and "## " subsection headings; paragraphs; a term line followed by a line starting with
// ":   " (a tagged paragraph; its definition runs to the next blank line); "- " list
// items; fenced code blocks; and **bold**, *italic* and `literal` text inside lines.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Escapes text for roff and turns the inline marks into font changes.
std::string inline_text(const std::string &text)
{
    std::string out;
    bool bold = false, italic = false, literal = false;
    for (std::size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        // Inside a literal span the star tests below are skipped, so asterisks come out as typed,
        // while backslashes and hyphens are still escaped.
        if (c == '`') {
            literal = !literal;
            // A closing backtick goes back to the font still open around it: in "**a `b` c**" the
            // text after b returns to bold, not roman.
            out += literal ? "\\fB" : (bold ? "\\fB" : italic ? "\\fI" : "\\fR");
        } else if (!literal && c == '*' && i + 1 < text.size() && text[i + 1] == '*') {
            bold = !bold;
            out += bold ? "\\fB" : "\\fR";
            i++;
        } else if (!literal && c == '*') {
            italic = !italic;
            out += italic ? "\\fI" : (bold ? "\\fB" : "\\fR");
        } else if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    // The flags are local to one call, so a mark left open ends with its line and its font does
    // not run on into the next output line.
    if (bold || italic || literal)
        out += "\\fR";
    return out;
}

// A line of roff text: a leading "." or "'" would be read as a request.
std::string text_line(const std::string &line)
{
    const std::string text = inline_text(line);
    // The zero-width \& takes the first column, so ".TH" in running text becomes "\&.TH" and is
    // printed instead of obeyed.
    return (!text.empty() && (text[0] == '.' || text[0] == '\'')) ? "\\&" + text : text;
}

// Used for fenced code: escapes as inline_text does, but leaves stars and backticks alone.
std::string verbatim_line(const std::string &line)
{
    std::string out;
    for (char c : line)
        out += c == '\\' ? std::string("\\e") : c == '-' ? std::string("\\-") : std::string(1, c);
    return (!out.empty() && (out[0] == '.' || out[0] == '\'')) ? "\\&" + out : out;
}

std::string trim(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    // Without this return, substr would throw std::out_of_range for a blank line.
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string title_line(const std::string &line)
{
    // "% NAME(SECTION) | SOURCE | MANUAL"
    std::vector<std::string> parts;
    std::stringstream fields(line.substr(1));
    std::string field;
    while (std::getline(fields, field, '|'))
        parts.push_back(trim(field));
    // Missing fields become empty strings, so the indexing below is valid even for a lone "%".
    while (parts.size() < 3)
        parts.push_back("");
    const std::size_t open = parts[0].find('('), close = parts[0].find(')');
    // With no "(" open is npos, and substr takes the whole field as the name.
    const std::string name = parts[0].substr(0, open);
    // For "ABC(1)" open is 3 and close is 5, so one character is taken: "1".
    const std::string section = open != std::string::npos && close != std::string::npos
                                    ? parts[0].substr(open + 1, close - open - 1)
                                    : "1";
    // The empty third argument is the date.
    return ".TH \"" + name + "\" \"" + section + "\" \"\" \"" + parts[1] + "\" \"" + parts[2] +
           "\"";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: md2man PAGE.md PAGE.N\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "md2man: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);

    // The page is built in memory and the target opened only at the end, so an unreadable input
    // leaves an existing target untouched.
    std::ostringstream out;
    out << ".\\\" Generated from " << argv[1] << " by md2man; edit the Markdown.\n";
    // True while the previous line was paragraph text, so only the first line of a run gets .PP.
    bool in_paragraph = false;
    for (std::size_t i = 0; i < lines.size(); i++) {
        const std::string &line = lines[i];
        if (i == 0 && line.rfind("%", 0) == 0) {
            out << title_line(line) << "\n";
            continue;
        }
        if (line.rfind("```", 0) == 0) {
            out << ".PP\n.RS 4\n.nf\n";
            // Consumes the block here, so a "# " line in it is not taken for a heading. It stops
            // on the closing fence, which the outer i++ steps over; an unclosed block runs to the
            // end of the input.
            for (i++; i < lines.size() && lines[i].rfind("```", 0) != 0; i++)
                out << verbatim_line(lines[i]) << "\n";
            out << ".fi\n.RE\n";
            in_paragraph = false;
            continue;
        }
        if (line.rfind("## ", 0) == 0) {
            out << ".SS " << inline_text(line.substr(3)) << "\n";
            in_paragraph = false;
            continue;
        }
        if (line.rfind("# ", 0) == 0) {
            out << ".SH " << inline_text(line.substr(2)) << "\n";
            in_paragraph = false;
            continue;
        }
        if (trim(line).empty()) {
            in_paragraph = false;
            continue;
        }
        // Looks one line ahead, and comes before the list test, so a "- " line followed by a
        // definition becomes a term.
        if (i + 1 < lines.size() && lines[i + 1].rfind(":   ", 0) == 0) {
            out << ".TP\n" << text_line(line) << "\n" << text_line(lines[i + 1].substr(4)) << "\n";
            for (i += 2; i < lines.size() && !trim(lines[i]).empty(); i++)
                out << text_line(trim(lines[i])) << "\n";
            in_paragraph = false;
            continue;
        }
        if (line.rfind("- ", 0) == 0) {
            out << ".IP \\(bu 2\n" << text_line(line.substr(2)) << "\n";
            // Continuation lines are indented by at least two spaces. Looking at i + 1 leaves i on
            // the last line used, so the outer i++ lands on the first line after the item.
            for (; i + 1 < lines.size() && lines[i + 1].rfind("  ", 0) == 0 &&
                   !trim(lines[i + 1]).empty();
                 i++)
                out << text_line(trim(lines[i + 1])) << "\n";
            in_paragraph = false;
            continue;
        }
        if (!in_paragraph)
            out << ".PP\n";
        out << text_line(trim(line)) << "\n";
        in_paragraph = true;
    }
    std::ofstream result(argv[2]);
    result << out.str();
    // A failed open also sets the stream's fail state, so this one test covers it too.
    if (!result) {
        std::fprintf(stderr, "md2man: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
