// The bitmap family: BITMAP, BITMAP GET (a cut-out, a file's icon, the icon of a path or a
// MIME type), DRAW BITMAP, BITMAP REMOVE, BITMAP SAVE, SCREENSHOT, CANVAS and DRAW IMAGE.
// Bitmaps live in TovGui's bitmap list, canvases in its canvas list; pictures drawn into a
// registered view become records of its draw list, which owns its own copy. Runs on the
// GUI thread; every error ends the program.
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "gui/TovBitmap.h"
#include "gui/TovBitmapView.h"
#include "gui/TovGui.h"
#include "gui/TovInterface.h"
#include "gui/TovView.h"
#include "gui/TovWindow.h"
#include "gui/messages.h"
#include "gui/statements.h"
#include "platform/Bitmap.h"
#include "platform/Frame.h"
#include "platform/Images.h"

namespace
{
using platform::coordinate;
using platform::DrawingMode;

// Canvases of the standard layout follow their view's right and bottom edges.
constexpr int CANVAS_STANDARD =
    static_cast<int>(platform::B_FOLLOW_RIGHT | platform::B_FOLLOW_BOTTOM);
// A new canvas shows white.
constexpr QRgb CANVAS_WHITE = 0xffffffffu;

// DRAW IMAGE's results.
enum { imDRAWN = 0, imCANNOT_OPEN = 1, imNOT_AN_IMAGE = 3, imNOT_CONVERTED = 4 };

// A number of pixels: truncated toward zero, NaN as 0, kept where a product can not
// overflow (the allocation refuses anything that large anyway).
long long whole(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<long long>(std::clamp(value, -1.0e9, 1.0e9));
}

// A new bitmap of width x height pixels of transparent white; "Out of bounds" when its
// pixels would take more memory than one picture may.
QImage newBitmap(TovGui &gui, long long width, long long height)
{
    std::optional<QImage> bitmap = platform::newBitmap(width, height);
    if (!bitmap)
        gui.ErrorGen(gui_text::OUT_OF_BOUNDS);
    return std::move(*bitmap);
}

void addBitmap(TovGui &gui, QImage pixels, const char *id)
{
    gui.bitmapList.push_back(std::make_unique<TovBitmap>(std::move(pixels), id ? id : ""));
}

TovBitmap &sourceBitmap(TovGui &gui, const char *id)
{
    TovBitmap *bitmap = gui.FindBitmap(id);
    if (!bitmap)
        gui.Error(id, gui_text::KIND_BITMAP);
    return *bitmap;
}

// Where a picture goes: its left-top corner at a point, or scaled into a rectangle whose
// corners are both inclusive.
struct Placement {
    bool scaled;
    QPointF p1, p2;

    // The area the picture covers, for the repaint.
    QRectF Area(const QImage &picture) const
    {
        if (scaled)
            return QRectF(p1, p2).normalized().adjusted(0, 0, 1, 1);
        return QRectF(p1, QSizeF(picture.width(), picture.height()));
    }
};

Placement at(double x, double y)
{
    return {false, QPointF(coordinate(x), coordinate(y)), QPointF()};
}

// The rectangle a picture is scaled into. With x2 exactly -1 the width follows the height
// in the picture's proportions, with y2 exactly -1 the height follows the width, with
// both the picture keeps its own bounds at the target's origin. The bounds are a frame's:
// w = width - 1, h = height - 1; a side of one pixel (w or h 0) keeps its own size.
Placement scaledInto(double x1, double y1, double x2, double y2, const QImage &picture)
{
    const double w = picture.width() - 1, h = picture.height() - 1;
    if (x2 == -1 && y2 == -1) {
        x1 = y1 = 0;
        x2 = w;
        y2 = h;
    } else if (x2 == -1) {
        x2 = x1 + (h != 0 ? (y2 - y1) / h * w : w);
    } else if (y2 == -1) {
        y2 = y1 + (w != 0 ? (x2 - x1) / w * h : h);
    }
    return {true, QPointF(coordinate(x1), coordinate(y1)), QPointF(coordinate(x2), coordinate(y2))};
}

// Draws a picture into the target: a registered view gets a record that owns a copy of it
// (replayed with alpha compositing whatever the mode), a bitmap or a canvas is painted at
// once in `mode`. Else the type error "VIEW, BITMAP or CANVAS".
void drawInto(TovGui &gui, const char *target, const QImage &picture, const Placement &where,
              DrawingMode mode)
{
    if (TovView *view = gui.RegisteredDrawView(target)) {
        DrawRecord record;
        record.kind = where.scaled ? drBITMAP_RECT : drBITMAP;
        record.x1 = where.p1.x();
        record.y1 = where.p1.y();
        record.x2 = where.p2.x();
        record.y2 = where.p2.y();
        // Qt's images share their pixels until one of them changes, so the record's copy is
        // independent of the source at once and costs no copying while nobody draws.
        record.bitmap = std::make_unique<QImage>(picture);
        view->Append(std::move(record), where.Area(picture));
        return;
    }
    TovBitmapView *canvas = nullptr;
    TovBitmap *bitmap = gui.FindBitmap(target);
    if (!bitmap) {
        canvas = gui.FindCanvas(target);
        if (!canvas)
            gui.Error(target, gui_text::KIND_DRAW_TARGET);
        bitmap = &canvas->GetBitmap();
    }
    if (where.scaled)
        bitmap->DrawPicture(picture, where.p1, where.p2, mode);
    else
        bitmap->DrawPicture(picture, where.p1, mode);
    if (canvas)
        canvas->Invalidate(where.Area(picture));
}

// Reads the picture file for DRAW IMAGE: 0 when read, else its result code.
int loadPicture(TovGui &gui, const char *file, QImage &picture)
{
    platform::ImageLoad outcome = platform::ImageLoad::cannotOpen;
    picture = platform::loadImage(file ? file : "", gui.app->applicationDirectory, &outcome);
    if (outcome == platform::ImageLoad::cannotOpen)
        return imCANNOT_OPEN;
    if (outcome == platform::ImageLoad::notAnImage)
        return imNOT_AN_IMAGE;
    // Read, but its pixels could not be turned into a 32-bit bitmap (out of memory).
    if (picture.isNull())
        return imNOT_CONVERTED;
    return imDRAWN;
}

DrawingMode modeOf(TovGui &gui, const char *mode)
{
    switch (first_match(mode, options::bitmap_modes)) {
    case options::bmCOPY:
        return DrawingMode::copy;
    case options::bmALPHA:
        return DrawingMode::alpha;
    default:
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    }
}

// A bitmap of size x size pixels with `icon` scaled into the whole of it; no icon leaves
// it transparent white.
QImage iconBitmap(TovGui &gui, long long size, const QImage &icon)
{
    QImage bitmap = newBitmap(gui, size, size);
    if (!bitmap.isNull() && !icon.isNull()) {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(bitmap.rect(), icon);
    }
    return bitmap;
}
} // namespace

int tov_gui::CreateImage(TovGui &gui, double x, double y, const char *file, const char *target)
{
    QImage picture;
    if (const int failed = loadPicture(gui, file, picture))
        return failed;
    drawInto(gui, target, picture, at(x, y), DrawingMode::alpha);
    return imDRAWN;
}

int tov_gui::CreateImageScaled(TovGui &gui, double x1, double y1, double x2, double y2,
                               const char *file, const char *target)
{
    QImage picture;
    if (const int failed = loadPicture(gui, file, picture))
        return failed;
    drawInto(gui, target, picture, scaledInto(x1, y1, x2, y2, picture), DrawingMode::alpha);
    return imDRAWN;
}

// BITMAP: a bitmap of width x height pixels of transparent white. A size below 1 gives an
// empty bitmap; one whose pixels would exceed the limit of one picture, "Out of bounds".
void tov_gui::Bitmap(TovGui &gui, int width, int height, const char *id)
{
    addBitmap(gui, newBitmap(gui, width, height), id);
}

// BITMAP GET x1,y1 TO x2,y2: the cut-out of a bitmap or canvas ("BITMAP or CANVAS"); a
// corner outside the source's bounds, or not a number, is "Out of bounds". The new bitmap
// has the frame (0,0) to (x2-x1, y2-y1); ceil(x2-x1) by ceil(y2-y1) pixels are copied
// byte by byte, so its last column and row stay transparent white.
void tov_gui::BitmapGet(TovGui &gui, double x1, double y1, double x2, double y2, const char *id,
                        const char *source)
{
    const QImage *from = nullptr;
    if (TovBitmap *bitmap = gui.FindBitmap(source))
        from = &bitmap->pixels;
    else if (TovBitmapView *canvas = gui.FindCanvas(source))
        from = &canvas->GetBitmap().pixels;
    else
        gui.Error(source, gui_text::KIND_BITMAP_OR_CANVAS);
    const double right = from->width() - 1, bottom = from->height() - 1;
    auto inside = [](double value, double limit) { return value >= 0 && value <= limit; };
    if (!inside(x1, right) || !inside(x2, right) || !inside(y1, bottom) || !inside(y2, bottom))
        gui.ErrorGen(gui_text::OUT_OF_BOUNDS);
    QImage cut = newBitmap(gui, whole(std::floor(x2 - x1)) + 1, whole(std::floor(y2 - y1)) + 1);
    const int columns = static_cast<int>(std::ceil(x2 - x1)),
              rows = static_cast<int>(std::ceil(y2 - y1));
    const int left = static_cast<int>(x1), top = static_cast<int>(y1);
    for (int i = 0; i < rows && columns > 0; i++)
        std::memcpy(cut.scanLine(i), from->constScanLine(top + i) + 4 * left,
                    4 * static_cast<std::size_t>(columns));
    addBitmap(gui, std::move(cut), id);
}

// BITMAP GET size, id$, file$: the desktop icon of a file or folder in a size x size
// bitmap (transparent white where there is no icon).
void tov_gui::BitmapGetFileIcon(TovGui &gui, int size, const char *id, const char *file)
{
    const QImage icon = platform::fileIcon(file ? file : "", std::clamp(size, 0, 1024));
    addBitmap(gui, iconBitmap(gui, size, icon), id);
}

// BITMAP GET id$, "Path", name$: a file's or folder's icon at 32 x 32; "Mime": a MIME
// type's icon at 16 x 16, "Mime32" at 32 x 32. Anything else is "Unknown option".
void tov_gui::BitmapGetIcon(TovGui &gui, const char *id, const char *option, const char *name)
{
    const std::string given = name ? name : "";
    switch (first_match(option, options::bitmap_icons)) {
    case options::biPATH:
        addBitmap(gui, iconBitmap(gui, 32, platform::fileIcon(given, 32)), id);
        break;
    case options::biMIME32:
        addBitmap(gui, iconBitmap(gui, 32, platform::typeIcon(given, 32)), id);
        break;
    case options::biMIME:
        addBitmap(gui, iconBitmap(gui, 16, platform::typeIcon(given, 16)), id);
        break;
    default:
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    }
}

// DRAW BITMAP x,y: the mode ("copy" or "alpha", else "Unknown option") before the source
// ("BITMAP") and the target.
void tov_gui::BitmapDraw(TovGui &gui, double x, double y, const char *id, const char *mode,
                         const char *target)
{
    const DrawingMode drawing = modeOf(gui, mode);
    drawInto(gui, target, sourceBitmap(gui, id).pixels, at(x, y), drawing);
}

void tov_gui::BitmapDrawScaled(TovGui &gui, double x1, double y1, double x2, double y2,
                               const char *id, const char *mode, const char *target)
{
    const DrawingMode drawing = modeOf(gui, mode);
    const QImage &picture = sourceBitmap(gui, id).pixels;
    drawInto(gui, target, picture, scaledInto(x1, y1, x2, y2, picture), drawing);
}

// BITMAP REMOVE: the first bitmap of the id goes; pictures drawn from it into views stay.
void tov_gui::BitmapRemove(TovGui &gui, const char *id)
{
    const auto found =
        std::find_if(gui.bitmapList.begin(), gui.bitmapList.end(),
                     [&](const std::unique_ptr<TovBitmap> &b) { return b->Has(id); });
    if (found == gui.bitmapList.end())
        gui.Error(id, gui_text::KIND_BITMAP);
    gui.bitmapList.erase(found);
}

// BITMAP SAVE: the format word before the bitmap ("Unknown type", then "BITMAP"); 0 when
// the file was written, 1 when not (the file is then left as it was).
int tov_gui::BitmapSave(TovGui &gui, const char *id, const char *file, const char *format)
{
    static constexpr platform::ImageFormat formats[] = {
        platform::ImageFormat::png,  platform::ImageFormat::jpeg, platform::ImageFormat::tga,
        platform::ImageFormat::tiff, platform::ImageFormat::ppm,  platform::ImageFormat::bmp};
    const int which = first_match(format, options::bitmap_formats);
    if (which < 0)
        gui.ErrorGen(gui_text::UNKNOWN_TYPE);
    const TovBitmap &bitmap = sourceBitmap(gui, id);
    return platform::saveImage(bitmap.pixels, file ? file : "", formats[which]) ? 0 : 1;
}

// SCREENSHOT: a bitmap of trunc(x2-x1) x trunc(y2-y1) pixels with the screen's pixels from
// (x1, y1) on; without a screen that can be read it stays transparent white.
void tov_gui::Screenshot(TovGui &gui, double x1, double y1, double x2, double y2, const char *id)
{
    QImage shot = newBitmap(gui, whole(x2 - x1), whole(y2 - y1));
    platform::readScreen(shot, static_cast<int>(whole(x1)), static_cast<int>(whole(y1)));
    addBitmap(gui, std::move(shot), id);
}

// CANVAS: a canvas in the registered view view$ (a missing view, or one in no window, is
// the type error "VIEW"), white, placed by the window's layout.
void tov_gui::Canvas(TovGui &gui, double x1, double y1, double x2, double y2, const char *id,
                     const char *viewId)
{
    auto *view = dynamic_cast<TovView *>(gui.viewList.GetView(viewId));
    TovWindow *window = view ? view->Window() : nullptr;
    if (!window)
        gui.Error(viewId, gui_text::KIND_VIEW);
    const QRectF frame = frameOf(x1, y1, x2, y2);
    const QSize size = platform::pixels(frame).size();
    QImage pixels = newBitmap(gui, size.width(), size.height());
    pixels.fill(CANVAS_WHITE);
    auto *canvas = new TovBitmapView(id ? id : "", std::move(pixels));
    gui.Place(canvas, id, frame, view, window, CANVAS_STANDARD);
    std::erase_if(gui.canvasList, [](const QPointer<TovBitmapView> &c) { return c.isNull(); });
    gui.canvasList.push_back(canvas);
}
