// TovGui: the shared context of the GUI library, owned by the GUI thread: the registry of
// named views, the open windows, the off-screen bitmaps and the canvases, the application's
// pending texts, the drawing defaults, the target searches, the placing of new views and
// widgets by the window's layout, label localisation and the error reports. The statements
// themselves live in their families' files (gui/windows.cpp, views.cpp, drawing.cpp,
// input.cpp and widgets/), as tov_gui::<name> functions declared from the tables
// (gui/statements.h). Errors print their two lines and throw platform::Abort, which the
// bridge turns into the end of the program.
#pragma once

#include <QHash>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <memory>
#include <string>
#include <vector>

#include "gui/messages.h"
#include "gui/options.h"
#include "gui/TovList.h"
#include "gui/TovWindow.h"
#include "platform/View.h"

class TovInterface;
class TovView;
class TovBitmap;
class TovBitmapView;
class QWidget;
struct DrawRecord;

// A drawing target that is not a registered view (the drawing view of an off-screen
// bitmap, a canvas): it paints each record at once and keeps none.
class OffscreenTarget
{
  public:
    virtual ~OffscreenTarget() = default;
    // True if `id` names this target.
    virtual bool Has(const char *id) const = 0;
    virtual void Paint(const DrawRecord &record) = 0;
    // The font text is drawn and measured with.
    virtual QFont Font() const = 0;
};

class TovGui : public QObject
{
  public:
    TovGui(TovInterface *app, bool ownsApplication);
    ~TovGui() override;

    TovInterface *const app;
    const bool ownsApplication;
    TovList viewList;
    std::vector<QPointer<TovWindow>> windows;
    // Texts of the application itself (scripting, documents, the quit request).
    bool quitRequested = false;
    std::string messageBuffer;

    // The off-screen bitmaps (BITMAP, BITMAP GET, SCREENSHOT), searched in the order they
    // were made; BITMAP REMOVE takes one out.
    std::vector<std::unique_ptr<TovBitmap>> bitmapList;
    // The canvases in the order they were made. Their views own them: a canvas deleted with
    // its window or view drops out of the list.
    std::vector<QPointer<TovBitmapView>> canvasList;

    // Drawing defaults shared by all targets (DRAW SET fill, pattern and alpha).
    bool drawStroke = false;
    int drawAlpha = 255;
    platform::Pattern drawPattern = platform::B_SOLID_HIGH;
    // MOUSE SET "Obscure": the cursor is hidden until the mouse moves.
    bool cursorObscured = false;

    // Error reports; they end the program.
    [[noreturn]] void Error(const char *id, const char *kind);
    [[noreturn]] void ErrorGen(const char *text);
    // The label text after localisation.
    QString L(const char *text) const;
    // The same as bytes: an item text that is not translated keeps exactly what the
    // program gave (searches compare bytes).
    std::string Localized(const char *text) const;

    // Target searches. FindView: a registered TovView in a TovWindow (kind "VIEW", else
    // "Unable to lock window"); the window is returned through `window`.
    TovView *FindView(const char *id, TovWindow **window = nullptr);
    // The registered TovView named `id`, or null (then look at the off-screen targets);
    // "Unable to lock window" when it is in no window.
    TovView *RegisteredDrawView(const char *id);
    // The off-screen drawing target `id`: a bitmap's drawing view, else a canvas.
    OffscreenTarget *FindOffscreen(const char *id);
    // The first bitmap whose drawing view is named `id`, or null.
    TovBitmap *FindBitmap(const char *id);
    // The first canvas named `id`, or null; "Unable to lock window" when it is in no window.
    TovBitmapView *FindCanvas(const char *id);
    // The registered TovView named `id` if it is in a window, else null; never an error.
    TovView *WindowedDrawView(const char *id);
    // The first widget named `id` inside a registered view (in registry order) that `fits`.
    template <typename Fits> QWidget *FindWidget(const char *id, Fits fits);
    // Widgets by the name they had when they were put into their parent (every creating
    // statement names its widget first): FindWidget looks there before it walks the views,
    // so that finding one of a thousand widgets costs no walk over all of them.
    QHash<QString, std::vector<QPointer<QWidget>>> widgetsByName;
    // The first widget named `id` of class `Widget`, else the error with `kind`.
    template <typename Widget> Widget *FindWidgetOf(const char *id, const char *kind);

    // The resizing mode of a view or widget created now in `window`: the window's layout,
    // or the creator's own `standard` mode while the layout is "standard".
    int LayoutFor(const TovWindow *window, int standard) const;
    // Puts a new widget named `id` into `parent` with its frame (in the parent's
    // coordinates) and the window's layout, or `standard` while the layout is "standard".
    void Place(QWidget *widget, const char *id, const QRectF &frame, QWidget *parent,
               const TovWindow *window, int standard);

    // Removes `view`'s children: registered views leave the registry, draw lists empty.
    void RemoveView(QWidget *view);
    // Removes the registry entry of `view` itself (not another view of the same id).
    void Unregister(QWidget *view);

    // Application and queue: the quit request, the application buffer, then window by
    // window its buffers and activation; cut to 32767 characters.
    std::string GetMessageString();
    // The end sequence: every window goes, then the event loop.
    void ExitRequested();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void RemoveChild(QWidget *child);
    void Index(QObject *child);
    template <typename Fits> QWidget *FindIndexed(const QString &name, Fits fits);
};

// The indexed widgets of that name, in registry order and, inside one registered view, in
// the order they were put there; dead and renamed ones leave the index.
template <typename Fits> QWidget *TovGui::FindIndexed(const QString &name, Fits fits)
{
    auto found = widgetsByName.find(name);
    if (found == widgetsByName.end())
        return nullptr;
    std::vector<QPointer<QWidget>> &candidates = *found;
    std::erase_if(candidates,
                  [&](const QPointer<QWidget> &w) { return !w || w->objectName() != name; });
    if (candidates.empty()) {
        widgetsByName.erase(found);
        return nullptr;
    }
    for (int i = 0; i < viewList.CountItems(); i++) {
        QWidget *view = viewList.ItemAt(i);
        if (!view || !dynamic_cast<TovWindow *>(view->window()))
            continue;
        if (view->objectName() == name && fits(view))
            return view;
        for (const QPointer<QWidget> &candidate : candidates)
            if (candidate != view && view->isAncestorOf(candidate) && fits(candidate.data()))
                return candidate;
    }
    return nullptr;
}

template <typename Fits> QWidget *TovGui::FindWidget(const char *id, Fits fits)
{
    const QString name = QString::fromUtf8(id ? id : "");
    if (QWidget *indexed = FindIndexed(name, fits))
        return indexed;
    // A widget named after it was put in its parent is not indexed.
    for (int i = 0; i < viewList.CountItems(); i++) {
        QWidget *view = viewList.ItemAt(i);
        if (!view || !dynamic_cast<TovWindow *>(view->window()))
            continue;
        if (view->objectName() == name && fits(view))
            return view;
        for (QWidget *found : view->findChildren<QWidget *>(name))
            if (fits(found))
                return found;
    }
    return nullptr;
}

template <typename Widget> Widget *TovGui::FindWidgetOf(const char *id, const char *kind)
{
    QWidget *found =
        FindWidget(id, [](QWidget *w) { return dynamic_cast<Widget *>(w) != nullptr; });
    if (!found)
        Error(id, kind);
    return dynamic_cast<Widget *>(found);
}

// A frame given by two corners, right to left or bottom to top being the same frame, with
// the corners in single precision.
QRectF frameOf(double x1, double y1, double x2, double y2);
