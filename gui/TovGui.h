// TovGui: the Qt half of the application object, owned by the GUI thread. It holds the
// registry of named views, the open windows, the application's pending texts and the
// drawing defaults, and carries out every GUI statement. Errors print their two lines and
// throw platform::Abort, which the bridge turns into the end of the program.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <string>
#include <vector>

#include "gui/messages.h"
#include "gui/TovList.h"
#include "gui/TovWindow.h"
#include "platform/View.h"

class TovInterface;
class TovView;
class QWidget;
struct DrawRecord;

// A drawing target that is not a registered view (a view inside an off-screen bitmap, a
// canvas): it paints each record at once and keeps none.
class OffscreenTarget {
  public:
    virtual ~OffscreenTarget() = default;
    // True if `id` names this target.
    virtual bool Has(const char *id) const = 0;
    virtual void Paint(const DrawRecord &record) = 0;
};

class TovGui : public QObject {
  public:
    TovGui(TovInterface *app, bool ownsApplication);
    ~TovGui() override;

    TovInterface *const app;
    const bool ownsApplication;
    TovList viewList;
    std::vector<QPointer<TovWindow>> windows;
    bool quitRequested = false;
    std::string messageBuffer;

    // Off-screen drawing targets, asked in order after the registered views.
    std::vector<OffscreenTarget *> offscreenTargets;

    // Drawing defaults shared by all targets.
    bool drawStroke = false;
    int drawAlpha = 255;
    platform::Pattern drawPattern = platform::B_SOLID_HIGH;

    // Error reports; they end the program.
    [[noreturn]] void Error(const char *id, const char *kind);
    [[noreturn]] void ErrorGen(const char *text);
    // The label text after localisation.
    QString L(const char *text) const;

    // Target searches. FindView: a registered TovView in a TovWindow (kind "VIEW").
    TovView *FindView(const char *id, TovWindow **window = nullptr);
    // A drawing target (kind "VIEW, BITMAP or CANVAS", or the given kind).
    TovView *FindDrawTarget(const char *id, const char *kind = gui_text::KIND_DRAW_TARGET);
    // The registered TovView named `id`, or null (then look at the off-screen targets).
    TovView *RegisteredDrawView(const char *id);
    OffscreenTarget *FindOffscreen(const char *id);
    // The first widget named `id` inside a registered view (in registry order) that `fits`.
    template <typename Fits> QWidget *FindWidget(const char *id, Fits fits);

    // Application and queue: the quit request, the application buffer, then window by
    // window its buffers and activation; cut to 32767 characters.
    std::string GetMessageString();
    void ExitRequested();

    // Windows. Every method that names an id finds its window through the registered view
    // (kind "VIEW", else "Unable to lock window"); unknown option words end the program with
    // "Unknown option" (WINDOW SET) or "Invalid option" (VIEW GET); WINDOW GET answers -1.
    void OpenWindow(const QRectF &frame, const char *id, const char *title);
    int CloseWindow(const char *id);
    void WindowSet(const char *option, const char *value, const char *id);
    void WindowSet(const char *option, const char *id);
    void WindowSet(const char *option, double x, double y, const char *id);
    int WindowGet(const char *id, const char *option);
    int ViewGet(const char *id, const char *option);
    void SetLayout(const char *layout, const char *id);
    void WindowClear(const char *id);
    void RemoveView(QWidget *view);
    int DeskbarParam(const char *option);
    int DesktopParam(bool width);
    double MenuHeight();
    double TabHeight();
    double ScrollbarWidth() { return 14; }

    // Views.
    void View(const QRectF &frame, const char *id, const char *parent);
    void BoxView(const QRectF &frame, const char *id, const char *label, int style,
                 const char *parent);
    void DrawClear(const char *id, bool silent);

    // Drawing: each shape appends one record to the target's draw list and invalidates the
    // area it paints. A missing target ends the program ("VIEW, BITMAP or CANVAS").
    // Hands a record to its target: appended to a registered view's draw list (the area its
    // `area` gives for that view is invalidated) or painted on an off-screen target.
    void Draw(const char *id, DrawRecord record, const std::function<QRectF(TovView *)> &area);
    void DrawText(double x, double y, const char *text, const char *view);
    void DrawRect(double x1, double y1, double x2, double y2, const char *view);
    void DrawDot(double x, double y, const char *view);
    void DrawLine(double x1, double y1, double x2, double y2, const char *view);
    void DrawEllipse(double x, double y, double rx, double ry, const char *view);
    void DrawCurve(const double points[8], const char *view);
    void DrawSetRGB(const char *option, int r, int g, int b, const char *view);
    void DrawSet(const char *option, const char *colour, const char *view);
    void DrawSet1(const char *font, const char *view);
    void DrawSet2(int stroke, const char *pattern);
    void DrawSet3(const char *option, int n);
    double DrawGet(const char *option, const char *text, const char *view);
    std::string DrawGetString(const char *option);

    // Mouse and keyboard.
    std::string GetMouseIn();
    std::string GetMouseMessages(const char *view);
    int IsMouseIn(const char *view);
    void MouseSet(const char *option);
    std::string KeyboardMessages(const char *view);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The resizing mode of a view or widget created now in `window`: the window's layout,
    // or the creator's own `standard` mode while the layout is "standard".
    int LayoutFor(TovWindow *window, int standard) const;

    // Puts a new widget named `id` into `parent` with its frame (in the parent's
    // coordinates) and the window's layout, or `standard` while the layout is "standard".
    void Place(QWidget *widget, const char *id, const QRectF &frame, TovView *parent,
               TovWindow *window, int standard);

  private:
    void RemoveChild(QWidget *child);
    void Unregister(QWidget *view);
    void SetColour(const char *option, QColor colour, const char *view);
    bool obscured = false;
};

template <typename Fits> QWidget *TovGui::FindWidget(const char *id, Fits fits)
{
    const QString name = QString::fromUtf8(id ? id : "");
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

// Option words are compared ignoring case and found anywhere in the option text.
bool contains(const char *text, const char *word);
