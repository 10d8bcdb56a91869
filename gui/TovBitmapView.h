// TovBitmapView: a canvas, a view in a window that shows a bitmap of its own, one pixel
// larger than its frame's width and height (so exactly as many pixels as the view has).
// Drawing goes into the bitmap through its drawing view "canvas"; the changed area is shown
// at the display's next frame, so a burst of drawing costs one repaint. Keeps the mouse
// record like every view of a window.
#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>
#include <string>

#include "gui/TovBitmap.h"
#include "gui/TovGui.h"
#include "platform/Export.h"
#include "platform/View.h"

class TovWindow;

class TOV_EXPORT TovBitmapView : public platform::Tracked<QWidget>, public OffscreenTarget
{
  public:
    TovBitmapView(const std::string &name, QImage pixels);

    bool Has(const char *id) const override;
    // Paints the record into the bitmap, then shows the whole canvas anew.
    void Paint(const DrawRecord &record) override;
    QFont Font() const override { return bitmap.font; }

    // The canvas's bitmap; its drawing view "canvas" is part of it.
    TovBitmap &GetBitmap() { return bitmap; }
    TovWindow *Window() const;
    // Shows `area` (in the canvas's coordinates) anew at the display's next frame.
    void Invalidate(const QRectF &area);

  protected:
    // Copies the updated part of the bitmap onto the view, ignoring alpha as copy mode
    // does; where the view has grown past its bitmap it shows its black background.
    void paintEvent(QPaintEvent *event) override;

  private:
    const std::string name;
    TovBitmap bitmap;
    QRect dirty;
    QTimer frameTimer;
};
