// Start-up: mmain takes the interpreter from the command line through compilation to the
// end of the run; initialize creates the tables; end_it ends the run.
#include "interpreter/startup.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "builtins/functions.h"
#include "frontend/buffers.h"
#include "frontend/frontend.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/flow.h"
#include "interpreter/stack.h"
#include "interpreter/subroutines.h"
#include "interpreter/symbols.h"
#include "io/streams.h"

int enterkeyflag;
char *to_bind;
char *explicit_program;
char *main_file_name;
char *progname;
char *interpreter_path;
char **tovargv;
int tovargc;

namespace {
FILE *main_file;
// Timestamps of the summary. Durations are measured on a steady clock and truncated to
// whole seconds, so a short run always reports 0 (differences of wall-clock seconds would
// report 1 whenever a second boundary passed).
std::chrono::steady_clock::time_point compilation_start, compilation_end, execution_end;

double whole_seconds(std::chrono::steady_clock::duration elapsed)
{
    return static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

[[noreturn]] void command_line_error(const char *message)
{
    error(eERROR, message);
    end_it();
}

const char *next_word(const std::vector<char *> &words, std::size_t *i, const char *missing)
{
    if (*i + 1 >= words.size())
        command_line_error(missing);
    return words[++*i];
}

void set_infolevel(const char *word)
{
    static const struct {
        const char *name;
        int level;
    } levels[] = {{"debug", eDEBUG}, {"note", eNOTE}, {"warning", eWARNING},
                  {"error", eERROR}, {"fatal", eFATAL}, {"bison", eDEBUG}};
    const std::size_t length = std::strlen(word);
    for (const auto &level : levels) {
        if (length > 0 && std::strncmp(level.name, word, length) == 0) {
            infolevel = level.level;
            return;
        }
    }
    errorf(eERROR, "there's no infolevel '%s' (type 'tov -help' for help)", word);
    end_it();
}

void open_main_file(const char *word)
{
    main_file_name = my_strdup(word);
    main_file = std::fopen(word, "r");
    if (!main_file) {
        errorf(eERROR, "could not open '%s': %s", word, my_strerror(errno));
        endreason = erERROR;
        exitcode = 1;
        end_it();
    }
    const char *slash = std::strrchr(word, '/');
    progname = my_strdup(slash ? slash + 1 : word);
}

std::vector<char *> split_words(int argc, char **argv)
{
    std::vector<char *> words;
    words.push_back(argv[0]);
    if (argc > 1) {
        // An interpreter line of a script hands all its options in one argument.
        char *copy = my_strdup(argv[1]);
        for (char *word = std::strtok(copy, " \t"); word; word = std::strtok(nullptr, " \t"))
            words.push_back(word);
    }
    for (int i = 2; i < argc; i++)
        words.push_back(argv[i]);
    return words;
}
} // namespace

double seconds_since_compilation_start()
{
    return whole_seconds(std::chrono::steady_clock::now() - compilation_start);
}

bool equal(const char *option, const char *word, int min_length)
{
    if (word[0] == '-' && word[1] == '-' && word[2])
        word++;
    if (min_length < 0)
        return std::strncmp(option, word, -min_length) == 0;
    const std::size_t length = std::strlen(word);
    return length >= static_cast<std::size_t>(min_length) && length <= std::strlen(option) &&
           std::strncmp(option, word, length) == 0;
}

void parse_arguments(int argc, char **argv)
{
    std::vector<char *> words = split_words(argc, argv);
    tovargv = static_cast<char **>(my_malloc(sizeof(char *) * (words.size() + 1)));
    tovargc = 0;
    bool pass_through = is_bound;
    for (std::size_t i = 1; i < words.size(); i++) {
        char *word = words[i];
        if (pass_through) {
            tovargv[tovargc++] = word;
        } else if (equal("-check", word, 2)) {
            check_compat = 1;
        } else if (std::strcmp(word, "--") == 0) {
            pass_through = true;
        } else if (equal("-enter", word, 2)) {
            enterkeyflag = 1;
        } else if (equal("-infolevel", word, 2)) {
            set_infolevel(next_word(words, &i, "no infolevel specified (type 'tov -help' for help)"));
        } else if (equal("-execute", word, 3)) {
            explicit_program = my_strdup(next_word(words, &i, "no commands specified (-h for help)"));
        } else if (equal("-librarypath", word, 4)) {
            const char *path = next_word(words, &i, "no library path specified (-h for help)");
            std::snprintf(library_path, sizeof library_path, "%s", path);
        } else if (word[0] == '-') {
            errorf(eERROR, "unknown or ambigous option '%s' (type 'tov -help' for help)", word);
            end_it();
        } else if (main_file || explicit_program) {
            tovargv[tovargc++] = word;
        } else {
            open_main_file(word);
        }
    }
    interactive = 0;
    const char *name;
    if (explicit_program)
        name = "command line";
    else if (main_file)
        name = main_file_name;
    else {
        interactive = 1;
        name = "standard input";
    }
    main_file_name = my_strdup(name);
    open_main(explicit_program ? nullptr : (main_file ? main_file : stdin), explicit_program,
              main_file_name);
}

void initialize()
{
    reset_diagnostics();
    pushsymlist();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    init_stack();
    init_command_list();
    create_predefined_symbols();
    init_streams();
}

int mmain(int argc, char **argv)
{
    try {
        init_diagnostics();
        program_state = psINITIALIZING;
        infolevel = eWARNING;
        std::snprintf(library_path, sizeof library_path, "%s", "");
        parse_arguments(argc, argv);
        if (!library_path[0])
            std::snprintf(library_path, sizeof library_path, "%s", TOV_LIBRARY_DEFAULT);
        const std::size_t length = std::strlen(library_path);
        if (length && (library_path[length - 1] == '/' || library_path[length - 1] == '\\'))
            library_path[length - 1] = '\0';
        compilation_start = std::chrono::steady_clock::now();
        error(eDEBUG, "this is tov 1.0");
        initialize();
        program_state = psINITIALIZED;
        error(eNOTE, "calling parser/compiler");
        program_state = psCOMPILING;
        if (compile_program() != 0 && errorlevel > eERROR)
            error(eERROR, "Couldn't parse program");
        if (errorlevel > eERROR)
            create_docu_array();
        add_command(cEND, nullptr);
        errorf(eNOTE, "read %d line(s) and generated %d command(s)", flex_line, commandcount);
        compilation_end = std::chrono::steady_clock::now();
        if (errorlevel > eERROR && !check_compat) {
            program_state = psRUNNING;
            run_it();
        } else {
            program_state = psFINISHED;
            if (check_compat)
                std::printf("Check for possible compatibility problems done\nProgram will not be "
                            "executed, %d possible problem(s) reported\n",
                            warning_count);
            else
                error(eERROR, "Program not executed");
        }
        program_state = psFINISHED;
        errorf(eNOTE, "%d debug(s), %d note(s), %d warning(s), %d error(s)", debug_count,
               note_count, warning_count, error_count);
        execution_end = std::chrono::steady_clock::now();
        errorf(eNOTE, "compilation time %g second(s), execution %g",
               whole_seconds(compilation_end - compilation_start),
               whole_seconds(execution_end - compilation_end));
        end_it();
    } catch (const interpreter_exit &done) {
        std::fflush(stdout);
        return done.code;
    }
}

void end_it()
{
    if (enterkeyflag) {
        std::fputs("---Press RETURN to continue ", stdout);
        std::fflush(stdout);
        std::getchar();
    }
    flush_streams();
    leave_interpreter(exitcode);
}
