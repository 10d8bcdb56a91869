// The statements of text labels, text controls, sliders, colour controls, status bars,
// scroll bars and drop zones. Runs on the GUI thread; a new widget goes into a registered
// view (kind "VIEW", else "Unable to lock window") and takes the window's layout, or follows
// the right and bottom edges of its parent under the standard layout (the status bar keeps
// following left and top). Option words are checked before any widget is searched.
#include <QFontMetricsF>
#include <climits>
#include <cmath>

#include "gui/TovGui.h"
#include "gui/TovView.h"
#include "gui/messages.h"
#include "gui/statements.h"
#include "platform/Frame.h"
#include "widgets/TovFields.h"

namespace
{
constexpr int FIELD_STANDARD =
    static_cast<int>(platform::B_FOLLOW_RIGHT | platform::B_FOLLOW_BOTTOM);

QString utf8(const char *text)
{
    return QString::fromUtf8(text ? text : "");
}

QColor opaque(int r, int g, int b)
{
    return QColor(r & 0xff, g & 0xff, b & 0xff);
}

// A scroll bar number as the bar keeps it: a whole number, NaN as 0, within what a bar can
// hold.
int barNumber(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double LIMIT = 1.0e9;
    return static_cast<int>(std::clamp(value, -LIMIT, LIMIT));
}

QLineEdit *fieldOf(TovGui &gui, const char *id)
{
    return gui.FindWidgetOf<TovTextControl>(id, gui_text::KIND_TEXTCONTROL)->Field();
}

TovSlider *sliderOf(TovGui &gui, const char *id)
{
    return gui.FindWidgetOf<TovSlider>(id, gui_text::KIND_SLIDER);
}

// The bar of a scroll view of that orientation; none: "SCROLLBAR is not valid!".
QScrollBar *barOf(TovGui &gui, const char *id, int orientation)
{
    auto *view = gui.FindWidgetOf<TovScrollFrame>(id, gui_text::KIND_SCROLLBAR);
    QScrollBar *bar = view->Bar(orientation == options::sbVERTICAL ? Qt::Vertical : Qt::Horizontal);
    if (!bar)
        gui.ErrorGen(gui_text::SCROLLBAR_NOT_VALID);
    return bar;
}

// The controls of a view that a scroll view now holds keep their place in the order of
// Tab, after the control that came before the view, instead of going to the end.
void keepTabOrder(QWidget *before, QWidget *scroll, QWidget *window)
{
    QList<QWidget *> inside;
    for (QWidget *w = scroll->nextInFocusChain(); w && w != scroll; w = w->nextInFocusChain())
        if (scroll->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            inside << w;
    QWidget *anchor = before;
    while (anchor && anchor != window && !(anchor->focusPolicy() & Qt::TabFocus))
        anchor = anchor->previousInFocusChain();
    if (!anchor || anchor == window)
        return;
    for (QWidget *w : inside) {
        QWidget::setTabOrder(anchor, w);
        anchor = w;
    }
}

void createSlider(TovGui &gui, double x1, double y1, double x2, double y2, const char *id,
                  const char *label, int minimum, int maximum, const char *option,
                  const char *viewId)
{
    TovWindow *window;
    TovView *parent = gui.FindView(viewId, &window);
    auto *slider = new TovSlider(gui.L(label), minimum, maximum);
    const unsigned words = all_matches(option, options::slider_options);
    if (words & options::soVERTICAL)
        slider->SetVertical();
    if (words & options::soTRIANGLE)
        slider->Bar()->triangleThumb = true;
    gui.Place(slider, id, frameOf(x1, y1, x2, y2), parent, window, FIELD_STANDARD);
}
} // namespace

// TEXT x,y: a label of its preferred size whose left-top corner is (x, y - 3).
void tov_gui::CreateText(TovGui &gui, double x, double y, const char *id, const char *text,
                         const char *viewId)
{
    TovWindow *window;
    TovView *parent = gui.FindView(viewId, &window);
    auto *label = new TovStringView(gui.L(text));
    const QSize hint = label->sizeHint().expandedTo(QSize(0, 0));
    const QRectF frame(QPointF(platform::coordinate(x), platform::coordinate(y) - 3),
                       QSizeF(hint.width() - 1, hint.height() - 1));
    gui.Place(label, id, frame, parent, window, FIELD_STANDARD);
}

// TEXT x1,y1 TO x2,y2: a label in the given frame.
void tov_gui::Text2(TovGui &gui, double x1, double y1, double x2, double y2, const char *id,
                    const char *text, const char *viewId)
{
    TovWindow *window;
    TovView *parent = gui.FindView(viewId, &window);
    gui.Place(new TovStringView(gui.L(text)), id, frameOf(x1, y1, x2, y2), parent, window,
              FIELD_STANDARD);
}

// TEXT SET: "align-left", "align-center" or "align-right" (else "Unknown option") of a
// label (kind "TEXT").
void tov_gui::TextAlign(TovGui &gui, const char *id, const char *alignment)
{
    const int which = first_match(alignment, options::text_alignments);
    if (which < 0)
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    const Qt::Alignment horizontal = which == options::taLEFT     ? Qt::AlignLeft
                                     : which == options::taCENTER ? Qt::AlignHCenter
                                                                  : Qt::AlignRight;
    gui.FindWidgetOf<TovStringView>(id, gui_text::KIND_TEXT)
        ->setAlignment(horizontal | Qt::AlignVCenter);
}

// TEXTCONTROL: the localised label, then the entry field from the label's width plus 5 on,
// holding the localised text.
void tov_gui::CreateTextControl(TovGui &gui, double x1, double y1, double x2, double y2,
                                const char *id, const char *label, const char *text,
                                const char *viewId)
{
    TovWindow *window;
    TovView *parent = gui.FindView(viewId, &window);
    const QString shown = gui.L(label);
    const int divider =
        static_cast<int>(std::ceil(QFontMetricsF(platform::plainFont()).horizontalAdvance(shown))) +
        5;
    auto *control = new TovTextControl(shown, gui.L(text), divider);
    gui.Place(control, id, frameOf(x1, y1, x2, y2), parent, window, FIELD_STANDARD);
}

// TEXTCONTROL SET id$, text$: the localised text; queues nothing.
void tov_gui::TextControlSet(TovGui &gui, const char *id, const char *text)
{
    fieldOf(gui, id)->setText(gui.L(text));
}

// TEXTCONTROL SET id$, hidden: above 0 the typed characters show as dots (GET$ still
// returns them), else as typed.
void tov_gui::TextControlHide(TovGui &gui, const char *id, int hidden)
{
    fieldOf(gui, id)->setEchoMode(hidden > 0 ? QLineEdit::Password : QLineEdit::Normal);
}

void tov_gui::TextControlClear(TovGui &gui, const char *id)
{
    fieldOf(gui, id)->clear();
}

std::string tov_gui::TextControlGet(TovGui &gui, const char *id)
{
    return fieldOf(gui, id)->text().toStdString();
}

// SLIDER: a horizontal slider from min to max with a block thumb.
void tov_gui::Slider(TovGui &gui, double x1, double y1, double x2, double y2, const char *id,
                     const char *label, int minimum, int maximum, const char *viewId)
{
    createSlider(gui, x1, y1, x2, y2, id, label, minimum, maximum, "", viewId);
}

// SLIDER with option$: "vertical" (10 pixels thick) and "triangle" (the thumb) as found.
void tov_gui::SliderWithOptions(TovGui &gui, double x1, double y1, double x2, double y2,
                                const char *id, const char *label, int minimum, int maximum,
                                const char *option, const char *viewId)
{
    createSlider(gui, x1, y1, x2, y2, id, label, minimum, maximum, option, viewId);
}

// SLIDER LABEL: the localised texts at the minimum and the maximum end (kind "SLIDER").
void tov_gui::SliderLabel(TovGui &gui, const char *id, const char *minimum, const char *maximum)
{
    sliderOf(gui, id)->SetLimitLabels(gui.L(minimum), gui.L(maximum));
}

// SLIDER SET id$, hashMarks$, count: the last of "none", "left", "right", "top", "bottom"
// found places the marks; none of them puts marks on both sides.
void tov_gui::SliderHashMarks(TovGui &gui, const char *id, const char *marks, int count)
{
    using Marks = TovSliderBar::HashMarks;
    static constexpr Marks placements[] = {Marks::none, Marks::leftTop, Marks::rightBottom,
                                           Marks::both};
    const int which = last_match(marks, options::slider_hash_marks, options::hmBOTH);
    sliderOf(gui, id)->SetHashMarks(placements[which], count);
}

// SLIDER COLOR: an option$ that begins with "fillcolor" sets the bar's colour; any other
// switches the fill (from the minimum to the thumb) on in the colour.
void tov_gui::SliderColour(TovGui &gui, const char *id, const char *option, int r, int g, int b)
{
    TovSliderBar *bar = sliderOf(gui, id)->Bar();
    const char *word = "fillcolor";
    const bool barColour =
        option && QString::fromUtf8(option).startsWith(QLatin1String(word), Qt::CaseInsensitive);
    (barColour ? bar->barColour : bar->fillColour) = opaque(r, g, b);
    bar->update();
}

// SLIDER SET id$, value: within the slider's range; queues nothing.
void tov_gui::SliderSet(TovGui &gui, const char *id, int value)
{
    sliderOf(gui, id)->Bar()->setValue(value);
}

int tov_gui::SliderGet(TovGui &gui, const char *id)
{
    return sliderOf(gui, id)->Bar()->value();
}

// COLORCONTROL: ramps, swatch and fields of their preferred size at (x, y), black at first.
void tov_gui::ColorControl(TovGui &gui, double x, double y, const char *id, const char *viewId)
{
    TovWindow *window;
    TovView *parent = gui.FindView(viewId, &window);
    auto *control = new TovColorControl;
    const QSize hint = control->sizeHint();
    const QRectF frame(QPointF(platform::coordinate(x), platform::coordinate(y)),
                       QSizeF(hint.width() - 1, hint.height() - 1));
    gui.Place(control, id, frame, parent, window, FIELD_STANDARD);
}

// COLORCONTROL SET: the low 8 bits of each component (kind "COLORCONTROL"); queues nothing.
void tov_gui::ColorControlSet(TovGui &gui, const char *id, int r, int g, int b)
{
    gui.FindWidgetOf<TovColorControl>(id, gui_text::KIND_COLORCONTROL)->SetColour(opaque(r, g, b));
}

// COLORCONTROL GET: the last of "Red", "Green", "Blue" found (none: "Unknown option").
int tov_gui::ColorControlGet(TovGui &gui, const char *id, const char *component)
{
    const int which = last_match(component, options::colour_components);
    if (which < 0)
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    const QColor colour =
        gui.FindWidgetOf<TovColorControl>(id, gui_text::KIND_COLORCONTROL)->Colour();
    return which == options::ccRED     ? colour.red()
           : which == options::ccGREEN ? colour.green()
                                       : colour.blue();
}

// STATUSBAR: labels as given (not localised) over a bar as high as the frame less 13; it
// follows its parent's left and top edges whatever the layout.
void tov_gui::StatusBar(TovGui &gui, double x1, double y1, double x2, double y2, const char *id,
                        const char *label, const char *trailingLabel, const char *viewId)
{
    TovWindow *window;
    TovView *parent = gui.FindView(viewId, &window);
    const QRectF frame = frameOf(x1, y1, x2, y2);
    const int barHeight = static_cast<int>(frame.height() - 13);
    auto *bar = new TovStatusBar(utf8(label), utf8(trailingLabel), barHeight);
    gui.Place(bar, id, frame, parent, window, FIELD_STANDARD);
    platform::setFollowMode(bar, platform::B_FOLLOW_LEFT | platform::B_FOLLOW_TOP);
}

// STATUSBAR SET: the labels and the value of the first status bar named `id` (kind
// "STATUSBAR"); a registered view outside a window is "Unable to lock window".
void tov_gui::StatusBarSet(TovGui &gui, const char *id, const char *label,
                           const char *trailingLabel, double value)
{
    const QString name = utf8(id);
    for (int i = 0; i < gui.viewList.CountItems(); i++) {
        auto *view = dynamic_cast<TovView *>(gui.viewList.ItemAt(i));
        if (!view)
            continue;
        if (!view->Window())
            gui.ErrorGen(gui_text::UNABLE_TO_LOCK);
        for (QWidget *found : view->findChildren<QWidget *>(name))
            if (auto *bar = dynamic_cast<TovStatusBar *>(found)) {
                bar->Update(utf8(label), utf8(trailingLabel), value);
                return;
            }
    }
    gui.Error(id, gui_text::KIND_STATUSBAR);
}

// SCROLLBAR id$, format, view$: puts a scroll view named id$ around view$, which must be a
// direct child of a registered view (else kind "VIEW" with view$). Format 1 gives a vertical
// bar, 2 and above a horizontal one, 3 both, a negative one none; 0 is "Unknown option".
void tov_gui::Scrollbar(TovGui &gui, const char *id, int format, const char *viewId)
{
    if (format == 0)
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    const bool vertical = format == 1 || format == 3, horizontal = format >= 2;
    const QString name = utf8(viewId);
    for (int i = 0; i < gui.viewList.CountItems(); i++) {
        auto *entry = dynamic_cast<TovView *>(gui.viewList.ItemAt(i));
        TovWindow *window = entry ? entry->Window() : nullptr;
        if (!window)
            continue;
        QWidget *target = entry->findChild<QWidget *>(name);
        if (!target || target->parentWidget() != entry)
            continue;
        const QRectF targetFrame = platform::frame(target);
        const QColor background = dynamic_cast<platform::View *>(target)
                                      ? dynamic_cast<platform::View *>(target)->viewColor()
                                      : target->palette().color(target->backgroundRole());
        QWidget *before = target->previousInFocusChain();
        auto *scroll = new TovScrollFrame(target, vertical, horizontal);
        QPalette palette = scroll->palette();
        palette.setColor(QPalette::Window, background);
        scroll->setPalette(palette);
        scroll->setAutoFillBackground(true);
        gui.Place(scroll, id, TovScrollFrame::FrameAround(targetFrame, vertical, horizontal), entry,
                  window, FIELD_STANDARD);
        keepTabOrder(before, scroll, window);
        return;
    }
    gui.Error(viewId, gui_text::KIND_VIEW);
}

// SCROLLBAR SET id$, "Vertical Position" / "Horizontal Position", position.
void tov_gui::ScrollbarSet(TovGui &gui, const char *id, const char *option, double position)
{
    const int orientation = last_match(option, options::scrollbar_positions);
    if (orientation < 0)
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    barOf(gui, id, orientation)->setValue(barNumber(position));
}

// SCROLLBAR SET id$, "Vertical" / "Horizontal" with "Range" (from a to b) or "Steps" (small
// step a, large step b).
void tov_gui::ScrollbarSetPair(TovGui &gui, const char *id, const char *option, double a, double b)
{
    const int orientation = last_match(option, options::scrollbar_orientations);
    const int kind = last_match(option, options::scrollbar_kinds);
    if (orientation < 0 || kind < 0)
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    QScrollBar *bar = barOf(gui, id, orientation);
    if (kind == options::sbRANGE) {
        bar->setRange(barNumber(a), barNumber(b));
    } else {
        bar->setSingleStep(barNumber(a));
        bar->setPageStep(barNumber(b));
    }
}

// SCROLLBAR GET id$, "Vertical" / "Horizontal": the bar's position.
double tov_gui::ScrollbarGet(TovGui &gui, const char *id, const char *option)
{
    const int orientation = last_match(option, options::scrollbar_orientations);
    if (orientation < 0)
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    return barOf(gui, id, orientation)->value();
}

// VIEW DROPZONE: files dropped on the registered view are reported (kind "VIEW").
void tov_gui::DropZone(TovGui &gui, const char *viewId)
{
    gui.FindView(viewId)->SetDropZone(true);
}
