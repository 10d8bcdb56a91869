// TovGui: the shared context of the GUI library: the registry and its searches, placing
// new views and widgets, the application's queue of event texts and the end sequence.
// Every method runs on the GUI thread while the interpreter waits for it.
#include "gui/TovGui.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSessionManager>
#include <algorithm>

#include "gui/TovBitmap.h"
#include "gui/TovBitmapView.h"
#include "gui/TovInterface.h"
#include "gui/TovScripting.h"
#include "gui/TovView.h"
#include "gui/TovWindow.h"
#include "platform/Bridge.h"
#include "platform/Frame.h"

namespace
{
constexpr std::size_t MESSAGE_LIMIT = 32767;
} // namespace

TovGui::TovGui(TovInterface *application, bool owns) : app(application), ownsApplication(owns)
{
    // Installed on the application object, the filter sees the events of all objects on the GUI
    // thread. That is how eventFilter learns of each child added anywhere, of mouse moves and of
    // quit requests.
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
    // A window that is already gone reads as null here, and deleting null does nothing.
    for (QPointer<TovWindow> &window : windows)
        delete window.data();
}

// Prints before it throws. Callers such as FindView rely on it not returning: they use the pointer
// they tested without a further check.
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
    return QString::fromStdString(Localized(text));
}

std::string TovGui::Localized(const char *text) const
{
    // The text is passed through unchanged while localisation is off or no translate function is
    // set; a null result becomes an empty string.
    const char *shown = app->Localize() && app->translate ? app->translate(text) : text;
    return shown ? shown : "";
}

// The application's quit requests (the desktop asks the whole program to quit) only queue
// a text; the program decides.
bool TovGui::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded)
        Index(static_cast<QChildEvent *>(event)->child());
    if (watched == qApp && event->type() == QEvent::Quit) {
        quitRequested = true;
        // Returning true keeps the event from the application object, whose own handling would end
        // the event loop.
        return true;
    }
    // The flag is cleared along with the one restore, so later moves do not pop an override cursor
    // set by somebody else. The move itself still goes on to its widget.
    if (cursorObscured && event->type() == QEvent::MouseMove) {
        cursorObscured = false;
        QApplication::restoreOverrideCursor();
    }
    return QObject::eventFilter(watched, event);
}

void TovGui::Index(QObject *child)
{
    // The cast below is valid only for widgets; other child objects, such as timers, raise the
    // same event.
    if (!child->isWidgetType())
        return;
    auto *widget = static_cast<QWidget *>(child);
    const QString name = widget->objectName();
    if (name.isEmpty())
        return;
    std::vector<QPointer<QWidget>> &named = widgetsByName[name];
    // A widget moved to another parent raises the event again under the same name, and must not be
    // listed twice.
    if (std::find(named.begin(), named.end(), widget) == named.end())
        named.emplace_back(widget);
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

TovView *TovGui::WindowedDrawView(const char *id)
{
    auto *view = dynamic_cast<TovView *>(viewList.GetView(id));
    return view && view->Window() ? view : nullptr;
}

OffscreenTarget *TovGui::FindOffscreen(const char *id)
{
    // Bitmaps are searched first, so a bitmap's drawing view hides a canvas of the same name.
    if (TovBitmap *bitmap = FindBitmap(id))
        return bitmap;
    return FindCanvas(id);
}

TovBitmap *TovGui::FindBitmap(const char *id)
{
    for (const std::unique_ptr<TovBitmap> &bitmap : bitmapList)
        if (bitmap->Has(id))
            return bitmap.get();
    return nullptr;
}

TovBitmapView *TovGui::FindCanvas(const char *id)
{
    for (const QPointer<TovBitmapView> &canvas : canvasList) {
        if (!canvas || !canvas->Has(id))
            continue;
        if (!canvas->Window())
            ErrorGen(gui_text::UNABLE_TO_LOCK);
        return canvas.data();
    }
    return nullptr;
}

// --- The queue ------------------------------------------------------------------------

std::string TovGui::GetMessageString()
{
    // Reading empties the queue: each source is reset as it is appended, so a text is delivered
    // once. With a quit pending and a window "w" just activated that has no other texts, the
    // result is "_QuitRequested|w:_Activated|".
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
        // -1 stands for no change since the last read; only 1 and 0 produce a text.
        window->activation = -1;
    }
    // The limit applies to the joined text and cuts at its end, so the quit request and the
    // application's texts come before those of the windows.
    if (result.size() > MESSAGE_LIMIT)
        result.resize(MESSAGE_LIMIT);
    return result;
}

// The windows are deleted before the registry is emptied. The event loop is told to end only if
// this library owns the application; otherwise it is left running.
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

// Works from the bottom up: descendants go first, then the child's own registry entry and draw
// list, and last the widget, so the registry keeps no pointer to a deleted view.
void TovGui::RemoveChild(QWidget *child)
{
    // A menu bar goes whole, its open menus hidden first: its menus are no views, and a
    // menu deleted on its own would leave the bar a dangling entry.
    if (auto *bar = qobject_cast<QMenuBar *>(child)) {
        for (QMenu *menu : bar->findChildren<QMenu *>())
            menu->hide();
        bar->hide();
        bar->setParent(nullptr);
        delete bar;
        return;
    }
    // RemoveView deletes only what is inside `grand`, not `grand` itself, so the list being walked
    // stays unchanged. The RemoveView call after the loop deletes the grandchildren.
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
    child->setParent(nullptr);
    delete child;
}

void TovGui::RemoveView(QWidget *view)
{
    // findChildren returns a list of its own, which stays valid while the loop deletes the
    // children. Direct children are enough, as RemoveChild descends further.
    const QList<QWidget *> children = view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        RemoveChild(child);
}

int TovGui::LayoutFor(const TovWindow *window, int standard) const
{
    return window->layout == -1 ? standard : window->layout;
}

void TovGui::Place(QWidget *widget, const char *id, const QRectF &frame, QWidget *parent,
                   const TovWindow *window, int standard)
{
    // The name must be set before the parent: setParent sends the child-added event at once, and
    // Index skips a widget that has no name yet. A null id gives an empty name, which is not
    // indexed.
    widget->setObjectName(QString::fromUtf8(id ? id : ""));
    widget->setParent(parent);
    platform::setFrame(widget, frame);
    platform::setFollowMode(widget, static_cast<std::uint32_t>(LayoutFor(window, standard)));
    widget->setGeometry(platform::placement(widget));
    // Needed even in a visible window, since setParent leaves the widget hidden.
    widget->show();
}

QRectF frameOf(double x1, double y1, double x2, double y2)
{
    using platform::coordinate;
    // Corners in any order give the same frame: (30, 40) and (10, 20) first make a rectangle of
    // width and height -20, which normalized() turns into one at (10, 20) measuring 20 by 20.
    return QRectF(QPointF(coordinate(x1), coordinate(y1)), QPointF(coordinate(x2), coordinate(y2)))
        .normalized();
}
