// Text labels, text controls, sliders, colour controls, status bars and scroll views over
// Qt widgets, drawn with the desktop's palette and the style's own parts where it has them.
#include "widgets/TovFields.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProxyStyle>
#include <QStyleOptionProgressBar>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/Frame.h"

namespace
{
// The window reads a colour control's colour from this property.
constexpr const char *COLOUR = "tovColor";

// The label ignores the mouse, so Qt delivers a click on it to the parent control beneath, which
// can then record it as its own.
QLabel *plainLabel(const QString &text, QWidget *parent, Qt::Alignment alignment)
{
    auto *label = new QLabel(parent);
    // By default QLabel guesses whether a text is markup and would render "<b>x</b>" in bold;
    // plain text shows every character.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(alignment);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A click on a slider's groove moves the thumb there and starts a drag, as on the
// platform the programs were written for (Qt's styles step by a page instead).
class JumpingSliderStyle : public QProxyStyle
{
  public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returned) const override
    {
        // The hint's answer is a mask of the buttons that jump to the clicked place. Every other
        // hint goes to the base style, so the slider otherwise behaves as that style has it.
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton | Qt::MiddleButton;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// 32 cells of 6 pixels give ramps 192 pixels wide. Painting, picking and the size hint all use
// these constants, so the three stay in step when a number here changes.
constexpr int RAMP_CELLS = 32, CELL_WIDTH = 6, RAMP_WIDTH = RAMP_CELLS * CELL_WIDTH;
constexpr int GAP = 4;
} // namespace

// --- TEXT ------------------------------------------------------------------------------

TovStringView::TovStringView(const QString &text)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(false);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// --- TEXTCONTROL -----------------------------------------------------------------------

TovTextControl::TovTextControl(const QString &labelText, const QString &text, int dividerAt)
    : label(plainLabel(labelText, this, Qt::AlignLeft | Qt::AlignVCenter)),
      field(new QLineEdit(this)), divider(std::max(dividerAt, 0))
{
    // QLineEdit's default limit is 32767 characters, and setText cuts a longer text, so the limit
    // has to be raised before the text is set.
    field->setMaxLength(INT_MAX);
    field->setText(text);
    // setText leaves the cursor at the end, which scrolls a long text out of view; position 0
    // shows its beginning.
    field->setCursorPosition(0);
    setFocusProxy(field);
    // Enter always sends the text; leaving the field sends it only after the user changed
    // it since the last text sent.
    connect(field, &QLineEdit::textEdited, this, [this] { edited = true; });
    // On Enter, QLineEdit emits returnPressed first and editingFinished after it. Clearing the
    // flag here keeps the handler below from sending the same text a second time.
    connect(field, &QLineEdit::returnPressed, this, [this] {
        edited = false;
        invoke(this, "TVtc");
    });
    // Emitted on Enter and when the focus is lost. A text set with setText does not emit
    // textEdited, so it leaves the flag alone and is not sent from here.
    connect(field, &QLineEdit::editingFinished, this, [this] {
        if (!edited)
            return;
        edited = false;
        invoke(this, "TVtc");
    });
    // The filter is a child of this control and is deleted with it, so no pointer is kept. The
    // label needs no filter because it lets mouse events through.
    new PartMouse(this, mouse, {field});
}

void TovTextControl::SetLabel(const QString &text)
{
    label->setText(text);
}

void TovTextControl::resizeEvent(QResizeEvent *event)
{
    // The stored divider stays as given and is only limited for this layout. With a divider of 120
    // and a width of 100 the label takes all 100 pixels and the field none; widening to 300 gives
    // the field 180.
    const int split = std::min(divider, width());
    label->setGeometry(0, 0, split, height());
    field->setGeometry(split, 0, width() - split, height());
    Tracked::resizeEvent(event);
}

// --- SLIDER ----------------------------------------------------------------------------

TovSliderBar::TovSliderBar() : QSlider(Qt::Horizontal)
{
    // Given a name, QProxyStyle creates a base style of its own; given the application's style
    // object it would take ownership of it. setStyle takes no ownership, so the parent set on the
    // next line is what deletes this style with the bar.
    auto *jumping = new JumpingSliderStyle(QApplication::style()->name());
    jumping->setParent(this);
    setStyle(jumping);
    setFocusPolicy(Qt::StrongFocus);
}

// The centre of the thumb travels the groove less one thumb length, so marks and fill line up with
// the thumb. With a groove from 0 of width 200, a thumb 20 wide and a range of 0 to 100, value 25
// lies at 0 + 10 + 0.25 * 180 = 55. Vertically the minimum is at the bottom, hence the
// subtraction.
double TovSliderBar::pixelOf(double at, const QRect &groove, const QRect &handle) const
{
    // A range of a single value would divide by zero; it counts as the start of the bar.
    const double span = maximum() > minimum() ? (at - minimum()) / (maximum() - minimum()) : 0;
    if (orientation() == Qt::Horizontal) {
        const double length = groove.width() - handle.width();
        return groove.left() + handle.width() / 2.0 + span * length;
    }
    const double length = groove.height() - handle.height();
    return groove.bottom() - handle.height() / 2.0 - span * length;
}

// The marks stand beside the thumb's rectangle, up to 5 pixels long and shortened at the widget's
// edge. Expects antialiasing to be off, as paintEvent arranges, so that they come out as sharp
// lines.
void TovSliderBar::drawHashMarks(QPainter &painter, const QRect &groove, const QRect &handle) const
{
    if (hashMarks == HashMarks::none || hashMarkCount <= 0)
        return;
    const bool horizontal = orientation() == Qt::Horizontal;
    const int length = horizontal ? groove.width() : groove.height();
    // More marks than pixels would only paint the same pixels again.
    const int count = std::min(hashMarkCount, std::max(length, 1));
    painter.setPen(palette().color(QPalette::WindowText));
    const bool before = hashMarks == HashMarks::leftTop || hashMarks == HashMarks::both;
    const bool after = hashMarks == HashMarks::rightBottom || hashMarks == HashMarks::both;
    for (int k = 0; k < count; k++) {
        // The first mark is at the minimum and the last at the maximum: 5 marks over 0 to 100 fall
        // at 0, 25, 50, 75 and 100. A single mark goes to the minimum, since count - 1 would be a
        // zero divisor.
        const double at =
            count == 1 ? minimum() : minimum() + double(k) * (maximum() - minimum()) / (count - 1);
        // Rounding to a whole pixel and adding a half puts the line on the middle of a pixel
        // column or row.
        const double p = std::round(pixelOf(at, groove, handle)) + 0.5;
        if (horizontal) {
            if (before)
                painter.drawLine(QPointF(p, std::max(0, handle.top() - 5)),
                                 QPointF(p, handle.top() - 1));
            if (after)
                painter.drawLine(QPointF(p, handle.bottom() + 1),
                                 QPointF(p, std::min(height() - 1, handle.bottom() + 5)));
        } else {
            if (before)
                painter.drawLine(QPointF(std::max(0, handle.left() - 5), p),
                                 QPointF(handle.left() - 1, p));
            if (after)
                painter.drawLine(QPointF(handle.right() + 1, p),
                                 QPointF(std::min(width() - 1, handle.right() + 5), p));
        }
    }
}

// The tip is at the centre of the thumb's rectangle, on the bar; the base lies along its bottom
// edge, or along its right edge when the bar is vertical. The outline colour is the only sign of
// focus here.
void TovSliderBar::drawTriangle(QPainter &painter, const QRect &handle) const
{
    QPainterPath triangle;
    if (orientation() == Qt::Horizontal) {
        triangle.moveTo(handle.center().x() + 0.5, handle.center().y());
        triangle.lineTo(handle.left() + 0.5, handle.bottom() + 0.5);
        triangle.lineTo(handle.right() + 0.5, handle.bottom() + 0.5);
    } else {
        triangle.moveTo(handle.center().x(), handle.center().y() + 0.5);
        triangle.lineTo(handle.right() + 0.5, handle.top() + 0.5);
        triangle.lineTo(handle.right() + 0.5, handle.bottom() + 0.5);
    }
    triangle.closeSubpath();
    painter.setPen(hasFocus() ? palette().color(QPalette::Highlight)
                              : palette().color(QPalette::Shadow));
    painter.setBrush(palette().color(QPalette::Button));
    painter.drawPath(triangle);
}

// Paints from back to front: bar, fill, hash marks, thumb. The style supplies only the rectangles
// and, unless the triangle is chosen, the thumb, so the program's colours and thickness hold under
// any style.
void TovSliderBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const bool horizontal = orientation() == Qt::Horizontal;
    // The bar is centred on the middle of the thumb's centre pixel. With that pixel at row 10 and
    // a thickness of 6 it spans 7.5 to 13.5, and the half-pixel inset at drawing puts its outline
    // at 8 and 13.
    const double thickness = barThickness;
    const QRectF bar = horizontal ? QRectF(groove.left(), handle.center().y() + 0.5 - thickness / 2,
                                           groove.width(), thickness)
                                  : QRectF(handle.center().x() + 0.5 - thickness / 2, groove.top(),
                                           thickness, groove.height());
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(barColour.value_or(palette().color(QPalette::Mid)));
    painter.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    if (fillColour) {
        // The fill runs from the minimum end to the thumb's centre: from the left edge when
        // horizontal, from the bottom up when vertical. Without a fill colour the bar stays in one
        // colour.
        const double at = pixelOf(value(), groove, handle);
        const QRectF filled =
            horizontal ? QRectF(QPointF(bar.left(), bar.top()), QPointF(at, bar.bottom()))
                       : QRectF(QPointF(bar.left(), at), QPointF(bar.right(), bar.bottom()));
        painter.setBrush(*fillColour);
        painter.drawRoundedRect(filled.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    drawHashMarks(painter, groove, handle);
    painter.setRenderHint(QPainter::Antialiasing);
    if (triangleThumb) {
        drawTriangle(painter, handle);
        return;
    }
    // Asks the style for the thumb alone; otherwise it could paint its own groove and ticks over
    // those drawn above.
    option.subControls = QStyle::SC_SliderHandle;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}

// Sends only when the value really moved, so an unrelated key or a step past the end of the range
// queues nothing. The parent is named as the sender because the slider control, not its bar, is
// what the window knows.
void TovSliderBar::changedByUser(int before)
{
    if (value() != before && parentWidget())
        invoke(parentWidget(), "TVsl");
}

void TovSliderBar::keyPressEvent(QKeyEvent *event)
{
    // The value is compared around Qt's own handling, which decides what a key does. Listening to
    // valueChanged instead would also report values set by the program.
    const int before = value();
    QSlider::keyPressEvent(event);
    changedByUser(before);
}

void TovSliderBar::wheelEvent(QWheelEvent *event)
{
    const int before = value();
    QSlider::wheelEvent(event);
    changedByUser(before);
}

TovSlider::TovSlider(const QString &labelText, int minimum, int maximum)
    : label(plainLabel(labelText, this, Qt::AlignLeft | Qt::AlignVCenter)),
      minLabel(plainLabel(QString(), this, Qt::AlignLeft | Qt::AlignVCenter)),
      maxLabel(plainLabel(QString(), this, Qt::AlignRight | Qt::AlignVCenter)),
      bar(new TovSliderBar)
{
    bar->setParent(this);
    // Limits given in reverse order are swapped: 100 and 0 become the range 0 to 100.
    bar->setRange(std::min(minimum, maximum), std::max(minimum, maximum));
    setFocusProxy(bar);
    // Covers the mouse only, and sends once at the end of a drag, even if the thumb is back where
    // it began. Keys and wheel report through the bar's changedByUser.
    connect(bar, &QSlider::sliderReleased, this, [this] { invoke(this, "TVsl"); });
    new PartMouse(this, mouse, {bar});
}

void TovSlider::SetLabel(const QString &text)
{
    label->setText(text);
    // A label that becomes empty gives up its row to the bar, and one that gains text takes it
    // back, so each change of text needs a new layout.
    layOut();
}

void TovSlider::SetLimitLabels(const QString &minimum, const QString &maximum)
{
    minLabel->setText(minimum);
    maxLabel->setText(maximum);
    layOut();
}

// The limit labels are centred because they now stand above and below the bar instead of sharing
// one row at its left and right ends.
void TovSlider::SetVertical()
{
    bar->setOrientation(Qt::Vertical);
    bar->barThickness = 10;
    minLabel->setAlignment(Qt::AlignCenter);
    maxLabel->setAlignment(Qt::AlignCenter);
    layOut();
}

void TovSlider::SetHashMarks(TovSliderBar::HashMarks placement, int count)
{
    using Marks = TovSliderBar::HashMarks;
    bar->hashMarks = placement;
    bar->hashMarkCount = count;
    // The style leaves room for marks on the sides it is told of.
    bar->setTickPosition(placement == Marks::none          ? QSlider::NoTicks
                         : placement == Marks::leftTop     ? QSlider::TicksAbove
                         : placement == Marks::rightBottom ? QSlider::TicksBelow
                                                           : QSlider::TicksBothSides);
    bar->update();
}

void TovSlider::resizeEvent(QResizeEvent *event)
{
    layOut();
    Tracked::resizeEvent(event);
}

// Rows without text take no height. For a height of 100, a text line of 16 and all labels set, a
// horizontal bar gets 100 - 16 - 16 = 68 pixels. A vertical one gets 100 - 16 - 32 = 52, with the
// maximum above it and the minimum below.
void TovSlider::layOut()
{
    const int line = fontMetrics().height();
    const int w = width(), h = height();
    const int top = label->text().isEmpty() ? 0 : line;
    label->setGeometry(0, 0, w, top);
    const bool limits = !minLabel->text().isEmpty() || !maxLabel->text().isEmpty();
    if (bar->orientation() == Qt::Horizontal) {
        const int bottom = limits ? line : 0;
        bar->setGeometry(0, top, w, std::max(h - top - bottom, 0));
        // Both limit labels cover the same full-width row; their left and right alignment keeps
        // them at opposite ends.
        minLabel->setGeometry(0, h - bottom, w, bottom);
        maxLabel->setGeometry(0, h - bottom, w, bottom);
    } else {
        const int end = limits ? line : 0;
        maxLabel->setGeometry(0, top, w, end);
        bar->setGeometry(0, top + end, w, std::max(h - top - 2 * end, 0));
        minLabel->setGeometry(0, h - end, w, end);
    }
}

// --- COLORCONTROL ----------------------------------------------------------------------

TovColorRamps::TovColorRamps(TovColorControl *control, int height)
    : QWidget(control), owner(control), rowHeight(std::max(height, 8))
{
    setFocusPolicy(Qt::StrongFocus);
}

QSize TovColorRamps::sizeHint() const
{
    return QSize(RAMP_WIDTH + 2, 3 * rowHeight);
}

QRect TovColorRamps::rampRect(int ramp) const
{
    // The margins leave room for the outline, value mark and focus frame. With rows of 24, ramp 1
    // starts at y = 26 and is 20 high.
    return QRect(1, ramp * rowHeight + 2, RAMP_WIDTH, rowHeight - 4);
}

void TovColorRamps::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor colour = owner->Colour();
    const int values[3] = {colour.red(), colour.green(), colour.blue()};
    for (int ramp = 0; ramp < 3; ramp++) {
        const QRect area = rampRect(ramp);
        for (int cell = 0; cell < RAMP_CELLS; cell++) {
            // The cells run from 0 to exactly 255: cell 16 gives 16 * 255 / 31 = 131 and cell 31
            // gives 255. A disabled control shows the same levels as greys.
            const int level = cell * 255 / (RAMP_CELLS - 1);
            const QColor shade(ramp == 0 ? level : 0, ramp == 1 ? level : 0, ramp == 2 ? level : 0);
            painter.fillRect(
                QRect(area.left() + cell * CELL_WIDTH, area.top(), CELL_WIDTH, area.height()),
                isEnabled() ? shade : QColor(level, level, level));
        }
        painter.setPen(palette().color(QPalette::Dark));
        // With a one-pixel pen drawRect covers one pixel more than the rectangle's size, so this
        // outline lies just outside the ramp on all four sides.
        painter.drawRect(area.adjusted(-1, -1, 0, 0));
        // The component's value: a light mark with a dark edge, visible on every shade.
        const int x = area.left() + values[ramp] * (RAMP_WIDTH - 1) / 255;
        painter.fillRect(QRect(x - 1, area.top() - 1, 3, area.height() + 2), Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(QRect(x - 2, area.top() - 2, 4, area.height() + 3));
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(rampRect(current).adjusted(-2, -2, 1, 1));
    }
}

// Maps the 192 pixel columns to 0 to 255 and clamps positions beyond either end. A column is worth
// about 1.34, so the mouse cannot reach every value: x = 96 gives 127 and x = 97 gives 128. Arrow
// keys and number fields step by one.
void TovColorRamps::pick(QPoint where)
{
    const int value = std::clamp(
        static_cast<int>(std::lround((where.x() - 1) * 255.0 / (RAMP_WIDTH - 1))), 0, 255);
    owner->ChangeByUser(current, value);
}

void TovColorRamps::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The ramp must be chosen before pick, which changes the current one. A click below the last
    // row counts as blue.
    current = std::clamp(event->position().toPoint().y() / rowHeight, 0, 2);
    pick(event->position().toPoint());
    // Needed even if the colour stays the same: ChangeByUser then returns without repainting, yet
    // the focus frame may have to move to another ramp.
    update();
}

void TovColorRamps::mouseMoveEvent(QMouseEvent *event)
{
    // Mouse tracking is on for the ramps because PartMouse sets it, so moves also arrive with no
    // button held and must not pick. The ramp stays the one pressed, even when the drag strays
    // over another row.
    if (event->buttons() & Qt::LeftButton)
        pick(event->position().toPoint());
}

void TovColorRamps::keyPressEvent(QKeyEvent *event)
{
    const QColor colour = owner->Colour();
    const int now = current == 0 ? colour.red() : current == 1 ? colour.green() : colour.blue();
    int next = now;
    switch (event->key()) {
    case Qt::Key_Up:
        current = std::max(current - 1, 0);
        break;
    case Qt::Key_Down:
        current = std::min(current + 1, 2);
        break;
    case Qt::Key_Left:
        next = now - 1;
        break;
    case Qt::Key_Right:
        next = now + 1;
        break;
    case Qt::Key_PageDown:
        next = now - 16;
        break;
    case Qt::Key_PageUp:
        next = now + 16;
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = 255;
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    // The clamp makes steps stop at the ends: 250 plus a page of 16 gives 255, not 266.
    owner->ChangeByUser(current, std::clamp(next, 0, 255));
    update();
}

TovColorControl::TovColorControl()
{
    const char *prefixes[3] = {"R ", "G ", "B "};
    for (int i = 0; i < 3; i++) {
        auto *field = new QSpinBox(this);
        field->setRange(0, 255);
        field->setPrefix(QString::fromLatin1(prefixes[i]));
        // With keyboard tracking a spin box reports each digit, so typing 200 would send 2, 20 and
        // 200. Without it the value comes once, when the entry is finished.
        field->setKeyboardTracking(false);
        fields[static_cast<std::size_t>(i)] = field;
    }
    // The height of a number field sets the height of a ramp row, so each field stands level with
    // its ramp. The fields are therefore made before the ramps.
    const int row = fields[0]->sizeHint().height();
    ramps = new TovColorRamps(this, row);
    // The ramps come first when Tab moves through the control.
    setTabOrder(ramps, fields[0]);
    setTabOrder(fields[0], fields[1]);
    setTabOrder(fields[1], fields[2]);
    const QSize rampSize = ramps->sizeHint();
    ramps->setGeometry(0, 0, rampSize.width(), rampSize.height());
    // With rows of 24 the swatch starts at x = 194 + 4 = 198 and is 36 wide and 68 high; the
    // fields follow at x = 238.
    swatch = QRect(rampSize.width() + GAP, 2, std::max(row * 3 / 2, 24), 3 * row - 4);
    const int fieldWidth = fields[0]->sizeHint().width();
    for (int i = 0; i < 3; i++) {
        fields[static_cast<std::size_t>(i)]->setGeometry(swatch.right() + 1 + GAP, i * row,
                                                         fieldWidth, row);
        connect(fields[static_cast<std::size_t>(i)], &QSpinBox::valueChanged, this,
                [this, i](int value) { ChangeByUser(i, value); });
    }
    setFocusProxy(ramps);
    setProperty(COLOUR, colour);
    new PartMouse(this, mouse, {ramps});
}

QSize TovColorControl::sizeHint() const
{
    // Computed from the geometry the constructor gave the fields, so it holds only after they have
    // been placed.
    return QSize(fields[2]->geometry().right() + 1, 3 * fields[0]->height());
}

// The one place that changes the colour, for the program and the user alike, so that property,
// fields, ramps and swatch agree. It sends nothing itself.
void TovColorControl::Display(QColor shown)
{
    colour = shown;
    setProperty(COLOUR, colour);
    const int values[3] = {colour.red(), colour.green(), colour.blue()};
    for (std::size_t i = 0; i < 3; i++) {
        // Without the blocker setValue would emit valueChanged and come back through ChangeByUser,
        // reporting the program's colour as the user's. With two components changed, it would do
        // so from a half-updated set of fields.
        const QSignalBlocker quiet(fields[i]);
        fields[i]->setValue(values[i]);
    }
    ramps->update();
    // The rectangle is one pixel larger on each side to include the swatch's outline.
    update(swatch.adjusted(-1, -1, 1, 1));
}

void TovColorControl::SetColour(QColor shown)
{
    Display(shown);
}

void TovColorControl::ChangeByUser(int component, int value)
{
    QColor next = colour;
    if (component == 0)
        next.setRed(value);
    else if (component == 1)
        next.setGreen(value);
    else
        next.setBlue(value);
    // A drag within one value, or a key at the end of the range, changes nothing and queues
    // nothing.
    if (next == colour)
        return;
    // The display comes first because the window takes the colour from the property that Display
    // sets; the other order would send the previous colour.
    Display(next);
    invoke(this, "TVco");
}

void TovColorControl::SetLabel(const QString &label)
{
    // The control paints no label, so the text is kept as its name for assistive tools.
    setAccessibleName(label);
}

void TovColorControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(swatch, colour);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(swatch.adjusted(-1, -1, 0, 0));
}

// --- STATUSBAR -------------------------------------------------------------------------

TovStatusBar::TovStatusBar(const QString &labelText, const QString &trailing, int height)
    : label(labelText), trailingLabel(trailing), barHeight(std::max(height, 0))
{
}

void TovStatusBar::Update(const QString &labelText, const QString &trailing, double newValue)
{
    label = labelText;
    trailingLabel = trailing;
    // NaN needs its own test because clamp would return it unchanged; it counts as 0. Infinities
    // end up at 0 or 100.
    value = std::isnan(newValue) ? 0 : std::clamp(newValue, 0.0, MAXIMUM);
    update();
}

void TovStatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int line = fontMetrics().height();
    // With a height of 20, a bar of 16 and a text line of 14, only 4 pixels are left for the
    // labels, so the bar shrinks to 20 - 14 = 6. At a height of 15 it would be 1, and the minimum
    // of 4 applies.
    int bar = std::min(barHeight, height());
    // Labels that would not fit above the bar take room from it, down to a thin bar.
    if ((!label.isEmpty() || !trailingLabel.isEmpty()) && height() - bar < line)
        bar = std::max(height() - line, std::min(bar, 4));
    const QRect labels(0, 0, width(), height() - bar);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    painter.drawText(labels, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, trailingLabel);
    QStyleOptionProgressBar option;
    option.initFrom(this);
    option.rect = QRect(0, height() - bar, width(), bar);
    option.minimum = 0;
    option.maximum = 1000;
    // The scale of 1000 shows tenths of a percent: 33.3 becomes 333.
    option.progress = static_cast<int>(std::lround(value * 10));
    option.textVisible = false;
    option.state |= QStyle::State_Horizontal;
    style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
}

// --- SCROLLBAR -------------------------------------------------------------------------

TovScrollFrame::TovScrollFrame(QWidget *wrapped, bool withVertical, bool withHorizontal)
    : target(wrapped)
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    target->setParent(this);
    platform::setFollowMode(target, platform::B_FOLLOW_ALL);
    // The bars are children of the frame and deleted with it. Whichever of them moves, scrolled()
    // reads both.
    auto makeBar = [this](Qt::Orientation orientation) {
        auto *bar = new QScrollBar(orientation, this);
        bar->setRange(0, 1000);
        bar->setSingleStep(1);
        bar->setPageStep(10);
        connect(bar, &QScrollBar::valueChanged, this, [this] { scrolled(); });
        return bar;
    };
    if (withVertical)
        vertical = makeBar(Qt::Vertical);
    if (withHorizontal)
        horizontal = makeBar(Qt::Horizontal);
    // Qt hides a widget when its parent is changed, so the view has to be shown again.
    target->show();
}

QScrollBar *TovScrollFrame::Bar(Qt::Orientation orientation) const
{
    return orientation == Qt::Vertical ? vertical : horizontal;
}

// The border goes on all sides, the bars on the right and at the bottom. An inner frame from (0,
// 0) to (100, 50) with only a vertical bar gives (-2, -2) to (116, 52).
QRectF TovScrollFrame::FrameAround(const QRectF &inner, bool withVertical, bool withHorizontal)
{
    return QRectF(QPointF(inner.left() - BORDER, inner.top() - BORDER),
                  QPointF(inner.right() + BORDER + (withVertical ? BAR_WIDTH : 0),
                          inner.bottom() + BORDER + (withHorizontal ? BAR_WIDTH : 0)));
}

void TovScrollFrame::layOut()
{
    const int innerWidth = std::max(width() - 2 * BORDER - (vertical ? BAR_WIDTH : 0), 0);
    const int innerHeight = std::max(height() - 2 * BORDER - (horizontal ? BAR_WIDTH : 0), 0);
    // A frame's extent is one less than its number of pixels. A scroll view 119 pixels wide with a
    // vertical bar leaves 119 - 4 - 14 = 101 pixels, hence a frame width of 100.
    platform::setFrame(target, QRectF(BORDER, BORDER, innerWidth - 1, innerHeight - 1));
    target->setGeometry(BORDER, BORDER, innerWidth, innerHeight);
    if (vertical)
        vertical->setGeometry(BORDER + innerWidth, BORDER, BAR_WIDTH, innerHeight);
    if (horizontal)
        horizontal->setGeometry(BORDER, BORDER + innerHeight, innerWidth, BAR_WIDTH);
}

void TovScrollFrame::resizeEvent(QResizeEvent *event)
{
    layOut();
    Tracked::resizeEvent(event);
}

void TovScrollFrame::wheelEvent(QWheelEvent *event)
{
    // With both bars the wheel works the vertical one; the horizontal bar gets it only when it is
    // alone.
    QScrollBar *bar = vertical ? vertical : horizontal;
    if (!bar)
        return Tracked::wheelEvent(event);
    QCoreApplication::sendEvent(bar, event);
}

// Sets the whole origin from both bars each time, with 0 for a direction that has no bar, so one
// bar's move keeps the other's position.
void TovScrollFrame::scrolled()
{
    platform::setScrollOrigin(
        target, QPoint(horizontal ? horizontal->value() : 0, vertical ? vertical->value() : 0));
}
