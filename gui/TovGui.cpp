// TovGui: the application's queue of event texts, the windows and the views; the end
// sequence. Every method runs on the GUI thread while the interpreter waits for it.
#include "gui/messages.h"
#include "gui/TovGui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "gui/TovInterface.h"
#include "gui/TovScripting.h"
#include "gui/TovView.h"
#include "gui/TovWindow.h"
#include "platform/Bridge.h"
#include "platform/Frame.h"

namespace {
constexpr std::size_t MESSAGE_LIMIT = 32767;

std::string lower(const char *text)
{
    std::string s = text ? text : "";
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
} // namespace

bool contains(const char *text, const char *word)
{
    return lower(text).find(lower(word)) != std::string::npos;
}

TovGui::TovGui(TovInterface *application, bool owns) : app(application), ownsApplication(owns)
{
    qApp->installEventFilter(this);
    // The session ending asks the application to quit: the program hears of it.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, this,
                     [this](QSessionManager &) { quitRequested = true; });
    registerScripting(this, app->signature);
}

TovGui::~TovGui()
{
    if (qApp)
        qApp->removeEventFilter(this);
    for (QPointer<TovWindow> &window : windows)
        delete window.data();
}

void TovGui::Error(const char *id, const char *kind)
{
    app->PrintError(id, kind);
    throw platform::Abort{};
}

void TovGui::ErrorGen(const char *text)
{
    app->PrintErrorGen(text);
    throw platform::Abort{};
}

QString TovGui::L(const char *text) const
{
    const char *shown = app->localize && app->translate ? app->translate(text) : text;
    return QString::fromUtf8(shown ? shown : "");
}

// The application's quit requests (the desktop asks the whole program to quit) only queue
// a text; the program decides.
bool TovGui::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::Quit) {
        quitRequested = true;
        return true;
    }
    if (obscured && event->type() == QEvent::MouseMove) {
        obscured = false;
        QApplication::restoreOverrideCursor();
    }
    return QObject::eventFilter(watched, event);
}

TovView *TovGui::FindView(const char *id, TovWindow **window)
{
    auto *view = dynamic_cast<TovView *>(viewList.GetView(id));
    if (!view)
        Error(id, gui_text::KIND_VIEW);
    TovWindow *owner = view->Window();
    if (!owner)
        ErrorGen(gui_text::UNABLE_TO_LOCK);
    if (window)
        *window = owner;
    return view;
}

TovView *TovGui::RegisteredDrawView(const char *id)
{
    auto *view = dynamic_cast<TovView *>(viewList.GetView(id));
    if (view && !view->Window())
        ErrorGen(gui_text::UNABLE_TO_LOCK);
    return view;
}

OffscreenTarget *TovGui::FindOffscreen(const char *id)
{
    for (OffscreenTarget *target : offscreenTargets)
        if (target->Has(id))
            return target;
    return nullptr;
}

TovView *TovGui::FindDrawTarget(const char *id, const char *kind)
{
    if (TovView *view = RegisteredDrawView(id))
        return view;
    Error(id, kind);
}

// --- The queue ------------------------------------------------------------------------

std::string TovGui::GetMessageString()
{
    std::string result;
    if (quitRequested) {
        result += "_QuitRequested|";
        quitRequested = false;
    }
    result += messageBuffer;
    messageBuffer.clear();
    for (QPointer<TovWindow> &window : windows) {
        if (!window)
            continue;
        result += window->getMessages();
        if (window->activation == 1)
            result += window->name + ":_Activated|";
        else if (window->activation == 0)
            result += window->name + ":_Deactivated|";
        window->activation = -1;
    }
    if (result.size() > MESSAGE_LIMIT)
        result.resize(MESSAGE_LIMIT);
    return result;
}

void TovGui::ExitRequested()
{
    for (QPointer<TovWindow> &window : windows) {
        if (window) {
            window->hide();
            delete window.data();
        }
    }
    windows.clear();
    viewList.DelAll();
    if (ownsApplication)
        QCoreApplication::exit(0);
}

// --- Windows --------------------------------------------------------------------------

void TovGui::OpenWindow(const QRectF &frame, const char *id, const char *title)
{
    const QString shown = L(title);
    auto *window = new TovWindow(id ? id : "", shown.toStdString());
    window->setWindowTitle(shown);
    const QRect pixels = platform::pixels(frame);
    window->setGeometry(pixels);
    const QRectF bounds(0, 0, pixels.width() - 1, pixels.height() - 1);
    auto *view = new TovView(bounds, id ? id : "", platform::B_FOLLOW_ALL);
    view->setParent(window);
    window->mainView = view;
    viewList.AddView(id, view, 1);
    window->setSizeLimits(10, 3000, 10, 3000);
    window->setGeometry(pixels);
    window->show();
    windows.emplace_back(window);
}

void TovGui::Unregister(QWidget *view)
{
    for (int i = 0; i < viewList.CountItems(); i++) {
        if (viewList.ItemAt(i) == view) {
            // Several entries may carry the same id; only this view's entry goes.
            viewList.DelAt(i);
            return;
        }
    }
}

void TovGui::RemoveChild(QWidget *child)
{
    for (QObject *object : child->children())
        if (auto *grand = qobject_cast<QWidget *>(object))
            if (viewList.ViewNum(grand->objectName().toUtf8().constData()) >= 0) {
                RemoveView(grand);
                Unregister(grand);
            }
    RemoveView(child);
    Unregister(child);
    if (auto *view = dynamic_cast<TovView *>(child))
        view->drawList.clear();
    if (auto *bar = qobject_cast<QMenuBar *>(child))
        bar->hide();
    child->setParent(nullptr);
    delete child;
}

void TovGui::RemoveView(QWidget *view)
{
    const QList<QWidget *> children = view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        RemoveChild(child);
}

int TovGui::CloseWindow(const char *id)
{
    TovWindow *window;
    FindView(id, &window);
    TovView *main = window->mainView;
    if (main) {
        RemoveView(main);
        main->drawList.clear();
        Unregister(main);
    }
    window->hide();
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    delete window;
    return 1;
}

void TovGui::SetLayout(const char *layout, const char *id)
{
    TovWindow *window;
    FindView(id, &window);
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

int TovGui::LayoutFor(TovWindow *window, int standard) const
{
    return window->layout == -1 ? standard : window->layout;
}

void TovGui::WindowSet(const char *option, const char *value, const char *id)
{
    TovWindow *window;
    FindView(id, &window);
    using namespace platform;
    if (contains(option, "Flags")) {
        static const struct {
            const char *word;
            std::uint32_t flag;
        } flags[] = {{"Not-Movable", B_NOT_MOVABLE},
                     {"Not-Closable", B_NOT_CLOSABLE},
                     {"Not-Zoomable", B_NOT_ZOOMABLE},
                     {"Not-Minimizable", B_NOT_MINIMIZABLE},
                     {"Not-H-Resizable", B_NOT_H_RESIZABLE},
                     {"Not-V-Resizable", B_NOT_V_RESIZABLE},
                     {"Accept-First-Click", B_WILL_ACCEPT_FIRST_CLICK},
                     {"No-Workspace-Activation", B_NO_WORKSPACE_ACTIVATION}};
        std::uint32_t set = B_ASYNCHRONOUS_CONTROLS;
        if (!contains(value, "Reset"))
            for (const auto &entry : flags)
                if (contains(value, entry.word))
                    set |= entry.flag;
        window->setFlags(set);
    } else if (contains(option, "Look")) {
        static const struct {
            const char *word;
            int look;
        } looks[] = {{"Document", B_DOCUMENT_WINDOW_LOOK}, {"Titled", B_TITLED_WINDOW_LOOK},
                     {"Floating", B_FLOATING_WINDOW_LOOK}, {"Modal", B_MODAL_WINDOW_LOOK},
                     {"Bordered", B_BORDERED_WINDOW_LOOK}, {"No-Border", B_NO_BORDER_WINDOW_LOOK}};
        for (const auto &entry : looks)
            if (contains(value, entry.word)) {
                window->setLook(entry.look);
                break;
            }
    } else if (contains(option, "Feel")) {
        static const struct {
            const char *word;
            int feel;
        } feels[] = {{"Normal", B_NORMAL_WINDOW_FEEL},
                     {"Modal-App", B_MODAL_APP_WINDOW_FEEL},
                     {"Modal-All", B_MODAL_ALL_WINDOW_FEEL},
                     {"Floating-App", B_FLOATING_APP_WINDOW_FEEL},
                     {"Floating-All", B_FLOATING_ALL_WINDOW_FEEL}};
        for (const auto &entry : feels)
            if (contains(value, entry.word)) {
                window->setFeel(entry.feel);
                break;
            }
    } else if (contains(option, "Title")) {
        window->setWindowTitle(QString::fromUtf8(value ? value : ""));
    } else {
        ErrorGen(gui_text::UNKNOWN_OPTION);
    }
}

void TovGui::WindowSet(const char *option, const char *id)
{
    TovWindow *window;
    FindView(id, &window);
    if (contains(option, "maximize")) {
        window->zoom();
    } else if (contains(option, "minimize")) {
        if (window->isMinimized())
            window->showNormal();
        else
            window->showMinimized();
    } else if (contains(option, "deactivate")) {
        if (window->isActiveWindow())
            QApplication::setActiveWindow(nullptr);
    } else if (contains(option, "activate")) {
        window->raise();
        window->activateWindow();
        QApplication::setActiveWindow(window);
    } else if (contains(option, "disable-updates")) {
        window->setUpdatesEnabled(false);
    } else if (contains(option, "enable-updates")) {
        window->setUpdatesEnabled(true);
    } else {
        ErrorGen(gui_text::UNKNOWN_OPTION);
    }
}

void TovGui::WindowSet(const char *option, double x, double y, const char *id)
{
    TovWindow *window;
    FindView(id, &window);
    const float fx = platform::coordinate(x), fy = platform::coordinate(y);
    auto size = [](float v) { return std::clamp(static_cast<int>(v), 0, 16000) + 1; };
    if (contains(option, "ResizeTo"))
        window->resize(size(fx), size(fy));
    else if (contains(option, "MoveTo"))
        window->setGeometry(static_cast<int>(fx), static_cast<int>(fy), window->width(),
                            window->height());
    else if (contains(option, "MinimumTo"))
        window->setSizeLimits(fx, window->maxWidth(), fy, window->maxHeight());
    else if (contains(option, "MaximumTo"))
        window->setSizeLimits(window->minWidth(), fx, window->minHeight(), fy);
    else
        ErrorGen(gui_text::UNKNOWN_OPTION);
}

int TovGui::WindowGet(const char *id, const char *option)
{
    static const char *const options[] = {"position-x",     "position-y",     "minimum-width",
                                          "minimum-height", "maximum-width",  "maximum-height",
                                          "width",          "height",         "exists"};
    int which = -1;
    for (int i = 0; i < 9 && which < 0; i++)
        if (contains(option, options[i]))
            which = i;
    if (which == 8) {
        auto *view = dynamic_cast<TovView *>(viewList.GetView(id));
        return view && view->Window() ? 1 : 0;
    }
    if (which < 0)
        return -1;
    TovWindow *window;
    FindView(id, &window);
    const QRect g = window->geometry();
    switch (which) {
    case 0: return g.x();
    case 1: return g.y();
    case 2: return static_cast<int>(window->minWidth());
    case 3: return static_cast<int>(window->minHeight());
    case 4: return static_cast<int>(window->maxWidth());
    case 5: return static_cast<int>(window->maxHeight());
    case 6: return g.width() - 1;
    default: return g.height() - 1;
    }
}

int TovGui::ViewGet(const char *id, const char *option)
{
    static const char *const options[] = {"position-x", "position-y", "width",
                                          "height",     "exists",     "focused"};
    int which = -1;
    for (int i = 0; i < 6 && which < 0; i++)
        if (contains(option, options[i]))
            which = i;
    if (which < 0)
        ErrorGen(gui_text::INVALID_OPTION);
    QWidget *view = FindWidget(id, [](QWidget *) { return true; });
    if (which == 4)
        return view ? 1 : 0;
    if (!view)
        Error(id, gui_text::KIND_VIEW);
    const QRect g = view->geometry();
    switch (which) {
    case 0: return g.x();
    case 1: return g.y();
    case 2: return g.width() - 1;
    case 3: return g.height() - 1;
    default: return view->hasFocus() ? 1 : 0;
    }
}

void TovGui::WindowClear(const char *id)
{
    TovView *view = FindView(id);
    QWidget *parent = view->parentWidget();
    if (!parent || parent->isWindow())
        ErrorGen(gui_text::UNABLE_TO_LOCK);
    RemoveView(view);
    view->drawList.clear();
    auto *box = qobject_cast<QGroupBox *>(parent);
    Unregister(view);
    view->setParent(nullptr);
    delete view;
    if (box) {
        box->setParent(nullptr);
        delete box;
    }
}

// The desktop panel, as the screen's available area shows it: the widest strip of the
// screen outside that area.
int TovGui::DeskbarParam(const char *option)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect all = screen ? screen->geometry() : QRect();
    const QRect free = screen ? screen->availableGeometry() : QRect();
    const int top = free.top() - all.top(), bottom = all.bottom() - free.bottom();
    const int left = free.left() - all.left(), right = all.right() - free.right();
    int position = 5;
    QRect bar(all.left(), all.bottom() + 1, all.width(), 0);
    const int widest = std::max({top, bottom, left, right});
    if (widest > 0) {
        if (widest == top) {
            position = 2;
            bar = QRect(all.left(), all.top(), all.width(), top);
        } else if (widest == bottom) {
            position = 5;
            bar = QRect(all.left(), free.bottom() + 1, all.width(), bottom);
        } else if (widest == left) {
            position = 1;
            bar = QRect(all.left(), all.top(), left, all.height());
        } else {
            position = 3;
            bar = QRect(free.right() + 1, all.top(), right, all.height());
        }
    }
    if (contains(option, "position"))
        return position;
    if (contains(option, "expanded"))
        return widest > 0 ? 1 : 0;
    if (contains(option, "width"))
        return bar.width();
    if (contains(option, "height"))
        return bar.height();
    if (contains(option, "x"))
        return bar.x();
    return bar.y();
}

int TovGui::DesktopParam(bool width)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    return width ? screen->geometry().width() : screen->geometry().height();
}

double TovGui::MenuHeight()
{
    for (QPointer<TovWindow> &window : windows) {
        if (!window)
            continue;
        if (auto *bar = window->findChild<QMenuBar *>("menubar"))
            return bar->height() - 1;
    }
    return -1;
}

double TovGui::TabHeight()
{
    const QFontMetricsF metrics(platform::plainFont());
    return metrics.ascent() + metrics.descent() + metrics.leading() + 10;
}

// --- Views ----------------------------------------------------------------------------

void TovGui::View(const QRectF &frame, const char *id, const char *parentId)
{
    TovWindow *window;
    TovView *parent = FindView(parentId, &window);
    const std::uint32_t mode = static_cast<std::uint32_t>(
        LayoutFor(window, static_cast<int>(platform::B_FOLLOW_RIGHT | platform::B_FOLLOW_BOTTOM)));
    auto *view = new TovView(frame, id ? id : "", mode);
    view->setParent(parent);
    view->show();
    viewList.AddView(id, view, 1);
    view->update();
}

void TovGui::Place(QWidget *widget, const char *id, const QRectF &frame, TovView *parent,
                   TovWindow *window, int standard)
{
    widget->setObjectName(QString::fromUtf8(id ? id : ""));
    widget->setParent(parent);
    platform::setFrame(widget, frame);
    platform::setFollowMode(widget, static_cast<std::uint32_t>(LayoutFor(window, standard)));
    widget->setGeometry(platform::pixels(frame));
    widget->show();
}

void TovGui::BoxView(const QRectF &frame, const char *id, const char *label, int style,
                     const char *parentId)
{
    TovWindow *window;
    TovView *parent = FindView(parentId, &window);
    const std::uint32_t mode = static_cast<std::uint32_t>(
        LayoutFor(window, static_cast<int>(platform::B_FOLLOW_RIGHT | platform::B_FOLLOW_BOTTOM)));
    auto *box = new QGroupBox(L(label), parent);
    box->setObjectName("bbox");
    platform::setFrame(box, frame);
    platform::setFollowMode(box, mode);
    box->setGeometry(platform::pixels(frame));
    // 0 no border, 1 a plain line, anything else the toolkit's own framed group.
    if (style == 0)
        box->setStyleSheet("QGroupBox#bbox { border: none; }");
    else if (style == 1)
        box->setStyleSheet("QGroupBox#bbox { border: 1px solid palette(dark); margin-top: 1ex; }");
    box->setProperty("tovBorder", style == 0 ? 0 : style == 1 ? 1 : 2);
    const double width = frame.right() - frame.left(), height = frame.bottom() - frame.top();
    const QRectF inner(QPointF(3, 12), QPointF(width - 3, height - 3));
    auto *view = new TovView(inner, id ? id : "", mode);
    view->setParent(box);
    box->show();
    view->show();
    viewList.AddView(id, view, 1);
}

void TovGui::DrawClear(const char *id, bool silent)
{
    auto *view = dynamic_cast<TovView *>(viewList.GetView(id));
    if (!view) {
        if (silent)
            return;
        Error(id, gui_text::KIND_VIEW);
    }
    if (!view->Window())
        ErrorGen(gui_text::UNABLE_TO_LOCK);
    view->DrawClear(drawAlpha);
}
