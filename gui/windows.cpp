// The window family: WINDOW OPEN, CLOSE, SET and GET, LAYOUT, and the desktop's metrics
// that PEEK reads (panel, screen, menu and tab heights). Runs on the GUI thread; every
// statement that names an id finds its window through the registered view (kind "VIEW",
// else "Unable to lock window").
#include <QApplication>
#include <QFontMetricsF>
#include <QMenuBar>
#include <QScreen>
#include <algorithm>

#include "gui/TovGui.h"
#include "gui/TovInterface.h"
#include "gui/TovView.h"
#include "gui/TovWindow.h"
#include "gui/messages.h"
#include "gui/statements.h"
#include "platform/Frame.h"

namespace
{
TovWindow *windowOf(TovGui &gui, const char *id)
{
    TovWindow *window;
    gui.FindView(id, &window);
    return window;
}
} // namespace

// Opens and shows the window with its main view, registered under the window's id. The
// title passes through localisation.
void tov_gui::OpenWindow(TovGui &gui, double x1, double y1, double x2, double y2, const char *id,
                         const char *title)
{
    const QString shown = gui.L(title);
    auto *window = new TovWindow(id ? id : "", shown.toStdString());
    window->setWindowTitle(shown);
    const QRect pixels = platform::pixels(frameOf(x1, y1, x2, y2));
    window->setGeometry(pixels);
    const QRectF bounds(0, 0, pixels.width() - 1, pixels.height() - 1);
    auto *view = new TovView(bounds, id ? id : "", platform::B_FOLLOW_ALL);
    view->setParent(window);
    window->mainView = view;
    gui.viewList.AddView(id, view, 1);
    window->setSizeLimits(10, 3000, 10, 3000);
    window->setGeometry(pixels);
    window->show();
    gui.windows.emplace_back(window);
    gui.app->WindowOpened(1);
}

// Removes every view of the window from the registry, then closes it.
void tov_gui::CloseWindow(TovGui &gui, const char *id)
{
    TovWindow *window = windowOf(gui, id);
    if (TovView *main = window->mainView) {
        gui.RemoveView(main);
        main->drawList.clear();
        gui.Unregister(main);
    }
    window->hide();
    gui.windows.erase(std::remove(gui.windows.begin(), gui.windows.end(), window),
                      gui.windows.end());
    delete window;
    gui.app->WindowOpened(-1);
}

// WINDOW SET id$, "flags" / "look" / "feel" / "title", value$; any other option ends the
// program with "Unknown option".
void tov_gui::WindowSetText(TovGui &gui, const char *id, const char *option, const char *value)
{
    TovWindow *window = windowOf(gui, id);
    switch (first_match(option, options::window_set_text)) {
    case options::wsFLAGS: {
        std::uint32_t set = platform::B_ASYNCHRONOUS_CONTROLS;
        if (!contains(value, "Reset"))
            set |= all_matches(value, options::window_flags);
        window->setFlags(set);
        break;
    }
    case options::wsLOOK:
        if (const int look = first_match(value, options::window_looks); look >= 0)
            window->setLook(look);
        break;
    case options::wsFEEL:
        if (const int feel = first_match(value, options::window_feels); feel >= 0)
            window->setFeel(feel);
        break;
    case options::wsTITLE:
        window->setWindowTitle(QString::fromUtf8(value ? value : ""));
        break;
    default:
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    }
}

// WINDOW SET id$, "maximize" / "minimize" / "deactivate" / "activate" / "disable-updates" /
// "enable-updates"; anything else: "Unknown option".
void tov_gui::WindowSetAction(TovGui &gui, const char *id, const char *option)
{
    TovWindow *window = windowOf(gui, id);
    switch (first_match(option, options::window_set_action)) {
    case options::waMAXIMIZE:
        window->zoom();
        break;
    case options::waMINIMIZE:
        if (window->isMinimized())
            window->showNormal();
        else
            window->showMinimized();
        break;
    case options::waDEACTIVATE:
        if (window->isActiveWindow())
            QApplication::setActiveWindow(nullptr);
        break;
    case options::waACTIVATE:
        window->raise();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        break;
    case options::waDISABLE_UPDATES:
        window->setUpdatesEnabled(false);
        break;
    case options::waENABLE_UPDATES:
        window->setUpdatesEnabled(true);
        break;
    default:
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    }
}

// WINDOW SET id$, "ResizeTo" / "MoveTo" / "MinimumTo" / "MaximumTo", x, y; anything else:
// "Unknown option".
void tov_gui::WindowSetPoint(TovGui &gui, const char *id, const char *option, double x, double y)
{
    TovWindow *window = windowOf(gui, id);
    const float fx = platform::coordinate(x), fy = platform::coordinate(y);
    auto size = [](float v) { return std::clamp(static_cast<int>(v), 0, 16000) + 1; };
    switch (first_match(option, options::window_set_point)) {
    case options::wpRESIZE:
        window->resize(size(fx), size(fy));
        break;
    case options::wpMOVE:
        window->setGeometry(static_cast<int>(fx), static_cast<int>(fy), window->width(),
                            window->height());
        break;
    case options::wpMINIMUM:
        window->setSizeLimits(fx, window->maxWidth(), fy, window->maxHeight());
        break;
    case options::wpMAXIMUM:
        window->setSizeLimits(window->minWidth(), fx, window->minHeight(), fy);
        break;
    default:
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    }
}

// WINDOW GET: an unknown option answers -1; "exists" never ends the program.
int tov_gui::WindowGet(TovGui &gui, const char *id, const char *option)
{
    const int which = first_match(option, options::window_get);
    if (which == options::wgEXISTS) {
        auto *view = dynamic_cast<TovView *>(gui.viewList.GetView(id));
        return view && view->Window() ? 1 : 0;
    }
    if (which < 0)
        return -1;
    TovWindow *window = windowOf(gui, id);
    const QRect g = window->geometry();
    switch (which) {
    case options::wgX:
        return g.x();
    case options::wgY:
        return g.y();
    case options::wgMIN_WIDTH:
        return static_cast<int>(window->minWidth());
    case options::wgMIN_HEIGHT:
        return static_cast<int>(window->minHeight());
    case options::wgMAX_WIDTH:
        return static_cast<int>(window->maxWidth());
    case options::wgMAX_HEIGHT:
        return static_cast<int>(window->maxHeight());
    case options::wgWIDTH:
        return g.width() - 1;
    default:
        return g.height() - 1;
    }
}

// LAYOUT layout$, id$: the resizing mode of the views and widgets created later in the
// window ("standard": each creator's own).
void tov_gui::SetLayout(TovGui &gui, const char *layout, const char *id)
{
    TovWindow *window = windowOf(gui, id);
    using namespace platform;
    int mode;
    if (contains(layout, "standard"))
        mode = -1;
    else if (contains(layout, "all"))
        mode = static_cast<int>(B_FOLLOW_ALL);
    else if (contains(layout, "none"))
        mode = static_cast<int>(B_FOLLOW_NONE);
    else {
        std::uint32_t h, v;
        if (contains(layout, "h-center"))
            h = B_FOLLOW_H_CENTER;
        else if (contains(layout, "left") && contains(layout, "right"))
            h = B_FOLLOW_LEFT_RIGHT;
        else if (contains(layout, "right"))
            h = B_FOLLOW_RIGHT;
        else
            h = B_FOLLOW_LEFT;
        if (contains(layout, "v-center"))
            v = B_FOLLOW_V_CENTER;
        else if (contains(layout, "top") && contains(layout, "bottom"))
            v = B_FOLLOW_TOP_BOTTOM;
        else if (contains(layout, "bottom"))
            v = B_FOLLOW_BOTTOM;
        else
            v = B_FOLLOW_TOP;
        mode = static_cast<int>(h | v);
    }
    window->layout = mode;
}

namespace
{
// The desktop panel, as the screen's available area shows it: the widest strip of the
// screen outside that area, and its position code (1 left, 2 top, 3 right, 5 bottom).
struct Panel {
    int position = 5;
    bool expanded = false;
    QRect bar;
};

Panel desktopPanel()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect all = screen ? screen->geometry() : QRect();
    const QRect free = screen ? screen->availableGeometry() : QRect();
    const int top = free.top() - all.top(), bottom = all.bottom() - free.bottom();
    const int left = free.left() - all.left(), right = all.right() - free.right();
    Panel panel;
    panel.bar = QRect(all.left(), all.bottom() + 1, all.width(), 0);
    const int widest = std::max({top, bottom, left, right});
    if (widest <= 0)
        return panel;
    panel.expanded = true;
    if (widest == top) {
        panel.position = 2;
        panel.bar = QRect(all.left(), all.top(), all.width(), top);
    } else if (widest == bottom) {
        panel.bar = QRect(all.left(), free.bottom() + 1, all.width(), bottom);
    } else if (widest == left) {
        panel.position = 1;
        panel.bar = QRect(all.left(), all.top(), left, all.height());
    } else {
        panel.position = 3;
        panel.bar = QRect(free.right() + 1, all.top(), right, all.height());
    }
    return panel;
}

QRect screenGeometry()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 0, 0);
}
} // namespace

int tov_gui::DeskbarPosition(TovGui &)
{
    return desktopPanel().position;
}
int tov_gui::DeskbarExpanded(TovGui &)
{
    return desktopPanel().expanded ? 1 : 0;
}
int tov_gui::DeskbarWidth(TovGui &)
{
    return desktopPanel().bar.width();
}
int tov_gui::DeskbarHeight(TovGui &)
{
    return desktopPanel().bar.height();
}
int tov_gui::DeskbarX(TovGui &)
{
    return desktopPanel().bar.x();
}
int tov_gui::DeskbarY(TovGui &)
{
    return desktopPanel().bar.y();
}
int tov_gui::DesktopWidth(TovGui &)
{
    return screenGeometry().width();
}
int tov_gui::DesktopHeight(TovGui &)
{
    return screenGeometry().height();
}
double tov_gui::ScrollbarWidth(TovGui &)
{
    return 14;
}

// The height of the first menu bar of any window, or -1 when no window has one.
double tov_gui::MenuHeight(TovGui &gui)
{
    for (QPointer<TovWindow> &window : gui.windows) {
        if (!window)
            continue;
        if (auto *bar = window->findChild<QMenuBar *>("menubar"))
            return bar->height() - 1;
    }
    return -1;
}

double tov_gui::TabHeight(TovGui &)
{
    const QFontMetricsF metrics(platform::plainFont());
    return metrics.ascent() + metrics.descent() + metrics.leading() + 10;
}
