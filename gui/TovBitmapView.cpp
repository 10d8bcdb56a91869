// TovBitmapView: the canvas's repaint at the display's rate and its copy of the bitmap.
#include "gui/TovBitmapView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "gui/TovWindow.h"

namespace
{
constexpr int DEFAULT_FRAME_MS = 16;

// The time between two frames of the display the canvas is on.
int frameInterval(const QWidget *widget)
{
    // A widget without a screen counts as rate 0 and takes the default, as does a display
    // reporting less than 1 Hz, so the division below never sees zero.
    const QScreen *screen = widget->screen();
    const double rate = screen ? screen->refreshRate() : 0;
    if (rate < 1)
        return DEFAULT_FRAME_MS;
    // The quotient is cut to whole milliseconds: 60 Hz gives 16, 144 Hz gives 6. The clamp keeps a
    // rate above 1000 Hz from giving 0 and a very slow one from waiting longer than 100 ms.
    return std::clamp(static_cast<int>(1000 / rate), 1, 100);
}
} // namespace

TovBitmapView::TovBitmapView(const std::string &canvasName, QImage pixels)
    : name(canvasName), bitmap(std::move(pixels), "canvas")
{
    setObjectName(QString::fromStdString(canvasName));
    // Qt no longer clears the background before a paint event, so paintEvent has to cover every
    // pixel it is asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    frameTimer.setSingleShot(true);
    frameTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frameTimer, &QTimer::timeout, this, [this] {
        update(dirty);
        dirty = QRect();
    });
}

bool TovBitmapView::Has(const char *id) const
{
    return id && name == id;
}

TovWindow *TovBitmapView::Window() const
{
    return dynamic_cast<TovWindow *>(window());
}

void TovBitmapView::Paint(const DrawRecord &record)
{
    bitmap.Paint(record);
    if (record.kind != drFONT && record.kind != drHIGH_COLOUR && record.kind != drLOW_COLOUR)
        Invalidate(rect());
}

void TovBitmapView::Invalidate(const QRectF &area)
{
    // Rounds outwards to whole pixels, adds a margin of one and clips to the view: an area from
    // 2.5 to 4.5 covers pixels 2 to 4, then 1 to 5. An area wholly outside comes out empty and
    // starts no timer.
    const QRect pixels = area.normalized().toAlignedRect().adjusted(-1, -1, 1, 1) & rect();
    if (pixels.isEmpty())
        return;
    dirty |= pixels;
    // A running timer is left alone: restarting it on each call would let steady drawing put the
    // repaint off for ever. The interval is worked out anew for each frame, as the canvas may have
    // moved to another display.
    if (!frameTimer.isActive()) {
        frameTimer.setInterval(frameInterval(this));
        frameTimer.start();
    }
}

void TovBitmapView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect shown = event->rect() & bitmap.pixels.rect();
    if (!shown.isEmpty())
        painter.drawImage(shown.topLeft(),
                          bitmap.pixels.copy(shown).convertToFormat(QImage::Format_RGB32));
    const QRegion background = QRegion(event->rect()) - QRegion(shown);
    for (const QRect &part : background)
        painter.fillRect(part, Qt::black);
}
