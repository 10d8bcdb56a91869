// Drawing views of the desktop layer: view, high and low colours, the copy and alpha
// drawing modes, pen size, 8 x 8 patterns and a font; the mouse record that views and
// controls keep; the labelled box around a view. Children of views and boxes follow their
// resizing by their modes.
#pragma once

#include "platform/Export.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QEnterEvent>
#include <QGroupBox>
#include <QMouseEvent>
#include <QWidget>
#include <array>
#include <utility>
#include <cstdint>

namespace platform
{

// Eight rows of eight pixels, most significant bit leftmost; a set bit takes the high
// colour, a clear bit the low colour.
using Pattern = std::array<std::uint8_t, 8>;
constexpr Pattern B_SOLID_HIGH = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
constexpr Pattern B_SOLID_LOW = {0, 0, 0, 0, 0, 0, 0, 0};
constexpr Pattern B_MIXED_COLORS = {0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55};

enum class DrawingMode { copy, alpha };

// The brush that paints a pattern with the two colours. In copy mode colours are opaque.
QBrush patternBrush(const Pattern &pattern, QColor high, QColor low, DrawingMode mode);

// The desktop's colours by the numbers of the platform the programs were written for
// (1 panel background, 10 panel text, 22 panel link, 2 menu background, 6 menu selection
// background, 7 menu item text, 8 selected menu item text, 4 keyboard navigation).
QColor uiColor(int which);
constexpr int B_PANEL_BACKGROUND_COLOR = 1, B_PANEL_TEXT_COLOR = 10, B_PANEL_LINK_COLOR = 22,
              B_MENU_BACKGROUND_COLOR = 2, B_MENU_SELECTION_BACKGROUND_COLOR = 6,
              B_MENU_ITEM_TEXT_COLOR = 7, B_MENU_SELECTED_ITEM_TEXT_COLOR = 8,
              B_KEYBOARD_NAVIGATION_COLOR = 4;
// The colours of a view the program has not coloured, taken from the desktop's palette as
// one set: its view and low colour are the window colour, its high colour the window's
// text colour, both opaque. Text in them is readable under a light or a dark theme; under
// the default light palette they are the panel background and black.
QColor defaultViewColor();
QColor defaultHighColor();
inline QColor defaultLowColor()
{
    return defaultViewColor();
}
// A colour lightened (factor below 1, 0 is white) or darkened (above 1, 2 is black).
QColor tintColor(QColor colour, double factor);

// The three named system fonts: plain, fixed and bold.
QFont plainFont();
QFont fixedFont();
QFont boldFont();

// The last mouse event a view or control saw.
struct TOV_EXPORT MouseRecord {
    int mouseOutside = 1;
    int mouseState = -1; // -1 none, 0 moved inside, 1 entered, 2 moved outside, 3 exited,
                         // 4 pressed, 5 released
    int mouseX = 0, mouseY = 0;
    int leftButton = 0, middleButton = 0, rightButton = 0;
    int enteredSeen = 0;
    // The scroll origin of the view, added to every position so that positions are in the
    // view's (scrolled) coordinates.
    QPoint origin;

    void pressed(const QMouseEvent *event);
    void released(const QMouseEvent *event);
    void moved(const QMouseEvent *event, bool inside);
    void entered(QPointF where);
    void left();

  private:
    void take(QPointF where, Qt::MouseButtons buttons);
};

// Every widget that keeps a mouse record derives from this as well.
class TOV_EXPORT MouseTracked
{
  public:
    virtual ~MouseTracked() = default;
    MouseRecord mouse;
};

// A Qt control that keeps a mouse record: the base of every control of the GUI
// (Tracked<QPushButton>, Tracked<QListWidget>, ...). The events still reach the control, but
// never its parent view: a click on a control is not a click on the view.
template <typename Control> class Tracked : public Control, public MouseTracked
{
  public:
    template <typename... Arguments>
    explicit Tracked(Arguments &&...arguments) : Control(std::forward<Arguments>(arguments)...)
    {
        this->setMouseTracking(true);
    }

  protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        mouse.pressed(event);
        Control::mousePressEvent(event);
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        mouse.released(event);
        Control::mouseReleaseEvent(event);
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        mouse.moved(event, this->rect().contains(event->position().toPoint()));
        Control::mouseMoveEvent(event);
        event->accept();
    }
    void enterEvent(QEnterEvent *event) override
    {
        mouse.entered(event->position());
        Control::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        mouse.left();
        Control::leaveEvent(event);
    }
};

class TOV_EXPORT View : public QWidget, public MouseTracked
{
  public:
    explicit View(QWidget *parent = nullptr);

    QColor viewColor() const { return background; }
    void setViewColor(QColor colour);

  protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    QColor background;
};

class BoxCaption;

// A labelled frame around a view (BOXVIEW): border 0 draws none, 1 a plain line, any other
// value an etched groove. The label is drawn on the top border line by a caption
// that stays above the inner view, so a label taller than the room the inner view leaves
// above itself is never clipped. Its children follow its resizing by their modes, as a
// view's do.
class TOV_EXPORT Box : public QGroupBox
{
  public:
    Box(const QString &label, int border);
    int border() const { return borderStyle; }

  protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void childEvent(QChildEvent *event) override;
    void changeEvent(QEvent *event) override;

  private:
    BoxCaption *caption = nullptr;
    int borderStyle;
    // Sizes the caption to the label in the current font; an empty label has none.
    void placeCaption();
};

} // namespace platform
