// The view family: VIEW, BOXVIEW, VIEW REMOVE, VIEW GET and DRAW FLUSH. New views take the
// window's layout; VIEW and BOXVIEW register their drawing view under its id. Runs on the
// GUI thread.
#include <QGroupBox>

#include "gui/TovGui.h"
#include "gui/TovView.h"
#include "gui/TovWindow.h"
#include "gui/messages.h"
#include "gui/statements.h"
#include "platform/Frame.h"

namespace
{
// Views of the standard layout follow their parent's right and bottom edges.
constexpr int VIEW_STANDARD =
    static_cast<int>(platform::B_FOLLOW_RIGHT | platform::B_FOLLOW_BOTTOM);
} // namespace

void tov_gui::View(TovGui &gui, double x1, double y1, double x2, double y2, const char *id,
                   const char *parentId)
{
    TovWindow *window;
    TovView *parent = gui.FindView(parentId, &window);
    const auto mode = static_cast<std::uint32_t>(gui.LayoutFor(window, VIEW_STANDARD));
    auto *view = new TovView(frameOf(x1, y1, x2, y2), id ? id : "", mode);
    view->setParent(parent);
    view->show();
    gui.viewList.AddView(id, view, 1);
    view->update();
}

// A labelled group box (style 0 no border, 1 a plain line, anything else an etched groove)
// around a registered drawing view; both take the window's layout.
void tov_gui::BoxView(TovGui &gui, double x1, double y1, double x2, double y2, const char *id,
                      const char *label, int style, const char *parentId)
{
    TovWindow *window;
    TovView *parent = gui.FindView(parentId, &window);
    const QRectF frame = frameOf(x1, y1, x2, y2);
    auto *box = new platform::Box(gui.L(label), style);
    gui.Place(box, "bbox", frame, parent, window, VIEW_STANDARD);
    const double width = frame.right() - frame.left(), height = frame.bottom() - frame.top();
    const QRectF inner(QPointF(3, 12), QPointF(width - 3, height - 3));
    const auto mode = static_cast<std::uint32_t>(gui.LayoutFor(window, VIEW_STANDARD));
    auto *view = new TovView(inner, id ? id : "", mode);
    view->setParent(box);
    view->show();
    gui.viewList.AddView(id, view, 1);
}

// VIEW REMOVE: the view, everything in it and, for a box view, its box. A window's main
// view can not be removed ("Unable to lock window").
void tov_gui::ViewRemove(TovGui &gui, const char *id)
{
    TovView *view = gui.FindView(id);
    QWidget *parent = view->parentWidget();
    if (!parent || parent->isWindow())
        gui.ErrorGen(gui_text::UNABLE_TO_LOCK);
    gui.RemoveView(view);
    view->drawList.clear();
    auto *box = qobject_cast<QGroupBox *>(parent);
    gui.Unregister(view);
    view->setParent(nullptr);
    delete view;
    if (box) {
        box->setParent(nullptr);
        delete box;
    }
}

// VIEW GET: any view or widget by id; an unknown option ends the program with "Invalid
// option", "exists" never does.
int tov_gui::ViewGet(TovGui &gui, const char *id, const char *option)
{
    const int which = first_match(option, options::view_get);
    if (which < 0)
        gui.ErrorGen(gui_text::INVALID_OPTION);
    QWidget *view = gui.FindWidget(id, [](QWidget *) { return true; });
    if (which == options::vgEXISTS)
        return view ? 1 : 0;
    if (!view)
        gui.Error(id, gui_text::KIND_VIEW);
    const QRect g = view->geometry();
    switch (which) {
    case options::vgX:
        return g.x();
    case options::vgY:
        return g.y();
    case options::vgWIDTH:
        return g.width() - 1;
    case options::vgHEIGHT:
        return g.height() - 1;
    default:
        return view->hasFocus() ? 1 : 0;
    }
}

// DRAW FLUSH can fail only by its view.
QueueCondition tov_gui::DrawFlushCondition(const char *id)
{
    return {true, id};
}

// DRAW FLUSH: empties the view's draw list (kind "VIEW").
void tov_gui::DrawFlush(TovGui &gui, const char *id)
{
    auto *view = dynamic_cast<TovView *>(gui.viewList.GetView(id));
    if (!view)
        gui.Error(id, gui_text::KIND_VIEW);
    if (!view->Window())
        gui.ErrorGen(gui_text::UNABLE_TO_LOCK);
    view->DrawClear(gui.drawAlpha);
}
