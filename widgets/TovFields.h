// The single-value widgets besides buttons: text labels, text controls (a label and an
// entry field), sliders, colour controls, status bars and the scroll view that puts scroll
// bars around a view. Each is a thin class over Qt widgets that draws with the desktop's
// palette unless the program sets a colour.
#pragma once

#include "platform/Export.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QWidget>
#include <array>
#include <optional>

#include "platform/View.h"
#include "widgets/TovControl.h"

// TEXT: a label of one line, shown as given (no markup), vertically centred.
class TOV_EXPORT TovStringView : public platform::Tracked<QLabel>
{
  public:
    explicit TovStringView(const QString &text);
};

// TEXTCONTROL: a label, then an entry field from the divider on. The field queues
// "id:text|" when the user presses Enter, and when it loses the focus after the user
// changed its text since the last such text.
class TOV_EXPORT TovTextControl : public platform::Tracked<QWidget>, public TovControl
{
  public:
    TovTextControl(const QString &label, const QString &text, int divider);
    void SetLabel(const QString &label) override;
    QLineEdit *Field() const { return field; }
    QLabel *Label() const { return label; }

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    QLabel *label;
    QLineEdit *field;
    int divider;
    bool edited = false;
};

// The bar of a slider: a Qt slider whose groove, fill, hash marks and thumb follow the
// program's settings. A click on the groove moves the thumb there.
class TOV_EXPORT TovSliderBar : public QSlider
{
  public:
    enum class HashMarks { none, leftTop, rightBottom, both };
    TovSliderBar();

    HashMarks hashMarks = HashMarks::none;
    int hashMarkCount = 0;
    std::optional<QColor> barColour, fillColour;
    bool triangleThumb = false;
    int barThickness = 6;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

  private:
    // Where a value lies along the bar, in pixels.
    double pixelOf(double value, const QRect &groove, const QRect &handle) const;
    void drawHashMarks(QPainter &painter, const QRect &groove, const QRect &handle) const;
    void drawTriangle(QPainter &painter, const QRect &handle) const;
    void changedByUser(int before);
};

// SLIDER: a label above the bar and the limit labels at its ends; queues "id:value|" when
// the user lets go of the thumb or moves it with the keyboard or the wheel.
class TOV_EXPORT TovSlider : public platform::Tracked<QWidget>, public TovControl
{
  public:
    TovSlider(const QString &label, int minimum, int maximum);
    void SetLabel(const QString &label) override;
    void SetLimitLabels(const QString &minimum, const QString &maximum);
    void SetVertical();
    void SetHashMarks(TovSliderBar::HashMarks placement, int count);
    TovSliderBar *Bar() const { return bar; }

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    QLabel *label, *minLabel, *maxLabel;
    TovSliderBar *bar;
    void layOut();
};

// The red, green and blue ramps of a colour control, worked with the mouse (click or drag
// on a ramp) and the keyboard (up and down choose the ramp; left, right, page keys, home
// and end change it).
class TOV_EXPORT TovColorRamps : public QWidget
{
  public:
    TovColorRamps(class TovColorControl *owner, int rowHeight);
    int CurrentRamp() const { return current; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

  private:
    TovColorControl *owner;
    int rowHeight;
    int current = 0;
    QRect rampRect(int ramp) const;
    void pick(QPoint where);
};

// COLORCONTROL: ramps of red, green and blue in 32 cells each, a swatch of the colour and
// three number fields; queues "id:r:g:b|" on every change the user makes.
class TOV_EXPORT TovColorControl : public platform::Tracked<QWidget>, public TovControl
{
  public:
    TovColorControl();
    QColor Colour() const { return colour; }
    // The program's colour: no queue text.
    void SetColour(QColor colour);
    // A component (0 red, 1 green, 2 blue) changed by the user.
    void ChangeByUser(int component, int value);
    void SetLabel(const QString &label) override;
    QRect SwatchRect() const { return swatch; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QColor colour{0, 0, 0};
    TovColorRamps *ramps;
    std::array<QSpinBox *, 3> fields;
    QRect swatch;
    // Shows the colour in the ramps, the swatch and the fields.
    void Display(QColor colour);
};

// STATUSBAR: a label and a trailing label over a bar that shows a value out of 100.
class TOV_EXPORT TovStatusBar : public QWidget
{
  public:
    TovStatusBar(const QString &label, const QString &trailingLabel, int barHeight);
    // STATUSBAR SET: the two labels and the value (kept between 0 and the maximum).
    void Update(const QString &label, const QString &trailingLabel, double value);
    double Value() const { return value; }
    QString Label() const { return label; }
    QString TrailingLabel() const { return trailingLabel; }
    static constexpr double MAXIMUM = 100;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QString label, trailingLabel;
    double value = 0;
    int barHeight;
};

// SCROLLBAR: the scroll view around a view, a frame with a vertical and/or a horizontal
// scroll bar. The view keeps its size (it follows the frame's size); the bars scroll its
// contents, the children with its drawing. A new bar ranges from 0 to 1000. (List and tree
// boxes have a scroll view of their own, TovScrollView, whose bars mirror the list's.)
class TOV_EXPORT TovScrollFrame : public platform::Tracked<QFrame>
{
  public:
    TovScrollFrame(QWidget *target, bool vertical, bool horizontal);
    // The bar of that orientation, or null when the scroll view has none.
    QScrollBar *Bar(Qt::Orientation orientation) const;
    QWidget *Target() const { return target; }
    // The frame of a scroll view around a view of frame `target`.
    static QRectF FrameAround(const QRectF &target, bool vertical, bool horizontal);
    static constexpr int BORDER = 2, BAR_WIDTH = 14;

  protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

  private:
    QWidget *target;
    QScrollBar *vertical = nullptr, *horizontal = nullptr;
    void layOut();
    void scrolled();
};
