// Start-up: mmain takes the interpreter from the command line through compilation (and
// binding) to the end of the run; initialize creates the tables; end_it ends the run.
#include "interpreter/startup.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "builtins/functions.h"
#include "builtins/strings.h"
#include "frontend/buffers.h"
#include "frontend/frontend.h"
#include "gui/ti.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/flow.h"
#include "interpreter/names.h"
#include "interpreter/stack.h"
#include "interpreter/subroutines.h"
#include "interpreter/symbols.h"
#include "io/screen.h"
#include "io/streams.h"
#include "packaging/bind.h"
#include "packaging/places.h"

#ifndef TOV_LIBRARY_DEFAULT
#define TOV_LIBRARY_DEFAULT "/usr/local/lib/tov"
#endif
#ifndef TOV_BUILD_PLATFORM
#define TOV_BUILD_PLATFORM "Linux"
#endif

int enterkeyflag;
char *to_bind;
char *explicit_program;
char *main_file_name;
char *progname;
char *interpreter_path;
char *appdirectory;
char **tovargv;
int tovargc;

int (*startup_open_window_count)();

namespace
{
FILE *main_file;
// Timestamps of the summary. Durations are measured on a steady clock and truncated to
// whole seconds, so a short run always reports 0 (differences of wall-clock seconds would
// report 1 whenever a second boundary passed).
std::chrono::steady_clock::time_point compilation_start, compilation_end, execution_end;

double whole_seconds(std::chrono::steady_clock::duration elapsed)
{
    return static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}
char library_default[LIBRARY_PATH_SIZE] = TOV_LIBRARY_DEFAULT;

const char banner[] = "\n"
                      "tov, the structured BASIC for the Linux desktop,\n"
                      "version 1.0, built for " TOV_BUILD_PLATFORM ".\n"
                      "Written by the tov developers; tov is free software,\n"
                      "type 'tov -licence' for the conditions of copying.\n"
                      "\n";

const char version_text[] =
    "tov 1.0, built for " TOV_BUILD_PLATFORM "\n"
    "Written by the tov developers.\n"
    "tov is free software; type 'tov -licence' for the conditions of copying.";

const char licence_text[] =
    "tov is free software: you may use, copy, modify and distribute it,\n"
    "in source or binary form, with or without changes, for any purpose,\n"
    "provided that copies of the source keep this notice, and that\n"
    "binary distributions state in their documentation that they contain\n"
    "tov. Programs written in tov, and executables that carry such a\n"
    "program bound to the interpreter, belong to their authors, who may\n"
    "distribute them under terms of their own choosing.\n"
    "tov comes WITHOUT ANY WARRANTY; without even the implied warranty of\n"
    "MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. In no event shall\n"
    "its authors be liable for any damage arising from its use.";

const char unknown_option[] = "unknown or ambigous option '%s' (type 'tov -help' for help)";

void print_usage()
{
    std::fputs("\nUsage:        tov [OPTIONS] [FILENAME [ARGUMENTS]]\n\n"
               "FILENAME  : file, which contains the tov program; omit it to type\n"
               "            in your program on the fly (terminated by a double newline)\n"
               "ARGUMENTS : strings, that are available from within the tov program\n\n"
               "available OPTIONS:\n"
               "   -help               : print help message and other help options\n"
               "   -version            : show version of tov\n"
               "   -infolevel [dnwefb] : set infolevel to debug,note,warning,error or fatal\n"
               "   -execute COMMANDS   : execute tov COMMANDS right away\n"
               "   -bind BOUND         : bind interpreter with FILENAME into BOUND\n"
               "   -docu NAME          : print embedded docu of program or library\n"
               "   -check              : check for possible compatibility problems\n"
               "   --                  : pass any subsequent words as arguments to tov\n"
               "   -librarypath PATH   : directory to search libraries not found in\n",
               stderr);
    std::fprintf(stderr, "                         current dir (default %s)\n", library_default);
    std::fputs("   -enter              : waits for the user to press the return key after\n"
               "                         the program finished\n"
               "\n",
               stderr);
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

// "--word" counts as "-word"; a bare "--" stays as it is.
const char *single_dash(const char *word)
{
    return (word[0] == '-' && word[1] == '-' && word[2]) ? word + 1 : word;
}

bool starts_with(const char *word, const char *prefix)
{
    return std::strncmp(word, prefix, std::strlen(prefix)) == 0;
}

bool is_help_word(const char *word)
{
    const char *w = single_dash(word);
    return starts_with(w, "-h") || std::strcmp(w, "-?") == 0 || equal("-version", word, 2) ||
           equal("-licence", word, 4) || equal("-license", word, 4);
}

void set_infolevel(const char *word)
{
    // Tried in this order, so that one letter suffices for each.
    static const struct {
        const char *name;
        int level;
    } levels[] = {{"debug", eDEBUG}, {"note", eNOTE},   {"warning", eWARNING},
                  {"error", eERROR}, {"fatal", eFATAL}, {"bison", eDEBUG}};
    const std::size_t length = std::strlen(word);
    for (const auto &level : levels) {
        if (length > 0 && std::strncmp(level.name, word, length) == 0) {
            infolevel = level.level;
            parser_trace(std::strcmp(level.name, "bison") == 0);
            return;
        }
    }
    errorf(eERROR, "there's no infolevel '%s' (type 'tov -help' for help)", word);
    end_it();
}

void set_library_path(const char *path)
{
    // A cut path would name another directory, so an overlong one is refused.
    if (std::strlen(path) >= sizeof library_path) {
        errorf(eERROR, "library path '%s' is too long (at most %d characters)", path,
               LIBRARY_PATH_SIZE - 1);
        end_it();
    }
    std::snprintf(library_path, sizeof library_path, "%s", path);
}

// Rule of the file name: the first one opens the main program, later ones are arguments.
void take_file_name(char *word, const char *name)
{
    if (is_bound || main_file || explicit_program) {
        tovargv[tovargc++] = word;
        return;
    }
    main_file_name = my_strdup(name);
    main_file = open_source(main_file_name);
    if (!main_file) {
        errorf(eERROR, "could not open '%s': %s", main_file_name, my_strerror(errno));
        endreason = erERROR;
        exitcode = 1;
        end_it();
    }
    progname = my_strdup(base_name(main_file_name));
}

// The documentation options: true if the word was one of them (and was handled).
bool documentation_option(const std::vector<char *> &words, std::size_t *i)
{
    const char *word = words[*i];
    if (print_docu)
        return false;
    if (std::strcmp(word, "-doc") == 0 || std::strcmp(word, "-docu") == 0) {
        print_docu = 1;
        hold_docu = 0;
        char *name = const_cast<char *>(next_word(words, i, "no filename specified (-h for help)"));
        take_file_name(name, name);
        return true;
    }
    for (const char *prefix : {"-doc_", "-docu_"}) {
        if (starts_with(word, prefix)) {
            print_docu = 1;
            hold_docu = 1;
            take_file_name(words[*i], word + std::strlen(prefix));
            return true;
        }
    }
    return false;
}

// True if `word` is what a script's interpreter line hands over: its options, all in one
// argument. Such a word starts with "-" and names no existing file.
bool is_interpreter_line(const char *word)
{
    struct stat info;
    return word[0] == '-' && std::strpbrk(word, " \t") && stat(word, &info) != 0;
}

// Word 0 is argv[0]; argv[1] is split at blanks and tabs when it is an interpreter line's
// options; the later arguments follow unchanged. A file name with blanks stays one word.
std::vector<char *> split_words(int argc, char **argv)
{
    std::vector<char *> words;
    words.push_back(argc > 0 ? argv[0] : const_cast<char *>("tov"));
    if (argc > 1 && !is_interpreter_line(argv[1])) {
        words.push_back(argv[1]);
    } else if (argc > 1) {
        // The words point into the copy, which lives as long as the program's arguments.
        static char *copy;
        my_free(copy);
        copy = my_strdup(argv[1]);
        char *save = nullptr;
        for (char *word = strtok_r(copy, " \t", &save); word;
             word = strtok_r(nullptr, " \t", &save))
            words.push_back(word);
    }
    for (int i = 2; i < argc; i++)
        words.push_back(argv[i]);
    return words;
}

// One word of the command line, by the rules in order; the first that matches wins.
void take_word(const std::vector<char *> &words, std::size_t *i, bool *pass_through)
{
    char *word = words[*i];
    if (*pass_through) {
        tovargv[tovargc++] = word;
    } else if (is_help_word(word)) {
        do_help(word);
        end_it();
    } else if (equal("-check", word, 2)) {
        check_compat = 1;
    } else if (std::strcmp(word, "--") == 0) {
        *pass_through = true;
    } else if (equal("-enter", word, 2)) {
        enterkeyflag = 1;
    } else if (equal("-infolevel", word, 2)) {
        set_infolevel(next_word(words, i, "no infolevel specified (type 'tov -help' for help)"));
    } else if (equal("-bind", word, 3)) {
        to_bind = my_strdup(next_word(words, i, "name of bound program to be written is missing"));
    } else if (equal("-execute", word, 3)) {
        explicit_program = my_strdup(next_word(words, i, "no commands specified (-h for help)"));
    } else if (equal("-librarypath", word, 4)) {
        set_library_path(next_word(words, i, "no library path specified (-h for help)"));
    } else if (documentation_option(words, i)) {
        // handled
    } else if (!print_docu && word[0] == '-') {
        errorf(eERROR, unknown_option, word);
        end_it();
    } else {
        take_file_name(word, word);
    }
}

// The steps of mmain between parsing and the end of the run.
void compile_main_program()
{
    program_state = psCOMPILING;
    if (compile_program() != 0 && errorlevel > eERROR)
        error(eERROR, "Couldn't parse program");
    if (errorlevel > eERROR)
        create_docu_array();
    add_command(cEND, nullptr);
    errorf(eNOTE, "read %d line(s) and generated %d command(s)", flex_line, commandcount);
    compilation_end = std::chrono::steady_clock::now();
}

[[noreturn]] void bind_and_end()
{
    // A program that did not compile would be bound without the libraries it misses.
    if (errorlevel > eERROR && mybind(to_bind))
        errorf(eINFO, "Successfully bound '%s' and '%s' into '%s'", interpreter_path,
               main_file_name, to_bind);
    else
        errorf(eERROR, "could not bind '%s' and '%s' into '%s'", interpreter_path, main_file_name,
               to_bind);
    end_it();
}

void run_or_report()
{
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
}

void report_summary()
{
    program_state = psFINISHED;
    errorf(eNOTE, "%d debug(s), %d note(s), %d warning(s), %d error(s)", debug_count, note_count,
           warning_count, error_count);
    execution_end = std::chrono::steady_clock::now();
    errorf(eNOTE, "compilation time %g second(s), execution %g",
           whole_seconds(compilation_end - compilation_start),
           whole_seconds(execution_end - compilation_end));
}

void print_interactive_banner()
{
    std::fputs(banner, stdout);
    std::fputs("Enter your program and type RETURN twice when done.\n\n"
               "Your program will execute immediately and CANNOT BE SAVED;\n"
               "create your program with an EXTERNAL EDITOR, if you want to keep it.\n"
               "See the documentation for more information.\n\n",
               stdout);
    std::fflush(stdout);
}

char *directory_of(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    if (!slash)
        return my_strdup(".");
    return my_strndup(path, slash == path ? 1 : static_cast<std::size_t>(slash - path));
}

void trim_library_path()
{
    if (!library_path[0])
        std::snprintf(library_path, sizeof library_path, "%s", library_default);
    const std::size_t length = std::strlen(library_path);
    if (length && (library_path[length - 1] == '/' || library_path[length - 1] == '\\'))
        library_path[length - 1] = '\0';
}
} // namespace

bool equal(const char *option, const char *word, int min_length)
{
    word = single_dash(word);
    if (min_length < 0)
        return std::strncmp(option, word, static_cast<std::size_t>(-min_length)) == 0;
    const std::size_t length = std::strlen(word);
    return length >= static_cast<std::size_t>(min_length) && length <= std::strlen(option) &&
           std::strncmp(option, word, length) == 0;
}

void do_help(const char *word)
{
    word = single_dash(word);
    const char *second = word[0] ? std::strchr(word + 1, '-') : nullptr;
    if (!second) {
        if (equal("-version", word, 2))
            std::fprintf(stderr, "%s\n", version_text);
        else if (equal("-licence", word, 4) || equal("-license", word, 4))
            std::fprintf(stderr, "%s\n", licence_text);
        else
            std::fprintf(stderr,
                         "%sFor more help try one of these options:\n"
                         "  -help-license : show license and conditions of copying\n"
                         "  -help-usage   : invoking tovelin and commandline options\n\n"
                         "Read the documentation for a description of the language.\n\n",
                         banner);
    } else if (equal("-license", second, 2) || equal("-licence", second, 2)) {
        std::fprintf(stderr, "\n%s\n", licence_text);
    } else if (equal("-usage", second, 2)) {
        print_usage();
    } else {
        errorf(eERROR, unknown_option, word);
    }
}

namespace
{
// The program's name on the desktop: a bound program's command name, else the main file's
// base name without ".tov"; a program typed in or given by -execute is "tov".
std::string program_name(const char *command)
{
    if (is_bound)
        return base_name(command && *command ? command : interpreter_path);
    if (explicit_program || interactive || !progname)
        return "tov";
    std::string name = progname;
    constexpr std::size_t SUFFIX = 4; // ".tov"
    if (name.size() > SUFFIX && strcasecmp(name.c_str() + name.size() - SUFFIX, ".tov") == 0)
        name.resize(name.size() - SUFFIX);
    return name;
}
} // namespace

void parse_arguments(int argc, char **argv)
{
    std::vector<char *> words = split_words(argc, argv);
    tovargv = static_cast<char **>(my_malloc(sizeof(char *) * (words.size() + 1)));
    tovargc = 0;
    bool pass_through = is_bound;
    for (std::size_t i = 1; i < words.size(); i++)
        take_word(words, &i, &pass_through);
    tovargv[tovargc] = nullptr;

    interactive = 0;
    const char *bound_text = nullptr;
    if (is_bound) {
        bound_text = bound_program_text();
        main_file_name = my_strdup(interpreter_path);
    } else if (explicit_program) {
        main_file_name = my_strdup("command line");
    } else if (!main_file) {
        interactive = 1;
        main_file_name = my_strdup("standard input");
        main_file = stdin;
    }
    if (tov_app) {
        ti_SetMainFileName(main_file_name, tov_app);
        ti_SetProgramName(program_name(argc > 0 ? argv[0] : nullptr).c_str(), tov_app);
    }
    if (is_bound)
        open_bound_main(bound_text, main_file_name);
    else
        open_main(explicit_program ? nullptr : main_file, explicit_program, main_file_name);
}

namespace
{
// TOV_PLAIN set to anything but "" or "0" asks for plain mode.
bool plain_mode_requested()
{
    const char *plain = std::getenv("TOV_PLAIN");
    return plain && *plain && std::strcmp(plain, "0") != 0;
}

// TOV_MAX_DEPTH, a whole number of at least 1, sets how deep subroutine calls may nest;
// anything else leaves the default.
long requested_call_depth()
{
    const char *text = std::getenv("TOV_MAX_DEPTH");
    if (!text || !*text)
        return DEFAULT_MAX_CALL_DEPTH;
    char *end = nullptr;
    errno = 0;
    const long depth = std::strtol(text, &end, 10);
    if (errno || *end || depth < 1)
        return DEFAULT_MAX_CALL_DEPTH;
    return depth;
}
} // namespace

void initialize()
{
    reset_diagnostics();
    push_string_shortcut = push_string_variable;
    pushsymlist();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    init_stack();
    init_command_list();
    create_predefined_symbols();
    init_streams();
}

namespace
{
void finish_run();
} // namespace

int mmain(int argc, char **argv)
{
    try {
        if (tov_app)
            appdirectory = my_strdup(ti_GetApplicationDirectory(tov_app));
        init_diagnostics();
        program_state = psINITIALIZING;
        infolevel = eWARNING;
        plain_mode = plain_mode_requested();
        max_call_depth = requested_call_depth();
        library_path[0] = '\0';
        interpreter_path = find_running_interpreter(argc > 0 ? argv[0] : "tov");
        // peek$("directory") reads it; without the application's answer it is the
        // interpreter's own directory.
        if (!appdirectory || !*appdirectory) {
            my_free(appdirectory);
            appdirectory = directory_of(interpreter_path);
        }
        is_bound = isbound();
        // An install moved to another prefix finds its library directory beside itself.
        std::snprintf(library_default, sizeof library_default, "%s",
                      installed_library_directory().c_str());
        parse_arguments(argc, argv);
        trim_library_path();
        compilation_start = std::chrono::steady_clock::now();
        error(eDEBUG, "this is tov 1.0");
        initialize();
        program_state = psINITIALIZED;
        error(eNOTE, "calling parser/compiler");
        if (interactive)
            print_interactive_banner();
        compile_main_program();
        if (to_bind)
            bind_and_end();
        run_or_report();
        report_summary();
        // A program that ran off its end leaves without unwinding.
        finish_run();
        std::fflush(stdout);
        return exitcode;
    } catch (const interpreter_exit &done) {
        std::fflush(stdout);
        return done.code;
    }
}

namespace
{
// Asks for RETURN where the user may still want to read the output, and flushes every
// stream. An EXIT means the program wants to be gone, so it gets no "Program done".
void finish_run()
{
    if (enterkeyflag) {
        std::fputs("---Press RETURN to continue ", stdout);
        std::fflush(stdout);
        std::getchar();
    }
    const bool windows_open = startup_open_window_count && startup_open_window_count() > 0;
    if ((windows_open || screen_was_initialised()) && endreason != erEXIT)
        program_done_prompt();
    flush_streams();
}
} // namespace

// finish_run, then leaves with the exit code.
void end_it()
{
    finish_run();
    leave_interpreter(exitcode);
}
