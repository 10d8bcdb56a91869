// The GUI library's table of entry points, generated from gui/statements/: each entry
// carries its statement to the GUI thread as one synchronous call of its implementation and
// brings the result back; a GUI error there ends the program. A QUEUED statement that can
// not fail goes without the wait. Also Qt's start on the main thread and the end sequence.
#include <clocale>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>
#include <unistd.h>

#include "gui/TovGui.h"
#include "gui/TovInterface.h"
#include "gui/TovScripting.h"
#include "gui/statements.h"
#include "gui/ti.h"
#include "packaging/bind.h"
#include "platform/Bridge.h"
#include "platform/Frame.h"
#include "platform/Identity.h"

namespace
{
// message$, MOUSEMOVE$, MOUSE MESSAGE$ and KEYBOARD MESSAGE$ wait this long first, so that a
// polling loop needs no pause of its own.
constexpr auto POLL_PAUSE = std::chrono::milliseconds(20);

// Runs `work` with the application's GUI state on the GUI thread; a GUI error there has
// printed its two lines, and the run ends here on the interpreter thread.
template <typename Work> auto on_gui(TovInterface *app, Work work)
{
    using Result = decltype(work(*app->gui));
    if constexpr (std::is_void_v<Result>) {
        if (!platform::call([&] { work(*app->gui); }))
            app->Stop(-1);
    } else {
        Result result{};
        if (!platform::call([&] { result = work(*app->gui); }))
            app->Stop(-1);
        return result;
    }
}

// The arguments without the application object, which comes last.
template <class Tuple> auto leading(const Tuple &all)
{
    return [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        return std::make_tuple(std::get<I>(all)...);
    }
    (std::make_index_sequence<std::tuple_size_v<Tuple> - 1>{});
}

// At most this many queued statements wait for the GUI thread; the next one waits for all of
// them (the interpreter must not run arbitrarily far ahead of the screen, nor fill memory).
constexpr std::size_t QUEUE_LIMIT = 8192;

// The views the interpreter knows to be views in a window: each was the target of a
// drawing statement that has just run while the interpreter waited. Only QUEUED statements
// have run since (each other entry of the library empties the list first), and they neither
// create nor remove views, nor does anything but a statement remove a registered view: a
// queued statement drawing into a known view can not fail. Each calling thread has its own
// (the interpreter thread of a run; the GUI benchmark calls from a second one, which changes
// no views).
class KnownViews
{
  public:
    bool Has(const char *id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
    void Add(const char *id)
    {
        if (ids.size() == LIMIT)
            ids.erase(ids.begin());
        ids.emplace_back(id);
    }
    void Clear() { ids.clear(); }

  private:
    static constexpr std::size_t LIMIT = 16;
    std::vector<std::string> ids;
};
thread_local KnownViews known_views;

// The copy of an argument that a queued statement keeps: a text as a string of its own.
template <class Argument> struct kept {
    using type = Argument;
};
template <> struct kept<const char *> {
    using type = std::string;
};
template <class Argument> Argument given(const Argument &argument)
{
    return argument;
}
const char *given(const std::string &text)
{
    return text.c_str();
}

// A QUEUED statement on its way to the GUI thread, with copies of its arguments and its
// place in the program. It can not fail (its condition held); if it failed all the same, its
// error names its own line and the process ends there, since no caller waits to stop.
template <auto Implementation, class... Arguments> class QueuedStatement : public platform::Posted
{
  public:
    QueuedStatement(TovInterface *application, Arguments... arguments)
        : app(application), place{app->CurrentFileName(), app->CurrentLine()}, copies(arguments...)
    {
    }
    void Run() override
    {
        TovInterface::runningQueued = &place;
        try {
            std::apply([&](const auto &...a) { Implementation(*app->gui, given(a)...); }, copies);
        } catch (const platform::Abort &) {
            app->terminate(-1);
        }
        TovInterface::runningQueued = nullptr;
    }

  private:
    TovInterface *app;
    StatementPlace place;
    std::tuple<typename kept<Arguments>::type...> copies;
};

// Before a statement that is not QUEUED: nothing is known about views any more (it may
// create or remove them).
void forget_views()
{
    known_views.Clear();
}

// Qt's own chatter (platform plugins, fonts) would mix with the program's output; it is
// shown only when TOV_QT_MESSAGES is set. While Qt starts, a fatal message means that no
// display could be opened.
bool qt_starting;
QtMessageHandler default_handler;
TovInterface *starting_app;

// The display Qt was asked to open, for the message when it can not.
const char *display_name()
{
    static std::string name;
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    const char *display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display)
        display = std::getenv("DISPLAY");
    name = std::string("\"") + (display ? display : platform ? platform : "") + "\"";
    return name.c_str();
}

void qt_messages(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg && qt_starting) {
        starting_app->PrintErrorLine(
            (std::string("can not open the display ") + display_name()).c_str());
        starting_app->terminate(-1);
    }
    // The toolkit ends the process itself when the display goes away; the program ends
    // with one line of its own and the status of a GUI error instead.
    if (text.contains("connection broke") || text.contains("connection to the display")) {
        starting_app->PrintErrorLine("the connection to the display was lost");
        starting_app->terminate(-1);
    }
    if (std::getenv("TOV_QT_MESSAGES") || type == QtFatalMsg)
        default_handler(type, context, text);
}

// Qt's arguments: only the program's name, which Qt takes as the instance of the windows'
// class. The program's own arguments are its own, never Qt's options.
int qt_argc = 1;
std::string qt_name;
char *qt_argv[] = {nullptr, nullptr};

const char *start(TovInterface *app)
{
    const bool own = !QCoreApplication::instance();
    if (own) {
        const char *platform = std::getenv("QT_QPA_PLATFORM");
        if ((!platform || !*platform) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            return "can not open a window: no display (DISPLAY is not set)";
        // Without a session bus, nothing may start one on the program's behalf (an
        // autolaunched bus daemon outlives the program): D-Bus features are then off.
        if (!sessionBusPresent())
            setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        default_handler = qInstallMessageHandler(qt_messages);
        starting_app = app;
        qt_starting = true;
        qt_name = app->ProgramName();
        qt_argv[0] = qt_name.data();
        auto *application = new QApplication(qt_argc, qt_argv);
        qt_starting = false;
        // QApplication takes the locale from the environment; numbers are printed and read
        // the same way in every locale (a German locale would print 3,5).
        std::setlocale(LC_NUMERIC, "C");
        application->setQuitOnLastWindowClosed(false);
        // A program without a signature of its own has no icon installed for it.
        platform::setIdentity(QString::fromStdString(app->desktopId),
                              app->signature != DEFAULT_SIGNATURE);
    }
    platform::setWaitInterrupt(app->signalPending, app->abandonForSignal);
    platform::call([&] { app->gui = new TovGui(app, own); });
    return nullptr;
}

// The main thread's loop: Qt's event loop until the end sequence quits it, then events
// until the interpreter thread has finished, so that no call of it waits for ever.
void exec(TovInterface *app)
{
    if (!app->gui || !app->gui->ownsApplication)
        return;
    QApplication::exec();
    QEventLoop rest;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (app->interpreterFinished)
            rest.quit();
    });
    poll.start(2);
    if (!app->interpreterFinished)
        rest.exec();
    delete app->gui;
    app->gui = nullptr;
    delete qApp;
}

void exit_requested(TovInterface *app)
{
    if (!app->gui)
        return;
    platform::call([&] {
        for (QPointer<TovWindow> &window : app->gui->windows)
            if (window)
                window->hide();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    platform::call([&] { app->gui->ExitRequested(); });
}

// Waits for the queued statements: a call behind them returns when they have run.
void settle(TovInterface *)
{
    if (platform::postedBacklog() > 0)
        platform::call([] {});
}

// Where a table line runs its implementation (gui/gui_kinds.h).
struct gui_path;
struct poll_path;
struct caller_path;
// The entry of one table line: runs the implementation where the line's path says.
template <class Path, auto Implementation, class Type> struct library_entry;
template <class Path, auto Implementation, class Returned, class... Arguments>
struct library_entry<Path, Implementation, Returned(Arguments...)> {
    static Returned call(Arguments... arguments)
    {
        TovInterface *app = std::get<sizeof...(Arguments) - 1>(std::tie(arguments...));
        forget_views();
        // A call on this thread would overtake the queued statements still on their way.
        if constexpr (std::is_same_v<Path, caller_path>)
            settle(app);
        if constexpr (!std::is_same_v<Path, gui_path>)
            platform::flushBeforeWaiting();
        if constexpr (std::is_same_v<Path, poll_path>)
            std::this_thread::sleep_for(POLL_PAUSE);
        auto work = [&](TovGui &gui) {
            return std::apply([&](auto... given) { return Implementation(gui, given...); },
                              leading(std::tie(arguments...)));
        };
        if constexpr (std::is_same_v<Returned, const char *>) {
            // Kept until the next call of the same function; the interpreter copies it.
            static std::string kept;
            kept = run(app, work);
            return kept.c_str();
        } else {
            return run(app, work);
        }
    }

  private:
    template <class Work> static auto run(TovInterface *app, Work &work)
    {
        if constexpr (std::is_same_v<Path, caller_path>)
            return work(*app->gui);
        else
            return on_gui(app, work);
    }
};

// The entry of a QUEUED statement: queued when its condition holds and its view is known,
// else run as a GUI statement, after which its view is known if it is a view in a window.
template <auto Condition, auto Implementation, class Type> struct queued_entry;
template <auto Condition, auto Implementation, class... Arguments>
struct queued_entry<Condition, Implementation, void(Arguments...)> {
    static void call(Arguments... arguments)
    {
        TovInterface *app = std::get<sizeof...(Arguments) - 1>(std::tie(arguments...));
        const auto given_arguments = leading(std::tie(arguments...));
        const QueueCondition need = std::apply(Condition, given_arguments);
        if (need.sound && (!need.view || known_views.Has(need.view)) &&
            platform::postedBacklog() < QUEUE_LIMIT) {
            platform::post(std::apply(
                [&](auto... a) {
                    using Statement = QueuedStatement<Implementation, decltype(a)...>;
                    return std::make_unique<Statement>(app, a...);
                },
                given_arguments));
            return;
        }
        bool known = false;
        on_gui(app, [&](TovGui &gui) {
            std::apply([&](auto... a) { Implementation(gui, a...); }, given_arguments);
            known = need.view && gui.WindowedDrawView(need.view);
        });
        if (known)
            known_views.Add(need.view);
    }
};
} // namespace

extern "C" __attribute__((visibility("default"))) const TovGuiTable *tov_gui_table()
{
#define TOV_ENTRY(path, name) &library_entry<path, &tov_gui::name, gui_types::name>::call,
#define TOV_ENTRY_GUI(name) TOV_ENTRY(gui_path, name)
#define TOV_ENTRY_QUEUED(name)                                                                     \
    &queued_entry<&tov_gui::name##Condition, &tov_gui::name, gui_types::name>::call,
#define TOV_ENTRY_POLL(name) TOV_ENTRY(poll_path, name)
#define TOV_ENTRY_CALLER(name) TOV_ENTRY(caller_path, name)
#define TOV_ENTRY_CORE(name)
#define TOV_ENTRY_NONE(name)
#define GUI_STATEMENT(routine, name, path, kinds, syntax) TOV_ENTRY_##path(name)
#define GUI_FUNCTION(code, name, path, result, kinds, syntax) TOV_ENTRY_##path(name)
#define GUI_QUERY(name, path, result, kinds, word) TOV_ENTRY_##path(name)
    static const TovGuiTable table = {
#include "gui/statements/all.def"
        start,
        exec,
        exit_requested,
        settle,
    };
#undef GUI_STATEMENT
#undef GUI_FUNCTION
#undef GUI_QUERY
    return &table;
}
