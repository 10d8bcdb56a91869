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
#include <algorithm>
#include <cmath>

#include "platform/Frame.h"

namespace platform {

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

QColor tintColor(QColor colour, double factor)
{
    auto tint = [factor](int c) {
        const double v = factor > 1 ? c * (2 - factor) : 255 - (255 - c) * factor;
        return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
    };
    return QColor(tint(colour.red()), tint(colour.green()), tint(colour.blue()), colour.alpha());
}

QFont plainFont() { return QApplication::font(); }

QFont fixedFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

QFont boldFont()
{
    QFont font = QApplication::font();
    font.setBold(true);
    return font;
}

void MouseRecord::take(QPointF where, Qt::MouseButtons buttons)
{
    mouseX = static_cast<int>(where.x());
    mouseY = static_cast<int>(where.y());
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

View::View(QWidget *parent) : QWidget(parent), background(uiColor(B_PANEL_BACKGROUND_COLOR))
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

void Box::resizeEvent(QResizeEvent *event)
{
    followResize(this, event->oldSize(), event->size());
    QGroupBox::resizeEvent(event);
}

void View::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), background);
}

} // namespace platform
