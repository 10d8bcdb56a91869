// TovView: the drawing surface. Drawing commands append records to its draw list and
// invalidate an area; a repaint paints the records appended since the last one onto the
// view's canvas and shows the canvas. It also keeps the mouse record, the key held down, and
// reports files dropped on it when it is a drop zone.
#pragma once

#include "platform/Export.h"

#include <QFont>
#include <QPainter>
#include <QImage>
#include <QRect>
#include <QList>
#include <QString>
#include <QUrl>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "platform/View.h"

class TovWindow;

// Record kinds of the draw list.
enum DrawKind {
    drTEXT = 0,
    drLINE = 1,
    drELLIPSE = 2,
    drFILLED_ELLIPSE = 3,
    drRECT = 4,
    drFILLED_RECT = 5,
    drHIGH_COLOUR = 6,
    drLOW_COLOUR = 7,
    drCURVE = 8,
    drFILLED_CURVE = 9,
    drBITMAP = 10,
    drBITMAP_RECT = 11,
    drFONT = 12
};

struct DrawRecord {
    int kind;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
    int red = 0, green = 0, blue = 0, alpha = 255;
    QString text;
    platform::Pattern pattern = platform::B_SOLID_HIGH;
    std::unique_ptr<QImage> bitmap;
    QFont font;
};

// The painter state that a replay carries from record to record.
struct PaintState {
    QColor high{0, 0, 0};
    QColor low;
    platform::DrawingMode mode = platform::DrawingMode::copy;
    double penSize = 1;
};

// Paints one record as a repaint replays it; off-screen targets paint with it at once.
void paintRecord(QPainter &painter, const DrawRecord &record, PaintState &state);
// Paints a picture with its left-top corner at p1, or scaled into the rectangle from p1 to
// p2 (both corners inclusive), with the painter's composition mode.
void paintPicture(QPainter &painter, const QImage &picture, bool scaled, QPointF p1, QPointF p2);

class TOV_EXPORT TovView : public platform::View
{
  public:
    TovView(const QRectF &frame, const std::string &name, std::uint32_t resizingMode);

    std::vector<DrawRecord> drawList;
    bool dropZone = false;
    std::string keyText;

    // The colours and font the draw list leaves in effect (what a new record draws with). A
    // new view takes the desktop's text and window colours (see platform::View).
    QColor highColour;
    QColor lowColour;
    QFont currentFont;

    // Appends a record that paints `area` (view coordinates with inclusive right and bottom,
    // so a point is the one-pixel area at it) and invalidates that area.
    void Append(DrawRecord record, const QRectF &area);
    // Appends a record that only changes what later records paint with (a colour, a font).
    void Append(DrawRecord record);
    // Empties the draw list, then keeps the colours and font in effect with `alpha`.
    void DrawClear(int alpha);
    // The next repaint paints the whole draw list afresh (for a list changed other than by
    // appending).
    void Replay();
    // Paints the whole list straight onto `painter`'s device: the view colour over `area`,
    // then every record from the start (what the canvas must always equal).
    void PaintList(QPainter &painter, const QRect &area);
    // Marks an area (in view coordinates, right and bottom inclusive: every area covers at
    // least one pixel) for the next repaint; repaints are gathered so a burst of drawing
    // commands costs one repaint.
    void Invalidate(const QRectF &area);
    TovWindow *Window() const;
    // Files dropped on the view: one "_Dropped" text per local file, replacing the texts of
    // an earlier drop not yet collected.
    void Dropped(const QList<QUrl> &urls);
    // Files dropped on a drop zone are reported as "_Dropped" texts.
    void SetDropZone(bool on)
    {
        dropZone = on;
        setAcceptDrops(on);
    }

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

  private:
    QRect dirty;
    QTimer repaintTimer;

    // The view's pixels as the draw list paints them, kept between repaints so that a
    // repaint paints only the records appended since the one before. The whole list is
    // painted again when the canvas no longer fits the view (its size, its pixel ratio, the
    // view colour, its scroll origin) or the list was emptied. Null while the list paints
    // nothing.
    QImage canvas;
    // The records of the list on the canvas, and the state they leave for the next one.
    std::size_t paintedRecords = 0;
    PaintState paintedState;
    QFont paintedFont;
    QColor canvasColour;
    // The scroll origin the canvas was painted at: its pixels show the view scrolled by it.
    QPoint canvasOrigin;
    bool replayWanted = true;

    // Brings the canvas up to date with the list; false when there is no canvas to show (the
    // list paints nothing yet, or the view is too large for one).
    bool PaintCanvas();
    bool CanvasFits() const;
    // True if `painter` paints the view's own pixels, 1:1 (the screen, a grab of the view).
    bool CanvasServes(const QPainter &painter) const;
};

// The text of a key press: modifier prefixes and the key's name, or the typed text.
std::string keyName(const QKeyEvent *event);
