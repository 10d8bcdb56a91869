// Drawing views: colours, patterns, fonts and the mouse record over QWidget and QPainter;
// the labelled box around a view.
#include "platform/View.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>
#include <qdrawutil.h>
#include <algorithm>
#include <cmath>

#include "platform/Frame.h"

namespace platform
{

QBrush patternBrush(const Pattern &pattern, QColor high, QColor low, DrawingMode mode)
{
    if (mode == DrawingMode::copy) {
        high.setAlpha(255);
        low.setAlpha(255);
    }
    if (pattern == B_SOLID_HIGH)
        return QBrush(high);
    if (pattern == B_SOLID_LOW)
        return QBrush(low);
    QImage tile(8, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            tile.setPixelColor(x, y, (pattern[y] & (0x80 >> x)) ? high : low);
    return QBrush(tile);
}

QColor uiColor(int which)
{
    const QPalette palette = QApplication::palette();
    switch (which) {
    case B_PANEL_BACKGROUND_COLOR:
        return palette.color(QPalette::Window);
    case B_PANEL_TEXT_COLOR:
        return palette.color(QPalette::WindowText);
    case B_PANEL_LINK_COLOR:
        return palette.color(QPalette::Link);
    case B_MENU_BACKGROUND_COLOR:
        return palette.color(QPalette::Button);
    case B_MENU_SELECTION_BACKGROUND_COLOR:
    case B_KEYBOARD_NAVIGATION_COLOR:
        return palette.color(QPalette::Highlight);
    case B_MENU_ITEM_TEXT_COLOR:
        return palette.color(QPalette::ButtonText);
    case B_MENU_SELECTED_ITEM_TEXT_COLOR:
        return palette.color(QPalette::HighlightedText);
    default:
        return QColor(0, 0, 0);
    }
}

QColor defaultViewColor()
{
    QColor colour = uiColor(B_PANEL_BACKGROUND_COLOR);
    colour.setAlpha(255);
    return colour;
}

QColor defaultHighColor()
{
    QColor colour = uiColor(B_PANEL_TEXT_COLOR);
    colour.setAlpha(255);
    return colour;
}

QColor tintColor(QColor colour, double factor)
{
    auto tint = [factor](int c) {
        const double v = factor > 1 ? c * (2 - factor) : 255 - (255 - c) * factor;
        return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
    };
    return QColor(tint(colour.red()), tint(colour.green()), tint(colour.blue()), colour.alpha());
}

QFont plainFont()
{
    return QApplication::font();
}

QFont fixedFont()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

QFont boldFont()
{
    QFont font = QApplication::font();
    font.setBold(true);
    return font;
}

void MouseRecord::take(QPointF where, Qt::MouseButtons buttons)
{
    mouseX = static_cast<int>(where.x()) + origin.x();
    mouseY = static_cast<int>(where.y()) + origin.y();
    leftButton = (buttons & Qt::LeftButton) ? 1 : 0;
    rightButton = (buttons & Qt::RightButton) ? 1 : 0;
    middleButton = (buttons & Qt::MiddleButton) ? 1 : 0;
}

void MouseRecord::pressed(const QMouseEvent *event)
{
    take(event->position(), event->buttons());
    mouseState = 4;
}

void MouseRecord::released(const QMouseEvent *event)
{
    take(event->position(), event->buttons());
    mouseState = 5;
}

void MouseRecord::moved(const QMouseEvent *event, bool inside)
{
    take(event->position(), event->buttons());
    if (inside) {
        mouseState = enteredSeen ? 0 : 1;
        enteredSeen = 1;
        mouseOutside = 0;
    } else {
        mouseState = 2;
        mouseOutside = 1;
    }
}

void MouseRecord::entered(QPointF where)
{
    take(where, QApplication::mouseButtons());
    mouseState = 1;
    mouseOutside = 0;
}

void MouseRecord::left()
{
    mouseState = 3;
    mouseOutside = 1;
    enteredSeen = 0;
}

View::View(QWidget *parent) : QWidget(parent), background(defaultViewColor())
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void View::setViewColor(QColor colour)
{
    background = colour;
    update();
}

void View::resizeEvent(QResizeEvent *event)
{
    followResize(this, event->oldSize(), event->size());
    QWidget::resizeEvent(event);
}

namespace
{
// Where the label starts, and the room kept free of the border line on each side of it.
constexpr int CAPTION_LEFT = 8, CAPTION_PADDING = 2;
} // namespace

// The label of a box: the box's title in its font and text colour, with no background of
// its own, so the border gap and the inner view show through around the letters. It is as
// tall as the letters' ink (accents above capitals can reach past the font's ascent) and
// never less than a line. Clicks go through to the inner view.
class BoxCaption : public QWidget
{
  public:
    explicit BoxCaption(QGroupBox *box) : QWidget(box)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void place(const QFontMetrics &metrics, const QString &title)
    {
        const QRect ink = metrics.boundingRect(title);
        const int above = std::max(metrics.ascent(), -ink.top());
        const int below = std::max(metrics.descent(), ink.bottom() + 1);
        textTop = above - metrics.ascent();
        const QSize text = metrics.size(Qt::TextShowMnemonic, title);
        setGeometry(CAPTION_LEFT, 0, text.width() + 2 * CAPTION_PADDING, above + below);
        setVisible(!title.isEmpty());
        raise();
    }

  protected:
    void paintEvent(QPaintEvent *) override
    {
        const auto *box = static_cast<const QGroupBox *>(parentWidget());
        QStyleOption option;
        option.initFrom(box);
        int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic;
        if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, box))
            flags |= Qt::TextHideMnemonic;
        QPainter painter(this);
        style()->drawItemText(&painter, rect().adjusted(0, textTop, 0, 0), flags, box->palette(),
                              box->isEnabled(), box->title(), QPalette::WindowText);
    }

  private:
    int textTop = 0; // where the line's top is, below the ink that rises past the ascent
};

Box::Box(const QString &label, int border)
    : QGroupBox(label), borderStyle(border == 0 || border == 1 ? border : 2)
{
    caption = new BoxCaption(this);
    placeCaption();
}

void Box::placeCaption()
{
    caption->place(fontMetrics(), title());
}

void Box::resizeEvent(QResizeEvent *event)
{
    followResize(this, event->oldSize(), event->size());
    QGroupBox::resizeEvent(event);
}

// A child added later (the inner view) would cover the caption.
void Box::childEvent(QChildEvent *event)
{
    QGroupBox::childEvent(event);
    if (caption && event->added() && event->child() != caption && event->child()->isWidgetType())
        caption->raise();
}

void Box::changeEvent(QEvent *event)
{
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        placeCaption();
}

// The border's top line runs through the middle of the label, with a gap for it.
void Box::paintEvent(QPaintEvent *)
{
    if (borderStyle == 0)
        return;
    QPainter painter(this);
    const int top = caption->isVisible() ? caption->height() / 2 : 0;
    const QRect frame = rect().adjusted(0, top, 0, 0);
    if (caption->isVisible())
        painter.setClipRegion(QRegion(rect()) - caption->geometry());
    if (borderStyle == 1) {
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        return;
    }
    // An etched groove: the styles' own group frames keep room for a title above them.
    qDrawShadeRect(&painter, frame, palette(), true, 1, 0);
}

void View::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), background);
}

} // namespace platform
