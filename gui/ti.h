// The interpreter's door to the user interface: plain functions only, no Qt types.
// The `ti_` functions of the GUI library are listed once, in TOV_TI_FUNCTIONS; the library
// defines them, and the interpreter core gets same-named stubs that load the library on
// first use and call through its table (gui/loader.cpp).
#pragma once

struct command;
class TovInterface;

// Evaluates a value-returning user-interface function (and translate$) for the FUNCTION
// command: pops the arguments its code demands (function_arity), last first, and pushes its
// result, a number or a newly allocated string.
void gui_function(command *cmd, int code);

// X(result, name, (parameters), (arguments)). Every function takes the application object
// last and runs as one synchronous call on the GUI thread. String results stay valid until
// the next call of the same function; the interpreter copies them.
#define TOV_TI_FUNCTIONS(X)                                                                        \
    X(const char *, CheckMessages, (TovInterface * app), (app))                                    \
    X(int, MessageSend, (const char *signature, const char *text, TovInterface *app),              \
      (signature, text, app))                                                                      \
    X(void, OpenWindow,                                                                            \
      (double x1, double y1, double x2, double y2, const char *id, const char *title,              \
       TovInterface *app),                                                                         \
      (x1, y1, x2, y2, id, title, app))                                                            \
    X(int, CloseWindow, (const char *id, TovInterface *app), (id, app))                            \
    X(void, WindowSet1, (const char *option, const char *value, const char *id, TovInterface *app), \
      (option, value, id, app))                                                                    \
    X(void, WindowSet2, (const char *option, const char *id, TovInterface *app), (option, id, app)) \
    X(void, WindowSet3, (const char *option, double x, double y, const char *id, TovInterface *app), \
      (option, x, y, id, app))                                                                     \
    X(int, WindowGet, (const char *id, const char *option, TovInterface *app), (id, option, app))  \
    X(int, ViewGet, (const char *id, const char *option, TovInterface *app), (id, option, app))    \
    X(void, SetLayout, (const char *layout, const char *id, TovInterface *app), (layout, id, app)) \
    X(void, WindowClear, (const char *id, TovInterface *app), (id, app))                           \
    X(int, DeskbarPosition, (TovInterface * app), (app))                                           \
    X(int, DeskbarExpanded, (TovInterface * app), (app))                                           \
    X(int, DeskbarWidth, (TovInterface * app), (app))                                              \
    X(int, DeskbarHeight, (TovInterface * app), (app))                                             \
    X(int, DeskbarX, (TovInterface * app), (app))                                                  \
    X(int, DeskbarY, (TovInterface * app), (app))                                                  \
    X(int, DesktopWidth, (TovInterface * app), (app))                                              \
    X(int, DesktopHeight, (TovInterface * app), (app))                                             \
    X(double, MenuHeight, (TovInterface * app), (app))                                             \
    X(double, TabHeight, (TovInterface * app), (app))                                              \
    X(double, ScrollbarWidth, (TovInterface * app), (app))                                         \
    X(void, View,                                                                                  \
      (double x1, double y1, double x2, double y2, const char *id, const char *parent,             \
       TovInterface *app),                                                                         \
      (x1, y1, x2, y2, id, parent, app))                                                           \
    X(void, BoxView,                                                                               \
      (double x1, double y1, double x2, double y2, const char *id, const char *label, int style,   \
       const char *parent, TovInterface *app),                                                     \
      (x1, y1, x2, y2, id, label, style, parent, app))                                             \
    X(void, DrawClear, (const char *id, TovInterface *app), (id, app))                             \
    X(void, DrawText, (double x, double y, const char *text, const char *view, TovInterface *app), \
      (x, y, text, view, app))                                                                     \
    X(void, DrawRect,                                                                              \
      (double x1, double y1, double x2, double y2, const char *view, TovInterface *app),           \
      (x1, y1, x2, y2, view, app))                                                                 \
    X(void, DrawDot, (double x, double y, const char *view, TovInterface *app), (x, y, view, app)) \
    X(void, DrawLine,                                                                              \
      (double x1, double y1, double x2, double y2, const char *view, TovInterface *app),           \
      (x1, y1, x2, y2, view, app))                                                                 \
    X(void, DrawCircle, (double x, double y, double r, const char *view, TovInterface *app),       \
      (x, y, r, view, app))                                                                        \
    X(void, DrawEllipse,                                                                           \
      (double x, double y, double rx, double ry, const char *view, TovInterface *app),             \
      (x, y, rx, ry, view, app))                                                                   \
    X(void, DrawCurve,                                                                             \
      (double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,     \
       const char *view, TovInterface *app),                                                       \
      (x1, y1, x2, y2, x3, y3, x4, y4, view, app))                                                 \
    X(void, DrawSetRGB,                                                                            \
      (const char *option, int r, int g, int b, const char *view, TovInterface *app),              \
      (option, r, g, b, view, app))                                                                \
    X(void, DrawSet, (const char *option, const char *colour, const char *view, TovInterface *app), \
      (option, colour, view, app))                                                                 \
    X(void, DrawSet1, (const char *font, const char *view, TovInterface *app), (font, view, app))  \
    X(void, DrawSet2, (int stroke, const char *pattern, TovInterface *app), (stroke, pattern, app)) \
    X(void, DrawSet3, (const char *option, int n, TovInterface *app), (option, n, app))            \
    X(double, DrawGet, (const char *option, const char *text, const char *view, TovInterface *app), \
      (option, text, view, app))                                                                   \
    X(const char *, DrawGetString, (const char *option, TovInterface *app), (option, app))         \
    X(const char *, GetMouseIn, (TovInterface * app), (app))                                       \
    X(const char *, GetMouseMessages, (const char *view, TovInterface *app), (view, app))          \
    X(int, IsMouseIn, (const char *view, TovInterface *app), (view, app))                          \
    X(void, MouseSet, (const char *option, TovInterface *app), (option, app))                      \
    X(const char *, KeyboardMessages, (const char *view, TovInterface *app), (view, app))

#define TOV_TI_DECLARE(result, name, parameters, arguments) result ti_##name parameters;
TOV_TI_FUNCTIONS(TOV_TI_DECLARE)
#undef TOV_TI_DECLARE

// The table the GUI library hands out: one pointer per `ti_` function, then the calls the
// application object makes on the main thread.
struct TovGuiTable {
#define TOV_TI_MEMBER(result, name, parameters, arguments) result(*name) parameters;
    TOV_TI_FUNCTIONS(TOV_TI_MEMBER)
#undef TOV_TI_MEMBER
    // Creates the application's GUI state (and Qt's application object if the process has
    // none); returns null on success, else the reason as one line of text.
    const char *(*Start)(TovInterface *app);
    // Runs the event loop on the main thread until the interpreter has finished.
    void (*Exec)(TovInterface *app);
    // The end sequence: quits every window, then the event loop.
    void (*ExitRequested)(TovInterface *app);
};

// The symbol the core looks up in the GUI library.
extern "C" const TovGuiTable *tov_gui_table();
#define TOV_GUI_TABLE_SYMBOL "tov_gui_table"

// Functions of the application object that need no GUI library (gui/TovInterface.cpp).
void ti_SetCurrentLineNumber(int line, const char *library, TovInterface *app);
void ti_SetMainFileName(const char *name, TovInterface *app);
const char *ti_GetApplicationDirectory(TovInterface *app);
void ti_SetLocalize(TovInterface *app);
void ti_SetLocalize2(const char *file, TovInterface *app);
const char *ti_Translate(const char *text, TovInterface *app);
int ti_ThreadKill(const char *option, int id, TovInterface *app);
int ti_ThreadGet(const char *option, const char *name, TovInterface *app);
int ti_IsComputerOn(TovInterface *app);
// Ends the interpreter's part of the process with `code` (the end sequence of the GUI when
// it was started). The only way the interpreter ends the process.
void ti_exit(int code, TovInterface *app);

// The application object of the process, passed last to every `ti_` function.
extern TovInterface *tov_app;
// The path of the document the application was launched with ("" if none).
const char *tov_refs_received();
