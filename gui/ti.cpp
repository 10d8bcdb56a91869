// The GUI library's table of entry points, generated from gui/statements/: each entry
// carries its statement to the GUI thread as one synchronous call of its implementation and
// brings the result back; a GUI error there ends the program. Also Qt's start on the main
// thread and the end sequence.
#include <clocale>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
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

namespace {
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
    // The arguments without the application object.
    template <class Tuple> static auto leading(const Tuple &all)
    {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return std::make_tuple(std::get<I>(all)...);
        }(std::make_index_sequence<std::tuple_size_v<Tuple> - 1>{});
    }
    template <class Work> static auto run(TovInterface *app, Work &work)
    {
        if constexpr (std::is_same_v<Path, caller_path>)
            return work(*app->gui);
        else
            return on_gui(app, work);
    }
};
} // namespace

extern "C" __attribute__((visibility("default"))) const TovGuiTable *tov_gui_table()
{
#define TOV_ENTRY(path, name)                                                                      \
    &library_entry<path, &tov_gui::name, gui_types::name>::call,
#define TOV_ENTRY_GUI(name) TOV_ENTRY(gui_path, name)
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
    };
#undef GUI_STATEMENT
#undef GUI_FUNCTION
#undef GUI_QUERY
    return &table;
}
