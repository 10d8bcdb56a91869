// The GUI library's `ti_` functions: each carries its statement to the GUI thread as one
// synchronous call and brings the result back; a GUI error there ends the program. Also
// the library's table, Qt's start on the main thread and the end sequence.
#include <clocale>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

#include "gui/TovGui.h"
#include "gui/TovInterface.h"
#include "gui/TovScripting.h"
#include "gui/ti.h"
#include "platform/Bridge.h"
#include "platform/Frame.h"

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

// A string result kept until the next call of the same function.
const char *kept(std::string &buffer, std::string value)
{
    buffer = std::move(value);
    return buffer.c_str();
}

QRectF frame_of(double x1, double y1, double x2, double y2)
{
    using platform::coordinate;
    // A frame given right to left or bottom to top is the same frame.
    return QRectF(QPointF(coordinate(x1), coordinate(y1)), QPointF(coordinate(x2), coordinate(y2)))
        .normalized();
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
        std::fflush(stdout);
        std::fprintf(stderr, "---Error in %s, line %d: can not open the display %s\n",
                     starting_app->currentFileName.c_str(), starting_app->currentLine,
                     display_name());
        std::fflush(stderr);
        _exit(255);
    }
    if (std::getenv("TOV_QT_MESSAGES") || type == QtFatalMsg)
        default_handler(type, context, text);
}

int qt_argc = 1;
char qt_name[] = "tov";
char *qt_argv[] = {qt_name, nullptr};

const char *start(TovInterface *app)
{
    const bool own = !QCoreApplication::instance();
    if (own) {
        const char *platform = std::getenv("QT_QPA_PLATFORM");
        if ((!platform || !*platform) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            return "can not open a window: no display (DISPLAY is not set)";
        default_handler = qInstallMessageHandler(qt_messages);
        starting_app = app;
        qt_starting = true;
        auto *application = new QApplication(qt_argc, qt_argv);
        qt_starting = false;
        // QApplication takes the locale from the environment; numbers are printed and read
        // the same way in every locale (a German locale would print 3,5).
        std::setlocale(LC_NUMERIC, "C");
        application->setQuitOnLastWindowClosed(false);
        QCoreApplication::setApplicationName(QString::fromStdString(app->signature));
    }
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
} // namespace

const char *ti_CheckMessages(TovInterface *app)
{
    static std::string result;
    std::this_thread::sleep_for(POLL_PAUSE);
    return kept(result, on_gui(app, [](TovGui &gui) { return gui.GetMessageString(); }));
}

// The message travels over the session bus from the interpreter thread, so the GUI thread
// stays free to answer, even a message the program sends to itself.
int ti_MessageSend(const char *signature, const char *text, TovInterface *)
{
    return sendScripting(signature ? signature : "", text);
}

void ti_OpenWindow(double x1, double y1, double x2, double y2, const char *id, const char *title,
                   TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.OpenWindow(frame_of(x1, y1, x2, y2), id, title); });
}

int ti_CloseWindow(const char *id, TovInterface *app)
{
    return on_gui(app, [&](TovGui &gui) { return gui.CloseWindow(id); });
}

void ti_WindowSet1(const char *option, const char *value, const char *id, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.WindowSet(option, value, id); });
}

void ti_WindowSet2(const char *option, const char *id, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.WindowSet(option, id); });
}

void ti_WindowSet3(const char *option, double x, double y, const char *id, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.WindowSet(option, x, y, id); });
}

int ti_WindowGet(const char *id, const char *option, TovInterface *app)
{
    return on_gui(app, [&](TovGui &gui) { return gui.WindowGet(id, option); });
}

int ti_ViewGet(const char *id, const char *option, TovInterface *app)
{
    return on_gui(app, [&](TovGui &gui) { return gui.ViewGet(id, option); });
}

void ti_SetLayout(const char *layout, const char *id, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.SetLayout(layout, id); });
}

void ti_WindowClear(const char *id, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.WindowClear(id); });
}

#define TOV_DESKBAR(name, word)                                                                    \
    int ti_Deskbar##name(TovInterface *app)                                                       \
    {                                                                                              \
        return on_gui(app, [](TovGui &gui) { return gui.DeskbarParam(word); });                    \
    }
TOV_DESKBAR(Position, "position")
TOV_DESKBAR(Expanded, "expanded")
TOV_DESKBAR(Width, "width")
TOV_DESKBAR(Height, "height")
TOV_DESKBAR(X, "x")
TOV_DESKBAR(Y, "y")
#undef TOV_DESKBAR

int ti_DesktopWidth(TovInterface *app)
{
    return on_gui(app, [](TovGui &gui) { return gui.DesktopParam(true); });
}

int ti_DesktopHeight(TovInterface *app)
{
    return on_gui(app, [](TovGui &gui) { return gui.DesktopParam(false); });
}

double ti_MenuHeight(TovInterface *app)
{
    return on_gui(app, [](TovGui &gui) { return gui.MenuHeight(); });
}

double ti_TabHeight(TovInterface *app)
{
    return on_gui(app, [](TovGui &gui) { return gui.TabHeight(); });
}

double ti_ScrollbarWidth(TovInterface *app)
{
    return on_gui(app, [](TovGui &gui) { return gui.ScrollbarWidth(); });
}

void ti_View(double x1, double y1, double x2, double y2, const char *id, const char *parent,
             TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.View(frame_of(x1, y1, x2, y2), id, parent); });
}

void ti_BoxView(double x1, double y1, double x2, double y2, const char *id, const char *label,
                int style, const char *parent, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.BoxView(frame_of(x1, y1, x2, y2), id, label, style, parent); });
}

void ti_DrawClear(const char *id, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.DrawClear(id, false); });
}

void ti_DrawText(double x, double y, const char *text, const char *view, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.DrawText(x, y, text, view); });
}

void ti_DrawRect(double x1, double y1, double x2, double y2, const char *view, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.DrawRect(x1, y1, x2, y2, view); });
}

void ti_DrawDot(double x, double y, const char *view, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.DrawDot(x, y, view); });
}

void ti_DrawLine(double x1, double y1, double x2, double y2, const char *view, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.DrawLine(x1, y1, x2, y2, view); });
}

void ti_DrawCircle(double x, double y, double r, const char *view, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.DrawEllipse(x, y, r, r, view); });
}

void ti_DrawEllipse(double x, double y, double rx, double ry, const char *view, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.DrawEllipse(x, y, rx, ry, view); });
}

void ti_DrawCurve(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                  double y4, const char *view, TovInterface *app)
{
    const double points[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    on_gui(app, [&](TovGui &gui) { gui.DrawCurve(points, view); });
}

void ti_DrawSetRGB(const char *option, int r, int g, int b, const char *view, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.DrawSetRGB(option, r, g, b, view); });
}

void ti_DrawSet(const char *option, const char *colour, const char *view, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.DrawSet(option, colour, view); });
}

void ti_DrawSet1(const char *font, const char *view, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.DrawSet1(font, view); });
}

void ti_DrawSet2(int stroke, const char *pattern, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.DrawSet2(stroke, pattern); });
}

void ti_DrawSet3(const char *option, int n, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.DrawSet3(option, n); });
}

double ti_DrawGet(const char *option, const char *text, const char *view, TovInterface *app)
{
    return on_gui(app, [&](TovGui &gui) { return gui.DrawGet(option, text, view); });
}

const char *ti_DrawGetString(const char *option, TovInterface *app)
{
    static std::string result;
    return kept(result, on_gui(app, [&](TovGui &gui) { return gui.DrawGetString(option); }));
}

const char *ti_GetMouseIn(TovInterface *app)
{
    static std::string result;
    std::this_thread::sleep_for(POLL_PAUSE);
    return kept(result, on_gui(app, [](TovGui &gui) { return gui.GetMouseIn(); }));
}

const char *ti_GetMouseMessages(const char *view, TovInterface *app)
{
    static std::string result;
    std::this_thread::sleep_for(POLL_PAUSE);
    return kept(result, on_gui(app, [&](TovGui &gui) { return gui.GetMouseMessages(view); }));
}

int ti_IsMouseIn(const char *view, TovInterface *app)
{
    return on_gui(app, [&](TovGui &gui) { return gui.IsMouseIn(view); });
}

void ti_MouseSet(const char *option, TovInterface *app)
{
    on_gui(app, [&](TovGui &gui) { gui.MouseSet(option); });
}

const char *ti_KeyboardMessages(const char *view, TovInterface *app)
{
    static std::string result;
    std::this_thread::sleep_for(POLL_PAUSE);
    return kept(result, on_gui(app, [&](TovGui &gui) { return gui.KeyboardMessages(view); }));
}

extern "C" __attribute__((visibility("default"))) const TovGuiTable *tov_gui_table()
{
    static const TovGuiTable table = {
#define TOV_TI_ENTRY(result, name, parameters, arguments) &ti_##name,
        TOV_TI_FUNCTIONS(TOV_TI_ENTRY)
#undef TOV_TI_ENTRY
            start,
        exec,
        exit_requested,
    };
    return &table;
}
