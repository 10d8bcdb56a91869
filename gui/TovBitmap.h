// TovBitmap: an off-screen bitmap, 32-bit pixels (bytes blue, green, red, alpha) with the
// one drawing view that paints into them, named by the program's id ("canvas" for the
// bitmap of a canvas). Drawing commands paint at once with the view's colours, drawing
// mode and font and leave no record. Depends on the draw records of TovView.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <string>

#include "gui/TovGui.h"
#include "gui/TovView.h"
#include "platform/Export.h"
#include "platform/View.h"

class TOV_EXPORT TovBitmap : public OffscreenTarget
{
  public:
    TovBitmap(QImage pixels, std::string viewName);

    bool Has(const char *id) const override;
    void Paint(const DrawRecord &record) override;
    QFont Font() const override { return font; }

    // Draws `picture` with its left-top corner at `at`. Copy mode puts its pixels in place
    // of the bitmap's, alpha mode blends them over the bitmap's by their alpha.
    void DrawPicture(const QImage &picture, QPointF at, platform::DrawingMode mode);
    // Draws `picture` scaled into the rectangle from p1 to p2 (corners inclusive).
    void DrawPicture(const QImage &picture, QPointF p1, QPointF p2, platform::DrawingMode mode);

    // A bitmap with no pixels (a size below 1) takes every drawing command and shows none.
    QImage pixels;
    const std::string name;
    QFont font;
    PaintState state;
};
