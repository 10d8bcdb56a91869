// TovBitmap: painting drawing records and pictures into an off-screen bitmap.
#include "gui/TovBitmap.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

TovBitmap::TovBitmap(QImage bitmapPixels, std::string viewName)
    : pixels(std::move(bitmapPixels)), name(std::move(viewName)), font(platform::plainFont())
{
    // A drawing view starts with black on white.
    state.low = QColor(255, 255, 255);
}

bool TovBitmap::Has(const char *id) const
{
    return id && name == id;
}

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
    const int left = static_cast<int>(std::lround(at.x())),
              top = static_cast<int>(std::lround(at.y()));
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
    if (mode == platform::DrawingMode::alpha) {
        QPainter painter(&pixels);
        paintPicture(painter, picture, true, p1, p2);
        return;
    }
    // Copy mode: each pixel whose centre lies in the rectangle takes the bytes of the
    // picture's pixel under it (nearest neighbour, as the painter scales), only the pixels
    // inside the bitmap being visited however large the rectangle.
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    const QRectF into = QRectF(p1, p2).normalized().adjusted(0, 0, 1, 1);
    const QRect area = QRect(QPoint(static_cast<int>(std::max(std::floor(into.left()), -1.0)),
                                    static_cast<int>(std::max(std::floor(into.top()), -1.0))),
                             QPoint(static_cast<int>(std::min(std::ceil(into.right()), 1.0e7)),
                                    static_cast<int>(std::min(std::ceil(into.bottom()), 1.0e7)))) &
                       pixels.rect();
    auto sample = [](int at, double start, double length, int count) {
        const double centre = at + 0.5;
        if (centre < start || centre >= start + length)
            return -1;
        return std::min(static_cast<int>((centre - start) / length * count), count - 1);
    };
    std::vector<int> columns(static_cast<std::size_t>(std::max(area.width(), 0)));
    for (int x = area.left(); x <= area.right(); x++)
        columns[x - area.left()] = sample(x, into.left(), into.width(), source.width());
    for (int y = area.top(); y <= area.bottom(); y++) {
        const int row = sample(y, into.top(), into.height(), source.height());
        if (row < 0)
            continue;
        const auto *from = reinterpret_cast<const QRgb *>(source.constScanLine(row));
        auto *to = reinterpret_cast<QRgb *>(pixels.scanLine(y));
        for (int x = area.left(); x <= area.right(); x++)
            if (const int column = columns[x - area.left()]; column >= 0)
                to[x] = from[column];
    }
}
