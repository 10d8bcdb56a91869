// Runs the examples of one documentation page and compares what they print with what the
// page shows, so that the reference cannot drift from the interpreter. Each program
// example becomes a golden program (the expectations go to sidecar files) and runs through
// golden_runner; each console session runs in a shell. POSIX only.
//
// Usage: doc_examples TOV GOLDEN_RUNNER DOCS_DIR PENDING_FILE WORK_DIR PAGE
// PAGE is relative to DOCS_DIR. Exit status: 0 all examples passed, 1 a failure, 77 every
// example of the page is pending (CTest reports the test as skipped).
//
// Conventions of a page (fenced blocks):
//   ```tov [interactive] [exit=N] [name=NAME] [as=FILE.tov] [args=WORDS] [options=WORDS]
//        a program; run unless `interactive` (then only compiled with -check)
//   ```input / ```output / ```stderr   standard input, output and error of the program above
//   ```<any> file=NAME                  a file the page's later examples can read
//   ```console [interactive]            "$ command" lines, each followed by its output
//                                       (standard output and error together); a line "..."
//                                       stands for any number of lines, "..." in a line for
//                                       any text
// A page listed in the pending file, or an example listed as PAGE#NAME, is skipped.
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct block {
    std::string kind; // the first word of the info string
    std::map<std::string, std::string> attributes;
    std::set<std::string> flags; // words without "="
    std::string text;            // the content, each line ended by "\n"
    int line = 0;                // line of the opening fence
};

struct example {
    block program;
    std::string input, output, error;
    bool has_error = false;
};

[[noreturn]] void fail_setup(const std::string &message)
{
    std::fprintf(stderr, "doc_examples: %s\n", message.c_str());
    std::exit(2);
}

std::string read_file(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        fail_setup("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file)
        fail_setup("cannot write " + path);
}

void make_directory(const std::string &path)
{
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        fail_setup("cannot make " + path);
}

// The info string after the fence: the kind, then words, each "key=value" or a flag.
void parse_info(const std::string &info, block &b)
{
    std::istringstream words(info);
    std::string word;
    words >> b.kind;
    while (words >> word) {
        const std::size_t eq = word.find('=');
        if (eq == std::string::npos)
            b.flags.insert(word);
        else
            b.attributes[word.substr(0, eq)] = word.substr(eq + 1);
    }
}

std::vector<block> fenced_blocks(const std::string &page_text)
{
    std::vector<block> blocks;
    std::istringstream lines(page_text);
    std::string line;
    int number = 0;
    block *open = nullptr;
    while (std::getline(lines, line)) {
        number++;
        if (line.rfind("```", 0) == 0) {
            if (open) {
                open = nullptr;
                continue;
            }
            blocks.emplace_back();
            open = &blocks.back();
            open->line = number;
            parse_info(line.substr(3), *open);
            continue;
        }
        if (open)
            open->text += line + "\n";
    }
    if (open)
        fail_setup("a fenced block at line " + std::to_string(open->line) + " is not closed");
    return blocks;
}

std::set<std::string> read_pending(const std::string &path)
{
    std::set<std::string> pending;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t hash = line.find(" #");
        if (hash != std::string::npos)
            line.erase(hash);
        if (!line.empty() && line[0] == '#')
            continue;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.pop_back();
        if (!line.empty())
            pending.insert(line);
    }
    return pending;
}

// Runs a command line through the shell; returns its exit status.
int shell(const std::string &command)
{
    return std::system(command.c_str());
}

std::string quoted(const std::string &text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct page_run {
    std::string tov, runner, work, page;
    std::set<std::string> pending;
    std::map<std::string, std::string> files; // written into every example's directory
    int passed = 0, failed = 0, skipped = 0, checked = 0, number = 0;

    bool is_pending(const block &b) const
    {
        auto name = b.attributes.find("name");
        return pending.count(page) ||
               (name != b.attributes.end() && pending.count(page + "#" + name->second));
    }

    std::string where(const block &b) const { return page + ":" + std::to_string(b.line); }

    std::string new_directory()
    {
        const std::string dir = work + "/" + std::to_string(++number);
        make_directory(dir);
        for (const auto &[name, text] : files)
            write_file(dir + "/" + name, text);
        return dir;
    }

    void run_program(const example &ex)
    {
        const block &b = ex.program;
        if (is_pending(b)) {
            std::printf("skipped (pending) %s\n", where(b).c_str());
            skipped++;
            return;
        }
        const bool interactive = b.flags.count("interactive") > 0;
        const std::string dir = new_directory();
        const std::string name = b.attributes.count("as") ? b.attributes.at("as") : "example.tov";
        if (interactive) {
            check_program(b, dir, name);
            return;
        }
        // The runner reads options, arguments and the status from comments; they go after
        // the program so that its line numbers stay those of the page.
        std::string program = b.text;
        for (const char *key : {"options", "args"}) {
            if (!b.attributes.count(key))
                continue;
            std::string words = b.attributes.at(key);
            for (char &c : words)
                c = c == ',' ? ' ' : c;
            program += std::string("// ") + key + ": " + words + "\n";
        }
        if (b.attributes.count("exit"))
            program += "// expect-status: " + b.attributes.at("exit") + "\n";
        write_file(dir + "/" + name, program);
        const std::string stem = dir + "/" + name.substr(0, name.size() - 4);
        write_file(stem + ".out", ex.output);
        if (ex.has_error)
            write_file(stem + ".err", ex.error);
        if (!ex.input.empty())
            write_file(stem + ".in", ex.input);
        const int status =
            shell(quoted(runner) + " --timeout 20 " + quoted(tov) + " " + quoted(dir + "/" + name) +
                  " > " + quoted(dir + "/runner.log") + " 2>&1");
        if (status == 0) {
            std::printf("ok %s\n", where(b).c_str());
            passed++;
        } else {
            std::printf("FAIL %s\n%s", where(b).c_str(), read_file(dir + "/runner.log").c_str());
            failed++;
        }
    }

    // A program that waits for the user is only compiled (tov -check): it must compile
    // without an error; warnings about older versions of the dialect do not count.
    void check_program(const block &b, const std::string &dir, const std::string &name)
    {
        write_file(dir + "/" + name, b.text);
        const int status = shell("cd " + quoted(dir) + " && timeout 20 " + quoted(tov) +
                                 " -check " + quoted(name) + " < /dev/null > check.log 2>&1");
        const std::string log = read_file(dir + "/check.log");
        if (status == 0 && log.find("---Error") == std::string::npos &&
            log.find("---Fatal") == std::string::npos) {
            std::printf("checked (interactive) %s\n", where(b).c_str());
            checked++;
        } else {
            std::printf("FAIL %s (tov -check)\n%s", where(b).c_str(), log.c_str());
            failed++;
        }
    }

    // A console session: each "$ " line is run by the shell with tov first on PATH; the
    // lines up to the next command are its expected output.
    void run_console(const block &b)
    {
        if (b.flags.count("interactive"))
            return;
        if (is_pending(b)) {
            std::printf("skipped (pending) %s\n", where(b).c_str());
            skipped++;
            return;
        }
        const std::string dir = new_directory();
        std::vector<std::pair<std::string, std::string>> steps;
        std::istringstream lines(b.text);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("$ ", 0) == 0)
                steps.push_back({line.substr(2), ""});
            else if (!steps.empty())
                steps.back().second += line + "\n";
        }
        const std::string bin = tov.substr(0, tov.rfind('/'));
        bool ok = true;
        std::string report;
        for (const auto &[command, expected] : steps) {
            const std::string out = dir + "/console.out";
            shell("cd " + quoted(dir) + " && PATH=" + quoted(bin) + ":\"$PATH\" timeout 20 sh -c " +
                  quoted(command) + " < /dev/null > " + quoted(out) + " 2>&1");
            const std::string actual = read_file(out);
            if (!matches(expected, actual)) {
                ok = false;
                report += "$ " + command + "\n--- expected\n" + expected + "--- got\n" + actual;
            }
        }
        if (ok) {
            std::printf("ok %s\n", where(b).c_str());
            passed++;
        } else {
            std::printf("FAIL %s\n%s", where(b).c_str(), report.c_str());
            failed++;
        }
    }

    // Line-by-line comparison where an expected line "..." stands for any lines.
    static bool matches(const std::string &expected, const std::string &actual)
    {
        std::vector<std::string> want, got;
        std::istringstream w(expected), g(actual);
        std::string line;
        while (std::getline(w, line))
            want.push_back(line);
        while (std::getline(g, line))
            got.push_back(line);
        return match_from(want, 0, got, 0) &&
               (actual.empty() || actual.back() == '\n' || expected.empty());
    }

    static bool match_from(const std::vector<std::string> &want, std::size_t i,
                           const std::vector<std::string> &got, std::size_t j)
    {
        if (i == want.size())
            return j == got.size();
        if (want[i] == "...") {
            for (std::size_t k = j; k <= got.size(); k++)
                if (match_from(want, i + 1, got, k))
                    return true;
            return false;
        }
        return j < got.size() && line_matches(want[i], got[j]) &&
               match_from(want, i + 1, got, j + 1);
    }

    // Inside a line, "..." stands for any text.
    static bool line_matches(const std::string &want, const std::string &got)
    {
        const std::size_t gap = want.find("...");
        if (gap == std::string::npos)
            return want == got;
        const std::string head = want.substr(0, gap), rest = want.substr(gap + 3);
        if (got.compare(0, head.size(), head) != 0)
            return false;
        for (std::size_t k = head.size(); k <= got.size(); k++)
            if (line_matches(rest, got.substr(k)))
                return true;
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 7)
        fail_setup("usage: doc_examples TOV GOLDEN_RUNNER DOCS_DIR PENDING_FILE WORK_DIR PAGE");
    page_run run;
    char resolved[4096];
    run.tov = realpath(argv[1], resolved) ? resolved : argv[1];
    run.runner = realpath(argv[2], resolved) ? resolved : argv[2];
    const std::string docs = argv[3];
    run.pending = read_pending(argv[4]);
    run.work = argv[5];
    run.page = argv[6];
    shell("rm -rf " + quoted(run.work) + " && mkdir -p " + quoted(run.work));

    const std::vector<block> blocks = fenced_blocks(read_file(docs + "/" + run.page));
    for (std::size_t i = 0; i < blocks.size(); i++) {
        const block &b = blocks[i];
        if (b.attributes.count("file")) {
            run.files[b.attributes.at("file")] = b.text;
            continue;
        }
        if (b.kind == "console") {
            run.run_console(b);
            continue;
        }
        if (b.kind != "tov")
            continue;
        example ex;
        ex.program = b;
        while (i + 1 < blocks.size() && !blocks[i + 1].attributes.count("file") &&
               (blocks[i + 1].kind == "output" || blocks[i + 1].kind == "stderr" ||
                blocks[i + 1].kind == "input")) {
            const block &part = blocks[++i];
            if (part.kind == "output")
                ex.output = part.text;
            else if (part.kind == "input")
                ex.input = part.text;
            else {
                ex.error = part.text;
                ex.has_error = true;
            }
        }
        run.run_program(ex);
    }
    std::printf("%s: %d passed, %d failed, %d skipped, %d checked only\n", run.page.c_str(),
                run.passed, run.failed, run.skipped, run.checked);
    if (run.failed)
        return 1;
    if (run.passed + run.checked == 0)
        return run.skipped ? 77 : 0;
    return 0;
}
