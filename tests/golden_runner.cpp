// Golden-program runner: runs one tov program with the expectations written inside it
// (comments "// expect: ...", "// expect-stderr: ...", ...) or in sidecar files, and
// compares standard output, standard error and the exit status exactly. POSIX only.
//
// Usage: golden_runner [--timeout SECONDS] [--pending] TOV PROGRAM.tov
// (--pending: the program is listed as not passing yet; CTest inverts the result.)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// A runaway program is stopped once one of its outputs passes this size.
constexpr std::size_t MAX_OUTPUT = 64u << 20;

struct expectations {
    std::string out, err, in;
    bool has_out = false, has_err = false;
    int status = 0;
    std::vector<std::string> options, args;
    std::vector<std::string> environment; // NAME=VALUE, set for the program alone
};

struct outcome {
    std::string out, err;
    bool timed_out = false;
    bool overflowed = false; // more output than MAX_OUTPUT: the program was stopped
    int status = 0;          // exit status, or the signal number when signalled
    bool signalled = false;
};

std::optional<std::string> read_file(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

[[noreturn]] void fail_setup(const std::string &message)
{
    std::fprintf(stderr, "golden_runner: %s\n", message.c_str());
    std::exit(2);
}

// Splits WORDS at blanks and tabs; a double-quoted run forms one word (with \" for a quote),
// so that a program text for -execute can contain blanks.
std::vector<std::string> split_words(const std::string &text, const std::string &where)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            i++;
        if (i >= text.size())
            break;
        std::string word;
        bool quoted = false;
        while (i < text.size() && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
            if (text[i] == '"') {
                quoted = !quoted;
            } else if (quoted && text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
                word += '"';
                i++;
            } else {
                word += text[i];
            }
            i++;
        }
        if (quoted)
            fail_setup(where + ": unbalanced double quote in \"" + text + "\"");
        words.push_back(word);
    }
    return words;
}

// The text after a marker: one blank after the colon is dropped, the rest is kept as it is
// (trailing blanks included, since output is compared exactly).
std::string marker_text(const std::string &line, std::size_t after)
{
    if (after < line.size() && line[after] == ' ')
        after++;
    std::string text = line.substr(after);
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

expectations parse_program(const std::string &program, const std::string &source)
{
    expectations ex;
    bool status_seen = false;
    std::istringstream lines(source);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        number++;
        const std::string where = program + ":" + std::to_string(number);
        // The first marker on a line counts; markers inside string literals are not
        // distinguished, so test programs keep "// expect" out of their strings.
        static const char *const markers[] = {
            "// expect:", "// expect-stderr:", "// expect-status:",
            "// stdin:",  "// options:",       "// args:",
            "// env:"};
        std::size_t best = std::string::npos;
        int which = -1;
        for (int m = 0; m < 7; m++) {
            std::size_t at = line.find(markers[m]);
            if (at < best) {
                best = at;
                which = m;
            }
        }
        if (which < 0)
            continue;
        const std::string text = marker_text(line, best + std::strlen(markers[which]));
        switch (which) {
        case 0:
            ex.out += text + "\n";
            ex.has_out = true;
            break;
        case 1:
            ex.err += text + "\n";
            ex.has_err = true;
            break;
        case 2: {
            char *end = nullptr;
            long value = std::strtol(text.c_str(), &end, 10);
            while (end && (*end == ' ' || *end == '\t'))
                end++;
            if (text.empty() || !end || *end)
                fail_setup(where + ": expect-status needs an integer, got \"" + text + "\"");
            if (status_seen)
                fail_setup(where + ": a second expect-status");
            status_seen = true;
            ex.status = static_cast<int>(((value % 256) + 256) % 256);
            break;
        }
        case 3:
            ex.in += text + "\n";
            break;
        case 4:
            for (auto &w : split_words(text, where))
                ex.options.push_back(w);
            break;
        case 5:
            for (auto &w : split_words(text, where))
                ex.args.push_back(w);
            break;
        case 6:
            if (text.find('=') == std::string::npos)
                fail_setup(where + ": env needs NAME=VALUE, got \"" + text + "\"");
            ex.environment.push_back(text);
            break;
        }
    }
    return ex;
}

void load_sidecars(expectations &ex, const std::string &program)
{
    const std::string stem = program.substr(0, program.size() - 4);
    if (auto out = read_file(stem + ".out")) {
        if (ex.has_out)
            fail_setup(program + ": both \"// expect:\" lines and a .out file");
        ex.out = *out;
    }
    if (auto err = read_file(stem + ".err")) {
        if (ex.has_err)
            fail_setup(program + ": both \"// expect-stderr:\" lines and a .err file");
        ex.err = *err;
    }
    if (auto in = read_file(stem + ".in")) {
        if (!ex.in.empty())
            fail_setup(program + ": both \"// stdin:\" lines and a .in file");
        ex.in = *in;
    }
}

void set_nonblocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Runs TOV [options] BASENAME [args] in DIRECTORY; kills the whole process group when the
// time limit passes.
outcome run_program(const std::string &tov, const std::string &directory, const std::string &base,
                    const expectations &ex, int timeout_seconds)
{
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe))
        fail_setup(std::string("pipe: ") + std::strerror(errno));

    std::vector<std::string> words{tov};
    words.insert(words.end(), ex.options.begin(), ex.options.end());
    words.push_back(base);
    words.insert(words.end(), ex.args.begin(), ex.args.end());
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0)
        fail_setup(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        setpgid(0, 0);
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        for (const std::string &setting : ex.environment) {
            const std::size_t equals = setting.find('=');
            setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        if (chdir(directory.c_str()) != 0) {
            std::fprintf(stderr, "golden_runner: cannot enter %s: %s\n", directory.c_str(),
                         std::strerror(errno));
            _exit(127);
        }
        execv(argv[0], argv.data());
        std::fprintf(stderr, "golden_runner: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    setpgid(pid, pid); // also here, so that the group exists before any kill below
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    set_nonblocking(in_pipe[1]);
    set_nonblocking(out_pipe[0]);
    set_nonblocking(err_pipe[0]);

    outcome result;
    std::size_t written = 0;
    int in_fd = in_pipe[1], out_fd = out_pipe[0], err_fd = err_pipe[0];
    if (ex.in.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    // Reads until the program has exited and its outputs are closed. A child the program
    // left running may hold the outputs open: a short grace after the exit, then the group
    // is killed. The leader is only reaped after that kill, so its process group id cannot
    // have passed to an unrelated process when the signal is sent.
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::seconds(timeout_seconds);
    bool exited = false;
    clock::time_point exit_time;
    while (!result.overflowed) {
        if (!exited) {
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid) {
                exited = true;
                exit_time = clock::now();
            }
        }
        if (exited && ((out_fd < 0 && err_fd < 0) ||
                       clock::now() - exit_time > std::chrono::milliseconds(250)))
            break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            break;
        }
        pollfd fds[3];
        int n = 0;
        if (out_fd >= 0)
            fds[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0)
            fds[n++] = {err_fd, POLLIN, 0};
        if (in_fd >= 0)
            fds[n++] = {in_fd, POLLOUT, 0};
        // Short slices once the outputs are closed: only the exit is awaited then.
        const int slice = static_cast<int>(std::min<long long>(left.count(), n ? 50 : 1));
        if (poll(fds, static_cast<nfds_t>(n), slice) < 0) {
            if (errno == EINTR)
                continue;
            fail_setup(std::string("poll: ") + std::strerror(errno));
        }
        for (int i = 0; i < n && !result.overflowed; i++) {
            if (!fds[i].revents)
                continue;
            int fd = fds[i].fd;
            if (fd == in_fd) {
                ssize_t w = write(fd, ex.in.data() + written, ex.in.size() - written);
                if (w > 0)
                    written += static_cast<std::size_t>(w);
                if (w < 0 && errno != EAGAIN && errno != EINTR)
                    written = ex.in.size(); // the program closed its input: stop feeding
                if (written >= ex.in.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            char buffer[65536];
            ssize_t r = read(fd, buffer, sizeof buffer);
            if (r > 0) {
                std::string &text = fd == out_fd ? result.out : result.err;
                text.append(buffer, static_cast<std::size_t>(r));
                if (text.size() > MAX_OUTPUT)
                    result.overflowed = true;
            } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
                close(fd);
                (fd == out_fd ? out_fd : err_fd) = -1;
            }
        }
    }
    // Ends the program on a timeout or a flood, and anything it left behind in its group.
    kill(-pid, SIGKILL);
    for (int fd : {in_fd, out_fd, err_fd})
        if (fd >= 0)
            close(fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signalled = true;
        result.status = WTERMSIG(status);
    }
    return result;
}

std::vector<std::string> split_lines(const std::string &text, bool *final_newline)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            *final_newline = false;
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    *final_newline = true;
    return lines;
}

// Shows a line with its invisible characters made visible.
std::string visible(const std::string &line)
{
    std::string shown;
    for (unsigned char c : line) {
        if (c == '\t') {
            shown += "\\t";
        } else if (c == '\\') {
            shown += "\\\\";
        } else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            shown += hex;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

// Prints a unified diff of two texts with three lines of context. The common head and tail
// are cut first; the middle is matched by longest common subsequence when it is small
// enough, otherwise shown as removed and added wholesale.
void print_diff(const char *what, const std::string &expected, const std::string &actual)
{
    bool exp_nl = true, act_nl = true;
    std::vector<std::string> a = split_lines(expected, &exp_nl);
    std::vector<std::string> b = split_lines(actual, &act_nl);
    // A missing final newline is part of the last line, so it shows in the diff.
    if (!exp_nl && !a.empty())
        a.back() += "\x01";
    if (!act_nl && !b.empty())
        b.back() += "\x01";

    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        head++;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        tail++;
    const std::size_t n = a.size() - head - tail, m = b.size() - head - tail;

    // Edit script over the middle part: ' ' keep, '-' expected only, '+' actual only.
    std::vector<std::pair<char, std::string>> script;
    for (std::size_t i = 0; i < head; i++)
        script.emplace_back(' ', a[i]);
    if (n * m <= 4000000) {
        std::vector<std::vector<unsigned>> lcs(n + 1, std::vector<unsigned>(m + 1, 0));
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;)
                lcs[i][j] = a[head + i] == b[head + j] ? lcs[i + 1][j + 1] + 1
                                                       : std::max(lcs[i + 1][j], lcs[i][j + 1]);
        std::size_t i = 0, j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && a[head + i] == b[head + j]) {
                script.emplace_back(' ', a[head + i]);
                i++, j++;
            } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
                script.emplace_back('-', a[head + i++]);
            } else {
                script.emplace_back('+', b[head + j++]);
            }
        }
    } else {
        for (std::size_t i = 0; i < n; i++)
            script.emplace_back('-', a[head + i]);
        for (std::size_t j = 0; j < m; j++)
            script.emplace_back('+', b[head + j]);
    }
    for (std::size_t i = a.size() - tail; i < a.size(); i++)
        script.emplace_back(' ', a[i]);

    std::printf("--- expected %s\n+++ actual %s\n", what, what);
    const std::size_t context = 3;
    // A runaway output would bury the report: the diff stops after this many lines.
    const std::size_t max_shown = 400;
    std::size_t shown = 0;
    std::size_t k = 0;
    while (k < script.size()) {
        if (script[k].first == ' ') {
            k++;
            continue;
        }
        // A hunk: from `context` lines before this change to `context` lines after the last
        // change that is no more than 2 * context lines away.
        std::size_t start = k >= context ? k - context : 0;
        std::size_t end = k;
        while (true) {
            std::size_t next = end + 1;
            while (next < script.size() && script[next].first == ' ')
                next++;
            if (next < script.size() && next - end <= 2 * context) {
                end = next;
                continue;
            }
            break;
        }
        std::size_t stop = std::min(script.size(), end + 1 + context);
        std::size_t line_a = 1, line_b = 1;
        for (std::size_t i = 0; i < start; i++) {
            line_a += script[i].first != '+';
            line_b += script[i].first != '-';
        }
        std::size_t count_a = 0, count_b = 0;
        for (std::size_t i = start; i < stop; i++) {
            count_a += script[i].first != '+';
            count_b += script[i].first != '-';
        }
        std::printf("@@ -%zu,%zu +%zu,%zu @@\n", line_a, count_a, line_b, count_b);
        for (std::size_t i = start; i < stop; i++) {
            if (shown >= max_shown) {
                std::printf("... (diff cut after %zu lines)\n", max_shown);
                return;
            }
            std::string line = script[i].second;
            bool no_newline = !line.empty() && line.back() == '\x01';
            if (no_newline)
                line.pop_back();
            std::printf("%c%s\n", script[i].first, visible(line).c_str());
            shown++;
            if (no_newline)
                std::printf("\\ No newline at end of text\n");
        }
        k = stop;
    }
}

} // namespace

int main(int argc, char **argv)
{
    int timeout_seconds = 10;
    bool pending = false;
    int first = 1;
    while (first < argc && argv[first][0] == '-') {
        if (std::strcmp(argv[first], "--timeout") == 0 && first + 1 < argc) {
            timeout_seconds = std::atoi(argv[first + 1]);
            first += 2;
        } else if (std::strcmp(argv[first], "--pending") == 0) {
            pending = true;
            first++;
        } else {
            break;
        }
    }
    if (argc - first != 2 || timeout_seconds <= 0) {
        std::fprintf(stderr,
                     "usage: golden_runner [--timeout SECONDS] [--pending] TOV PROGRAM.tov\n");
        return 2;
    }
    std::string tov = argv[first], program = argv[first + 1];
    if (program.size() < 5 || program.compare(program.size() - 4, 4, ".tov") != 0)
        fail_setup(program + ": not a .tov file");
    auto source = read_file(program);
    if (!source)
        fail_setup(program + ": cannot read: " + std::strerror(errno));
    if (tov.find('/') == std::string::npos || tov[0] != '/') {
        char *absolute = realpath(tov.c_str(), nullptr);
        if (!absolute)
            fail_setup(tov + ": " + std::strerror(errno));
        tov = absolute;
        std::free(absolute);
    }

    expectations ex = parse_program(program, *source);
    load_sidecars(ex, program);
    const std::size_t slash = program.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : program.substr(0, slash);
    const std::string base = slash == std::string::npos ? program : program.substr(slash + 1);

    signal(SIGPIPE, SIG_IGN);
    outcome got = run_program(tov, directory, base, ex, timeout_seconds);

    bool ok = true;
    if (got.overflowed) {
        std::printf("FAIL %s: more than %zu MB of output; the process group was killed\n",
                    program.c_str(), MAX_OUTPUT >> 20);
        ok = false;
    } else if (got.timed_out) {
        std::printf("FAIL %s: no end after %d s; the process group was killed\n", program.c_str(),
                    timeout_seconds);
        ok = false;
    } else if (got.signalled) {
        std::printf("FAIL %s: killed by signal %d (%s)\n", program.c_str(), got.status,
                    strsignal(got.status));
        ok = false;
    } else if (got.status != ex.status) {
        std::printf("FAIL %s: exit status %d, expected %d\n", program.c_str(), got.status,
                    ex.status);
        ok = false;
    }
    if (got.out != ex.out) {
        std::printf("FAIL %s: standard output differs\n", program.c_str());
        print_diff("stdout", ex.out, got.out);
        ok = false;
    }
    if (got.err != ex.err) {
        std::printf("FAIL %s: standard error differs\n", program.c_str());
        print_diff("stderr", ex.err, got.err);
        ok = false;
    }
    if (ok) {
        std::printf("PASS %s\n", program.c_str());
        if (pending)
            std::printf("This program is listed in tests/programs/pending.txt; now that it "
                        "passes, remove its line there.\n");
    } else {
        std::string command;
        for (const auto &w : ex.options)
            command += " " + w;
        command += " " + base;
        for (const auto &w : ex.args)
            command += " " + w;
        std::printf("(ran: cd %s && tov%s)\n", directory.c_str(), command.c_str());
    }
    return ok ? 0 : 1;
}
