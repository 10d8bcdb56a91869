// The interpreter's routines of the GUI statements and functions: each pops its arguments
// (last first), stamps the statement's line and file into the application object and calls
// its `ti_` function. No Qt here; the GUI library is loaded by the first `ti_` call that
// needs it.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <climits>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "builtins/functions.h"
#include "builtins/numeric.h"
#include "frontend/buffers.h"
#include "gui/messages.h"
#include "gui/TovInterface.h"
#include "gui/catalog.h"
#include "gui/ti.h"
#include "interpreter/diagnostics.h"
#include "interpreter/executor.h"
#include "interpreter/stack.h"
#include "interpreter/startup.h"

namespace {
// Windows opened minus windows closed; WINDOW COUNT reads it.
int winopened;

void stamp(const command *cmd)
{
    ti_SetCurrentLineNumber(cmd->line, cmd->lib ? cmd->lib->shortname : "main", tov_app);
}

// The arguments of one statement or function, popped last first and kept in source order.
struct popped {
    std::string s[10];
    double n[10] = {};
    explicit popped(const char *kinds)
    {
        for (int i = static_cast<int>(std::strlen(kinds)) - 1; i >= 0; i--) {
            if (kinds[i] == 's')
                s[i] = pop_string();
            else
                n[i] = pop_number();
        }
    }
    const char *str(int i) const { return s[i].c_str(); }
};

// A command this build does not provide: its arguments are popped, then the program stops.
[[noreturn]] void not_compiled(const command *cmd, int arguments)
{
    for (int i = 0; i < arguments; i++)
        pop(stSTRING_OR_NUMBER);
    stamp(cmd);
    tov_app->PrintErrorGen(gui_text::NOT_COMPILED);
    tov_app->Stop(-1);
}

void push_copy(const char *text) { push_string(text ? text : ""); }
} // namespace

// WINDOW OPEN x1,y1 TO x2,y2, id$, title$. Advances.
void gui_openwin(command *cmd)
{
    const popped a("nnnnss");
    stamp(cmd);
    ti_OpenWindow(a.n[0], a.n[1], a.n[2], a.n[3], a.str(4), a.str(5), tov_app);
    winopened++;
}

// WINDOW CLOSE id$. Advances.
void gui_closewin(command *cmd)
{
    const popped a("s");
    stamp(cmd);
    if (ti_CloseWindow(a.str(0), tov_app))
        winopened--;
}

// LAYOUT layout$, id$. Advances.
void gui_setlayout(command *cmd)
{
    const popped a("ss");
    stamp(cmd);
    ti_SetLayout(a.str(0), a.str(1), tov_app);
}

// WINDOW SET id$, option$, value$. Advances.
void gui_winset1(command *cmd)
{
    const popped a("sss");
    stamp(cmd);
    ti_WindowSet1(a.str(1), a.str(2), a.str(0), tov_app);
}

// WINDOW SET id$, option$. Advances.
void gui_winset2(command *cmd)
{
    const popped a("ss");
    stamp(cmd);
    ti_WindowSet2(a.str(1), a.str(0), tov_app);
}

// WINDOW SET id$, option$, x, y. Advances.
void gui_winset3(command *cmd)
{
    const popped a("ssnn");
    stamp(cmd);
    ti_WindowSet3(a.str(1), a.n[2], a.n[3], a.str(0), tov_app);
}

// DRAW SET option$, r, g, b, view$. Advances.
void gui_winset4(command *cmd)
{
    const popped a("snnns");
    stamp(cmd);
    ti_DrawSetRGB(a.str(0), to_int(a.n[1]), to_int(a.n[2]), to_int(a.n[3]), a.str(4), tov_app);
}

// VIEW REMOVE id$. Advances.
void gui_winclear(command *cmd)
{
    const popped a("s");
    stamp(cmd);
    ti_WindowClear(a.str(0), tov_app);
}

// VIEW x1,y1 TO x2,y2, id$, parent$. Advances.
void gui_view(command *cmd)
{
    const popped a("nnnnss");
    stamp(cmd);
    ti_View(a.n[0], a.n[1], a.n[2], a.n[3], a.str(4), a.str(5), tov_app);
}

// BOXVIEW x1,y1 TO x2,y2, id$, label$, style, parent$. Advances.
void gui_boxview(command *cmd)
{
    const popped a("nnnnssns");
    stamp(cmd);
    ti_BoxView(a.n[0], a.n[1], a.n[2], a.n[3], a.str(4), a.str(5), to_int(a.n[6]), a.str(7),
               tov_app);
}

// LOCALIZE. Advances.
void gui_localize(command *cmd)
{
    stamp(cmd);
    ti_SetLocalize(tov_app);
}

// LOCALIZE file$. Advances.
void gui_localize2(command *cmd)
{
    const popped a("s");
    stamp(cmd);
    ti_SetLocalize2(a.str(0), tov_app);
}

// DRAW DOT x, y, view$. Advances.
void gui_drawdot(command *cmd)
{
    const popped a("nns");
    stamp(cmd);
    ti_DrawDot(a.n[0], a.n[1], a.str(2), tov_app);
}

// DRAW LINE x1,y1 TO x2,y2, view$. Advances.
void gui_drawline(command *cmd)
{
    const popped a("nnnns");
    stamp(cmd);
    ti_DrawLine(a.n[0], a.n[1], a.n[2], a.n[3], a.str(4), tov_app);
}

// DRAW CIRCLE x, y, r, view$. Advances.
void gui_drawcircle(command *cmd)
{
    const popped a("nnns");
    stamp(cmd);
    ti_DrawCircle(a.n[0], a.n[1], a.n[2], a.str(3), tov_app);
}

// DRAW ELLIPSE x, y, rx, ry, view$. Advances.
void gui_drawellipse(command *cmd)
{
    const popped a("nnnns");
    stamp(cmd);
    ti_DrawEllipse(a.n[0], a.n[1], a.n[2], a.n[3], a.str(4), tov_app);
}

// DRAW CURVE x1,y1, x2,y2, x3,y3, x4,y4, view$. Advances.
void gui_drawcurve(command *cmd)
{
    const popped a("nnnnnnnns");
    stamp(cmd);
    ti_DrawCurve(a.n[0], a.n[1], a.n[2], a.n[3], a.n[4], a.n[5], a.n[6], a.n[7], a.str(8),
                 tov_app);
}

// DRAW TEXT x, y, text$, view$. Advances.
void gui_drawtext(command *cmd)
{
    const popped a("nnss");
    stamp(cmd);
    ti_DrawText(a.n[0], a.n[1], a.str(2), a.str(3), tov_app);
}

// DRAW RECT x1,y1 TO x2,y2, view$. Advances.
void gui_drawrect(command *cmd)
{
    const popped a("nnnns");
    stamp(cmd);
    ti_DrawRect(a.n[0], a.n[1], a.n[2], a.n[3], a.str(4), tov_app);
}

// DRAW FLUSH view$. Advances.
void gui_drawclear(command *cmd)
{
    const popped a("s");
    stamp(cmd);
    ti_DrawClear(a.str(0), tov_app);
}

// DRAW SET font$, view$. Advances.
void gui_drawset1(command *cmd)
{
    const popped a("ss");
    stamp(cmd);
    ti_DrawSet1(a.str(0), a.str(1), tov_app);
}

// DRAW SET n, pattern$. Advances.
void gui_drawset2(command *cmd)
{
    const popped a("ns");
    stamp(cmd);
    ti_DrawSet2(a.n[0] != 0 ? 1 : 0, a.str(1), tov_app);
}

// DRAW SET option$, n. Advances.
void gui_drawset3(command *cmd)
{
    const popped a("sn");
    stamp(cmd);
    ti_DrawSet3(a.str(0), to_int(a.n[1]), tov_app);
}

// DRAW SET option$, colour$, view$. Advances.
void gui_drawset4(command *cmd)
{
    const popped a("sss");
    stamp(cmd);
    ti_DrawSet(a.str(0), a.str(1), a.str(2), tov_app);
}

// MOUSE SET option$. Advances.
void gui_mouseset(command *cmd)
{
    const popped a("s");
    stamp(cmd);
    ti_MouseSet(a.str(0), tov_app);
}

// The commands this build does not provide: pop their arguments, then stop the program.
void gui_tab(command *cmd) { not_compiled(cmd, 7); }
void gui_tabset(command *cmd) { not_compiled(cmd, 2); }
void gui_tabadd(command *cmd) { not_compiled(cmd, 2); }
void gui_tabdel(command *cmd) { not_compiled(cmd, 2); }
void gui_textedit(command *cmd) { not_compiled(cmd, 7); }
void gui_textadd(command *cmd) { not_compiled(cmd, 2); }
void gui_textset(command *cmd) { not_compiled(cmd, 2); }
void gui_textset2(command *cmd) { not_compiled(cmd, 3); }
void gui_textset3(command *cmd) { not_compiled(cmd, 3); }
void gui_textcolor1(command *cmd) { not_compiled(cmd, 3); }
void gui_textcolor2(command *cmd) { not_compiled(cmd, 5); }
void gui_textclear(command *cmd) { not_compiled(cmd, 1); }
void gui_filebox(command *cmd) { not_compiled(cmd, 8); }
void gui_fileboxadd2(command *cmd) { not_compiled(cmd, 5); }
void gui_fileboxclear(command *cmd) { not_compiled(cmd, 1); }
void gui_columnboxadd(command *cmd) { not_compiled(cmd, 7); }
void gui_columnboxremove(command *cmd) { not_compiled(cmd, 2); }
void gui_columnboxselect(command *cmd) { not_compiled(cmd, 2); }
void gui_columnboxcolor(command *cmd) { not_compiled(cmd, 5); }
void gui_calendar1(command *cmd) { not_compiled(cmd, 6); }
void gui_calendar3(command *cmd) { not_compiled(cmd, 2); }
void gui_spincontrol1(command *cmd) { not_compiled(cmd, 8); }
void gui_spincontrol2(command *cmd) { not_compiled(cmd, 2); }
void gui_splitview1(command *cmd) { not_compiled(cmd, 8); }
void gui_splitview2(command *cmd) { not_compiled(cmd, 3); }
void gui_splitview3(command *cmd) { not_compiled(cmd, 4); }
void gui_stackview1(command *cmd) { not_compiled(cmd, 7); }
void gui_stackview2(command *cmd) { not_compiled(cmd, 2); }
void gui_texturl1(command *cmd) { not_compiled(cmd, 6); }
void gui_texturl2(command *cmd) { not_compiled(cmd, 5); }
void gui_soundstop(command *cmd) { not_compiled(cmd, 1); }
void gui_soundwait(command *cmd) { not_compiled(cmd, 1); }

namespace {
bool is_not_compiled_function(int code)
{
    switch (code) {
    case fCOLUMNBOXCOUNT: case fCALENDARGET: case fSTACKVIEWGET: case fSPINCONTROLGET:
    case fTEXTEDITGET: case fTABVIEWGET: case fCOLUMNBOXGETNUM: case fSOUNDPLAY:
    case fSPLITVIEWGET: case fTEXTEDITGET2: case fTEXTEDITGET3: case fCOLUMNBOXGET:
    case fTEXTEDITGET4: case fTEXTEDITGET5: case fLOAD: case fSAVE:
        return true;
    default:
        return false;
    }
}

// Functions of this part with their argument kinds; false for a code owned elsewhere.
bool gui_core_function(const command *cmd, int code)
{
    switch (code) {
    case fMESSAGE:
        stamp(cmd);
        push_copy(ti_CheckMessages(tov_app));
        return true;
    case fNUMWINDOWS:
        push_number(winopened);
        return true;
    case fISCOMPUTERON:
        push_number(ti_IsComputerOn(tov_app));
        return true;
    case fMOUSEMOVE:
        stamp(cmd);
        push_copy(ti_GetMouseIn(tov_app));
        return true;
    case fTRANSLATE: {
        const popped a("s");
        push_copy(ti_Translate(a.str(0), tov_app));
        return true;
    }
    case fMOUSEMESSAGE: {
        const popped a("s");
        stamp(cmd);
        push_copy(ti_GetMouseMessages(a.str(0), tov_app));
        return true;
    }
    case fISMOUSEIN: {
        const popped a("s");
        stamp(cmd);
        push_number(ti_IsMouseIn(a.str(0), tov_app));
        return true;
    }
    case fKEYBOARDMESSAGE: {
        const popped a("s");
        stamp(cmd);
        push_copy(ti_KeyboardMessages(a.str(0), tov_app));
        return true;
    }
    case fDRAWGET3: {
        const popped a("s");
        stamp(cmd);
        push_copy(ti_DrawGetString(a.str(0), tov_app));
        return true;
    }
    case fWINDOWGET: {
        const popped a("ss");
        stamp(cmd);
        push_number(ti_WindowGet(a.str(0), a.str(1), tov_app));
        return true;
    }
    case fVIEWGET: {
        const popped a("ss");
        stamp(cmd);
        push_number(ti_ViewGet(a.str(0), a.str(1), tov_app));
        return true;
    }
    case fDRAWGET1: {
        const popped a("ss");
        stamp(cmd);
        push_number(ti_DrawGet(a.str(0), "", a.str(1), tov_app));
        return true;
    }
    case fDRAWGET2: {
        const popped a("sss");
        stamp(cmd);
        push_number(ti_DrawGet(a.str(0), a.str(1), a.str(2), tov_app));
        return true;
    }
    case fDRAWGET4: {
        // DRAW GET x, y, option$, view$ does nothing.
        const popped a("nnss");
        push_number(0);
        return true;
    }
    case fMESSAGESEND: {
        const popped a("ss");
        stamp(cmd);
        push_number(ti_MessageSend(a.str(0), a.str(1), tov_app));
        return true;
    }
    case fTHREADKILL: {
        const popped a("sn");
        stamp(cmd);
        push_number(ti_ThreadKill(a.str(0), to_int(a.n[1]), tov_app));
        return true;
    }
    case fTHREADGET: {
        const popped a("ss");
        stamp(cmd);
        push_number(ti_ThreadGet(a.str(0), a.str(1), tov_app));
        return true;
    }
    default:
        return false;
    }
}
} // namespace

void gui_function(command *cmd, int code)
{
    if (gui_core_function(cmd, code))
        return;
    if (is_not_compiled_function(code))
        not_compiled(cmd, function_arity(code));
    for (int i = function_arity(code); i > 0; i--)
        pop(stSTRING_OR_NUMBER);
    error(eERROR, "function called but not implemented");
}

// --- Localisation -------------------------------------------------------------------------

void ti_SetLocalize(TovInterface *app)
{
    if (!app->localize)
        catalog_load_default(main_file_name ? main_file_name : "", app->applicationDirectory);
    app->localize = true;
}

void ti_SetLocalize2(const char *file, TovInterface *app)
{
    app->localize = true;
    catalog_load(file);
}

// translate$: the translations of the ":"-separated pieces joined by single colons, cut to
// the 8191 characters of the translation buffer.
const char *ti_Translate(const char *text, TovInterface *)
{
    static std::string result;
    constexpr std::size_t TRANSLATION_LIMIT = 8191;
    result.clear();
    const std::string all = text ? text : "";
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t colon = all.find(':', start);
        if (colon == std::string::npos)
            colon = all.size();
        if (colon > start) {
            if (!result.empty())
                result += ':';
            result += catalog_lookup(all.substr(start, colon - start).c_str());
        }
        start = colon + 1;
    }
    if (result.size() > TRANSLATION_LIMIT)
        result.resize(TRANSLATION_LIMIT);
    return result.c_str();
}

// --- Processes and threads ----------------------------------------------------------------

namespace {
// The contents of a small file, or what could be read of it: a /proc entry of a process
// that ends while it is read fails with ESRCH, which counts as the end (a stream would
// throw there).
std::string read_file(const std::string &path)
{
    std::string contents;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return contents;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0)
            contents.append(buffer, static_cast<std::size_t>(got));
        else if (got < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    close(fd);
    return contents;
}

// The numeric entries of a /proc directory, in ascending order.
std::vector<long> numeric_entries(const std::string &path)
{
    std::vector<long> ids;
    if (DIR *dir = opendir(path.c_str())) {
        while (dirent *entry = readdir(dir)) {
            char *end;
            const long id = std::strtol(entry->d_name, &end, 10);
            if (*entry->d_name && !*end)
                ids.push_back(id);
        }
        closedir(dir);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// 1 for "teamid", 2 for "threadid" (the later match wins), else the program stops.
int thread_option(const char *option)
{
    const std::string lower = [option] {
        std::string s = option;
        for (char &c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }();
    int which = 0;
    if (lower.find("teamid") != std::string::npos)
        which = 1;
    if (lower.find("threadid") != std::string::npos)
        which = 2;
    if (!which) {
        tov_app->PrintErrorGen(gui_text::UNKNOWN_OPTION_THREAD);
        tov_app->Stop(-1);
    }
    return which;
}
} // namespace

// THREAD REMOVE: a team is a process, a thread a task of one; success is 1.
int ti_ThreadKill(const char *option, int id, TovInterface *)
{
    const int which = thread_option(option);
    if (id <= 0)
        return 0;
    if (which == 1)
        return kill(id, SIGKILL) == 0 ? 1 : 0;
    for (long process : numeric_entries("/proc")) {
        for (long task : numeric_entries("/proc/" + std::to_string(process) + "/task")) {
            if (task == id)
                return syscall(SYS_tgkill, process, task, SIGKILL) == 0 ? 1 : 0;
        }
    }
    return 0;
}

// THREAD GET: "threadid" finds a thread by its name, this process's threads first;
// "teamid" the first process whose command line starts the given text.
int ti_ThreadGet(const char *option, const char *name, TovInterface *)
{
    const std::string wanted = name ? name : "";
    if (thread_option(option) == 2) {
        std::vector<long> processes = numeric_entries("/proc");
        processes.insert(processes.begin(), getpid());
        for (long process : processes) {
            const std::string tasks = "/proc/" + std::to_string(process) + "/task";
            for (long task : numeric_entries(tasks)) {
                std::string comm = read_file(tasks + "/" + std::to_string(task) + "/comm");
                if (!comm.empty() && comm.back() == '\n')
                    comm.pop_back();
                if (comm == wanted)
                    return static_cast<int>(task);
            }
        }
        return -1;
    }
    for (long process : numeric_entries("/proc")) {
        std::string args = read_file("/proc/" + std::to_string(process) + "/cmdline");
        while (!args.empty() && args.back() == '\0')
            args.pop_back();
        for (char &c : args)
            if (c == '\0')
                c = ' ';
        if (!args.empty() && wanted.compare(0, args.size(), args) == 0)
            return static_cast<int>(process);
    }
    return -1;
}

int ti_IsComputerOn(TovInterface *) { return 1; }

// --- Launch documents ---------------------------------------------------------------------

// A desktop opens a document with an application by naming it on the command line (the
// %f of a desktop entry): the first argument handed to the program that names an existing
// file is the launch document, as a full path. Documents opened while the program runs
// arrive as "_RefsReceived:" texts instead.
const char *tov_refs_received()
{
    static std::string document;
    static bool looked = false;
    if (!looked) {
        looked = true;
        for (int i = 0; i < tovargc && document.empty(); i++) {
            char resolved[PATH_MAX];
            struct stat info;
            if (tovargv[i] && stat(tovargv[i], &info) == 0 && S_ISREG(info.st_mode) &&
                realpath(tovargv[i], resolved))
                document = resolved;
        }
    }
    return document.c_str();
}
