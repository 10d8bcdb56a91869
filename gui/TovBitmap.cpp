// TovBitmap: painting drawing records and pictures into an off-screen bitmap.
#include "gui/TovBitmap.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

TovBitmap::TovBitmap(QImage bitmapPixels, std::string viewName)
    : pixels(std::move(bitmapPixels)), name(std::move(viewName)), font(platform::plainFont())
{
    // A drawing view starts with black on white.
    state.low = QColor(255, 255, 255);
}

bool TovBitmap::Has(const char *id) const { return id && name == id; }

void TovBitmap::Paint(const DrawRecord &record)
{
    if (record.kind == drFONT) {
        font = record.font;
        return;
    }
    if (pixels.isNull())
        return;
    QPainter painter(&pixels);
    painter.setFont(font);
    paintRecord(painter, record, state);
}

void TovBitmap::DrawPicture(const QImage &given, QPointF at, platform::DrawingMode mode)
{
    if (pixels.isNull() || given.isNull())
        return;
    // A handle of its own: drawing a bitmap into itself reads the pixels as they were.
    const QImage picture = given;
    if (mode == platform::DrawingMode::alpha) {
        QPainter painter(&pixels);
        paintPicture(painter, picture, false, at, at);
        return;
    }
    // Copy mode moves the bytes as they are, transparent pixels included.
    const QImage source = picture.format() == QImage::Format_ARGB32
                              ? picture
                              : picture.convertToFormat(QImage::Format_ARGB32);
    const int left = static_cast<int>(std::lround(at.x())), top = static_cast<int>(std::lround(at.y()));
    const QRect area = QRect(left, top, source.width(), source.height()) & pixels.rect();
    for (int y = area.top(); y <= area.bottom(); y++)
        std::memcpy(pixels.scanLine(y) + 4 * area.left(),
                    source.constScanLine(y - top) + 4 * (area.left() - left),
                    4 * static_cast<std::size_t>(area.width()));
}

void TovBitmap::DrawPicture(const QImage &given, QPointF p1, QPointF p2, platform::DrawingMode mode)
{
    if (pixels.isNull() || given.isNull())
        return;
    const QImage picture = given;
    QPainter painter(&pixels);
    if (mode == platform::DrawingMode::copy)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    paintPicture(painter, picture, true, p1, p2);
}
