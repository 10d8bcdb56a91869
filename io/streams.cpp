// Numbered streams and stream selection. Files are stdio streams; the terminal is standard
// input and standard output. Failures of OPEN and SEEK are kept in errorcode/errorstring.
#include "io/streams.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>

#include "builtins/numeric.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"
#include "io/print.h"

FILE *streams[STREAM_TABLE_SIZE];
int stream_modes[STREAM_TABLE_SIZE];
int currstr = STDIO_STREAM;
FILE *cinstr, *coutstr;
int oldstream = STDIO_STREAM;
int errorcode;

namespace
{
// Set once a write to standard output has failed, so the failure is reported only once.
bool stdout_failed;

// A write to a pipe whose reader is gone must fail with EPIPE and be reported, not kill
// the process. A handler (not SIG_IGN) is reset to the default in child processes, so
// shell commands keep the usual behaviour.
void ignore_sigpipe(int) {}

// Keeps a failure of OPEN or SEEK: the code for peek("error"), the text for CHECKOPEN.
__attribute__((format(printf, 2, 3))) void set_stream_error(int code, const char *format, ...)
{
    errorcode = code;
    va_list args;
    va_start(args, format);
    std::vsnprintf(errorstring, STRING_SIZE, format, args);
    va_end(args);
}

bool valid_mode(const char *mode)
{
    static const char *const modes[] = {"r", "w", "a", "rb", "wb", "ab"};
    for (const char *m : modes)
        if (std::strcmp(m, mode) == 0)
            return true;
    return false;
}

int first_free_stream()
{
    for (int n = FIRST_STREAM; n <= LAST_AUTOMATIC_STREAM; n++)
        if (stream_modes[n] == smCLOSED)
            return n;
    return 0;
}

constexpr std::size_t FILE_BUFFER_SIZE = 64 * 1024;

// Opens the file, refusing directories (stdio opens them for reading, and every read
// then fails). Sets errno on failure.
FILE *open_file(const char *name, const char *mode)
{
    char fmode[8];
    // "e": the descriptor is not inherited by shell commands started with system().
    std::snprintf(fmode, sizeof fmode, "%se", mode);
    FILE *file = std::fopen(name, fmode);
    if (!file)
        return nullptr;
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    // A regular file is read and written in blocks of 64 KB, not stdio's 4 KB: a file
    // copied line by line then makes a sixteenth of the system calls.
    if (S_ISREG(info.st_mode))
        std::setvbuf(file, nullptr, _IOFBF, FILE_BUFFER_SIZE);
    return file;
}

// Closes a stream; true when everything written reached the file.
bool close_stream(int n)
{
    FILE *file = streams[n];
    const bool writing = stream_modes[n] == smWRITE;
    streams[n] = nullptr;
    stream_modes[n] = smCLOSED;
    if (coutstr == file)
        coutstr = nullptr;
    if (cinstr == file)
        cinstr = nullptr;
    const bool had_error = writing && std::ferror(file);
    // The reason of a failed flush is kept: fclose's own errno may say less.
    errno = 0;
    const bool flush_failed = writing && std::fflush(file) != 0;
    const int flush_errno = errno;
    const int closed = std::fclose(file);
    if (flush_failed)
        errno = flush_errno;
    if (writing && (had_error || flush_failed || closed != 0)) {
        errorf(eERROR, "could not write to stream %d: %s", n, my_strerror(errno ? errno : EIO));
        return false;
    }
    return true;
}

long seek_offset(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(LONG_MAX))
        return LONG_MAX;
    if (value <= static_cast<double>(LONG_MIN))
        return LONG_MIN;
    return static_cast<long>(value);
}
} // namespace

void init_streams()
{
    // A run before this one (the fuzz driver runs many) may have left files open.
    for (int n = FIRST_STREAM; n < STREAM_TABLE_SIZE; n++)
        if (streams[n])
            std::fclose(streams[n]);
    for (int n = 0; n < STREAM_TABLE_SIZE; n++) {
        streams[n] = nullptr;
        stream_modes[n] = smCLOSED;
    }
    streams[0] = stdin;
    stream_modes[0] = smSTDIN;
    currstr = oldstream = STDIO_STREAM;
    cinstr = stdin;
    coutstr = stdout;
    errorcode = seNONE;
    stdout_failed = false;
    init_print();
    struct sigaction action {
    };
    action.sa_handler = ignore_sigpipe;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

void flush_streams()
{
    for (int n = FIRST_STREAM; n <= LAST_STREAM; n++)
        if (stream_modes[n] != smCLOSED)
            close_stream(n);
    if (std::fflush(stdout) != 0 && !stdout_failed) {
        stdout_failed = true;
        errorf(eERROR, "could not write to standard output: %s", my_strerror(errno));
    }
}

void sync_streams()
{
    std::fflush(nullptr);
}

bool report_bad_stream(int n, int code)
{
    char text[100];
    std::snprintf(text, sizeof text, "invalid stream: %d (can handle only streams from %d to %d)",
                  n, FIRST_STREAM, LAST_STREAM);
    if (code)
        set_stream_error(code, "%s", text);
    else
        error(eERROR, text);
    return true;
}

bool report_unusable_stream()
{
    if (currstr > 0)
        errorf(eERROR, "stream %d not open for reading", currstr);
    else
        errorf(eERROR, "stream %d not open for writing or printing", -currstr);
    return false;
}

bool write_checked(FILE *file, int stream, const char *text, std::size_t length)
{
    if (length == 0)
        return true;
    // Only the interpreter thread uses these files, so stdio's locking can be skipped. One
    // byte (a newline, a separator) goes into the buffer without fwrite's bookkeeping.
    const bool written = length == 1 ? putc_unlocked(static_cast<unsigned char>(*text), file) != EOF
                                     : fwrite_unlocked(text, 1, length, file) == length;
    if (written && !ferror_unlocked(file))
        return true;
    const int err = errno ? errno : EIO;
    std::clearerr(file);
    if (file == stdout) {
        if (!stdout_failed)
            errorf(eERROR, "could not write to standard output: %s", my_strerror(err));
        stdout_failed = true;
    } else {
        errorf(eERROR, "could not write to stream %d: %s", stream, my_strerror(err));
    }
    return false;
}

void read_failed(FILE *file)
{
    const int err = errno ? errno : EIO;
    std::clearerr(file);
    if (file == stdin) {
        errorf(eERROR, "could not read standard input: %s", my_strerror(err));
        return;
    }
    for (int n = FIRST_STREAM; n < STREAM_TABLE_SIZE; n++)
        if (streams[n] == file)
            set_stream_error(seCANTREAD, "could not read stream %d: %s", n, my_strerror(err));
}

bool write_selected(const char *text, std::size_t length)
{
    const bool terminal = currstr == STDIO_STREAM || currstr == -STDIO_STREAM;
    FILE *out = terminal ? stdout : coutstr;
    if (!out)
        return false;
    if (terminal)
        note_terminal_output();
    return write_checked(out, terminal ? STDIO_STREAM : -currstr, text, length);
}

bool write_selected(const char *text)
{
    return write_selected(text, std::strlen(text));
}

// cPUSHSTREAM (args 1 input, 0 output), created after the stream number's code.
void create_pps(int type, int input)
{
    command *cmd = add_command(type, nullptr);
    cmd->args = input;
}

// Pops the stream number, pushes the previous selection as a number and selects the new
// stream (negated for output). An invalid number is reported and nothing is pushed.
// Advances.
void push_switch(command *cmd)
{
    int stream = stream_number(pop_number());
    if (badstream(stream, 0))
        return;
    if (!cmd->args)
        stream = -stream;
    push_number(oldstream);
    if (debugging())
        errorf(eDEBUG, "pushing %d on stack, switching to %d", oldstream, stream);
    oldstream = stream;
    myswitch(stream);
}

// Pops the selection saved by cPUSHSTREAM and selects it again. Advances.
void pop_switch(command *)
{
    const int stream = stream_number(pop_number());
    if (debugging())
        errorf(eDEBUG, "popping %d from stack, switching to it", stream);
    oldstream = stream;
    myswitch(stream);
}

// Pops mode (tag bit 1), name and number (tag bit 0); pushes the stream number opened, or 0
// with errorcode and errorstring set. Advances.
void myopen(command *cmd)
{
    char *mode = (cmd->tag & 2) ? pop_string_owned() : my_strdup("r");
    char *name = pop_string_owned();
    int n = 0;
    if (cmd->tag & 1) {
        n = stream_number(pop_number());
    } else {
        n = first_free_stream();
        if (n == 0) {
            set_stream_error(seTOOMANY, "reached maximum number of open files");
            push_number(0);
            my_free(mode);
            my_free(name);
            return;
        }
    }
    stackentry *result = push();
    result->type = stNUMBER;
    result->value = 0;
    if (n < FIRST_STREAM || n > LAST_STREAM) {
        set_stream_error(seBADNUMBER, "invalid stream number %d", n);
    } else if (stream_modes[n] != smCLOSED) {
        set_stream_error(seINUSE, "stream already in use");
    } else if (!valid_mode(mode)) {
        set_stream_error(seBADMODE, "'%s' is not a valid filemode", mode);
    } else if (FILE *file = open_file(name, mode)) {
        streams[n] = file;
        stream_modes[n] = mode[0] == 'r' ? smREAD : smWRITE;
        errorcode = seNONE;
        result->value = n;
    } else {
        const int err = errno;
        set_stream_error(seCANTOPEN, "could not open '%s': %s", name, my_strerror(err));
    }
    my_free(mode);
    my_free(name);
}

// CHECKOPEN and CHECKSEEK: pops the result of OPEN or SEEK and reports the stored error
// text when it is 0 or less. Advances.
void checkopen(command *)
{
    if (pop_number() <= 0)
        error(eERROR, errorstring);
}

// Pops the stream number and closes the stream; the terminal is left alone, a closed
// stream gives a warning. Advances.
void myclose(command *)
{
    const int n = stream_number(pop_number());
    if (n == STDIO_STREAM || n == -STDIO_STREAM)
        return;
    if (badstream(n, 0))
        return;
    if (stream_modes[n] == smCLOSED) {
        errorf(eWARNING, "stream %d already closed", n);
        return;
    }
    close_stream(n);
}

// Pops the mode (SEEK2 only), the position and the stream number; pushes 1 on success and
// 0 with errorcode/errorstring set on failure. The terminal cannot be positioned: SEEK on
// it does nothing and succeeds. Advances.
void myseek(command *cmd)
{
    char *mode = cmd->type == cSEEK2 ? pop_string_owned() : my_strdup("begin");
    const long offset = seek_offset(pop_number());
    const int n = stream_number(pop_number());
    stackentry *result = push();
    result->type = stNUMBER;
    result->value = 0;
    for (char *c = mode; *c; c++)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    int whence = -1;
    if (std::strcmp(mode, "begin") == 0)
        whence = SEEK_SET;
    else if (std::strcmp(mode, "end") == 0)
        whence = SEEK_END;
    else if (std::strcmp(mode, "here") == 0)
        whence = SEEK_CUR;
    if (whence < 0) {
        set_stream_error(seBADSEEKMODE, "seek mode '%s' is none of begin,end,here", mode);
    } else if (n == STDIO_STREAM || n == -STDIO_STREAM) {
        result->value = 1;
    } else if (badstream(n, 0)) {
        result->value = 1; // already reported; CHECKSEEK must not report it again
    } else if (stream_modes[n] != smREAD && stream_modes[n] != smWRITE) {
        set_stream_error(seNOTOPEN, "stream %d not open", n);
    } else if (stream_modes[n] == smWRITE && std::fflush(streams[n]) != 0) {
        // What was written could not reach the file: that is the failure to report.
        errorf(eERROR, "could not write to stream %d: %s", n, my_strerror(errno));
        std::clearerr(streams[n]);
    } else if (std::fseek(streams[n], offset, whence) != 0) {
        set_stream_error(seCANTSEEK, "could not position stream %d to byte %ld", n, offset);
    } else {
        result->value = 1;
    }
    my_free(mode);
}

// Pops the stream number; pushes 1 when the stream cannot be read any further (closed,
// open for writing, or at its end), else 0. For the terminal: 1 once standard input has
// ended (waits for input when none is buffered). Advances.
void testeof(command *)
{
    const int n = stream_number(pop_number());
    if (n == STDIO_STREAM || n == -STDIO_STREAM) {
        push_number(terminal_input_ended() ? 1 : 0);
        return;
    }
    if (badstream(n, 0)) {
        push_number(1);
        return;
    }
    if (stream_modes[n] != smREAD) {
        push_number(1);
        return;
    }
    FILE *file = streams[n];
#ifdef __GLIBC__
    // Bytes still in stdio's buffer: not at the end, and no byte to read and put back.
    if (file->_IO_read_ptr < file->_IO_read_end) {
        push_number(0);
        return;
    }
#endif
    errno = 0;
    const int c = std::getc(file);
    if (c == EOF) {
        if (std::ferror(file))
            read_failed(file);
        push_number(1);
        return;
    }
    std::ungetc(c, file);
    push_number(0);
}

double fn_tell(double stream)
{
    const int n = stream_number(stream);
    if (badstream(n, 0))
        return 0;
    if (n == STDIO_STREAM || stream_modes[n] == smCLOSED) {
        errorf(eERROR, "stream %d not opened", n);
        return 0;
    }
    const long position = std::ftell(streams[n]);
    return position < 0 ? 0 : static_cast<double>(position);
}
