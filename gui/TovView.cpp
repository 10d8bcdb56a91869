// TovView: the draw list, its canvas and its replay, the mouse and key hooks, and file drops.
#include "gui/TovView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "gui/TovWindow.h"
#include "platform/Bridge.h"
#include "platform/Frame.h"

namespace
{
// Repaints are gathered for this long, so that a loop of drawing commands repaints a few
// times a second instead of once per command.
constexpr int REPAINT_DELAY_MS = 15;
// A view larger than this many pixels is painted straight from its list instead of keeping
// a canvas (at 4 bytes a pixel, 256 MB).
constexpr qint64 CANVAS_PIXEL_LIMIT = 64 * 1024 * 1024;

DrawRecord colourRecord(int kind, QColor colour, int alpha)
{
    DrawRecord record;
    record.kind = kind;
    record.red = colour.red();
    record.green = colour.green();
    record.blue = colour.blue();
    record.alpha = alpha;
    return record;
}

// The state a replay starts from.
PaintState startState()
{
    PaintState state;
    state.low = platform::uiColor(platform::B_PANEL_BACKGROUND_COLOR);
    return state;
}

// True if the record paints pixels (it is not a colour or a font).
bool paints(const DrawRecord &record)
{
    return record.kind != drHIGH_COLOUR && record.kind != drLOW_COLOUR && record.kind != drFONT;
}

QColor opaqueIn(platform::DrawingMode mode, QColor colour)
{
    if (mode == platform::DrawingMode::copy)
        colour.setAlpha(255);
    return colour;
}

} // namespace

void paintPicture(QPainter &painter, const QImage &picture, bool scaled, QPointF p1, QPointF p2)
{
    if (scaled)
        painter.drawImage(QRectF(p1, p2).normalized().adjusted(0, 0, 1, 1), picture);
    else
        painter.drawImage(p1, picture);
}

void paintRecord(QPainter &painter, const DrawRecord &r, PaintState &s)
{
    using platform::coordinate;
    const QBrush brush = platform::patternBrush(r.pattern, s.high, s.low, s.mode);
    const QPointF p1(coordinate(r.x1), coordinate(r.y1)), p2(coordinate(r.x2), coordinate(r.y2));
    auto stroke = [&](double width) {
        QPen pen(brush, width <= 1 ? 0 : width);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
    };
    auto fill = [&] {
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
    };
    auto curve = [&] {
        QPainterPath path(p1);
        path.cubicTo(p2, QPointF(coordinate(r.x3), coordinate(r.y3)),
                     QPointF(coordinate(r.x4), coordinate(r.y4)));
        return path;
    };
    const QRectF ellipse(p1.x() - p2.x(), p1.y() - p2.y(), 2 * p2.x(), 2 * p2.y());
    switch (r.kind) {
    case drTEXT:
        painter.setPen(QPen(opaqueIn(s.mode, s.high)));
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.drawText(p1, r.text);
        break;
    case drLINE:
        stroke(s.penSize);
        if (p1 == p2)
            painter.drawPoint(p1);
        else
            painter.drawLine(p1, p2);
        break;
    case drELLIPSE:
        stroke(s.penSize);
        painter.drawEllipse(ellipse);
        break;
    case drFILLED_ELLIPSE:
        fill();
        painter.drawEllipse(ellipse.adjusted(0, 0, 1, 1));
        break;
    case drRECT:
        stroke(s.penSize);
        painter.drawRect(QRectF(p1, p2).normalized());
        break;
    case drFILLED_RECT:
        fill();
        painter.drawRect(QRectF(p1, p2).normalized().adjusted(0, 0, 1, 1));
        break;
    case drHIGH_COLOUR:
    case drLOW_COLOUR: {
        s.mode = r.alpha == 255 ? platform::DrawingMode::copy : platform::DrawingMode::alpha;
        const QColor colour(r.red, r.green, r.blue, r.alpha);
        (r.kind == drHIGH_COLOUR ? s.high : s.low) = colour;
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    }
    case drCURVE:
        stroke(1.01);
        painter.drawPath(curve());
        break;
    case drFILLED_CURVE:
        fill();
        painter.drawPath(curve());
        break;
    case drBITMAP:
    case drBITMAP_RECT:
        if (r.bitmap)
            paintPicture(painter, *r.bitmap, r.kind == drBITMAP_RECT, p1, p2);
        break;
    case drFONT:
        painter.setFont(r.font);
        break;
    default:
        break;
    }
}

TovView::TovView(const QRectF &frame, const std::string &name, std::uint32_t resizingMode)
    : highColour(platform::defaultHighColor()), lowColour(platform::defaultLowColor()),
      currentFont(platform::plainFont())
{
    setObjectName(QString::fromStdString(name));
    platform::setFrame(this, frame);
    platform::setFollowMode(this, resizingMode);
    setGeometry(platform::pixels(frame));
    setMouseTracking(true);
    // A view takes the keys when clicked or given the focus, but is no stop of Tab, which
    // moves through the window's controls (a focused view keeps Tab as a key of its own).
    setFocusPolicy(Qt::ClickFocus);
    drawList.push_back(colourRecord(drHIGH_COLOUR, highColour, 255));
    drawList.push_back(colourRecord(drLOW_COLOUR, lowColour, 255));
    repaintTimer.setSingleShot(true);
    repaintTimer.setInterval(REPAINT_DELAY_MS);
    QObject::connect(&repaintTimer, &QTimer::timeout, this, [this] {
        update(dirty);
        dirty = QRect();
    });
}

TovWindow *TovView::Window() const
{
    return dynamic_cast<TovWindow *>(window());
}

void TovView::Append(DrawRecord record, const QRectF &area)
{
    drawList.push_back(std::move(record));
    Invalidate(area);
}

void TovView::Append(DrawRecord record)
{
    drawList.push_back(std::move(record));
}

void TovView::Invalidate(const QRectF &area)
{
    // The pixels from the area's first to its last, both included, and a margin for pens
    // and antialiasing.
    const QRectF a = area.normalized();
    auto down = [](double v) { return static_cast<int>(std::floor(v)); };
    auto up = [](double v) { return static_cast<int>(std::ceil(v)); };
    const QRect covered(QPoint(down(a.left()), down(a.top())),
                        QPoint(up(a.right()), up(a.bottom())));
    const QRect pixels =
        covered.adjusted(-2, -2, 2, 2).translated(-platform::scrollOrigin(this)) & rect();
    if (pixels.isEmpty())
        return;
    dirty |= pixels;
    if (!repaintTimer.isActive())
        repaintTimer.start();
}

void TovView::DrawClear(int alpha)
{
    const QColor low = lowColour, high = highColour;
    drawList.clear();
    drawList.push_back(colourRecord(drLOW_COLOUR, low, alpha));
    drawList.push_back(colourRecord(drHIGH_COLOUR, high, alpha));
    DrawRecord font;
    font.kind = drFONT;
    font.font = currentFont;
    drawList.push_back(std::move(font));
    highColour.setAlpha(alpha);
    lowColour.setAlpha(alpha);
    Replay();
}

void TovView::Replay()
{
    replayWanted = true;
    update();
}

void TovView::paintEvent(QPaintEvent *event)
{
    // Drawing statements the program has issued but the GUI thread has not run yet belong in
    // the picture (a grab of the view's pixels must see them too).
    platform::runPostedAhead();
    QPainter painter(this);
    const QRect area = event->rect();
    // A translucent view colour blends with what lies under the view, which a canvas of the
    // view alone can not hold; a printer, a PDF file or a scaled rendering wants the shapes
    // themselves, not the screen's pixels: those are painted from the list each time.
    if (viewColor().alpha() != 255 || !CanvasServes(painter) || !PaintCanvas()) {
        PaintList(painter, area);
        return;
    }
    const qreal ratio = canvas.devicePixelRatio();
    painter.drawImage(
        QRectF(area), canvas,
        QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
}

void TovView::PaintList(QPainter &painter, const QRect &area)
{
    painter.fillRect(area, viewColor());
    painter.setFont(platform::plainFont());
    painter.translate(-platform::scrollOrigin(this));
    PaintState state = startState();
    for (const DrawRecord &record : drawList)
        paintRecord(painter, record, state);
}

bool TovView::CanvasServes(const QPainter &painter) const
{
    const QTransform transform = painter.deviceTransform();
    const qreal ratio = devicePixelRatioF();
    return painter.paintEngine()->type() == QPaintEngine::Raster &&
           transform.type() <= QTransform::TxScale && qFuzzyCompare(transform.m11(), ratio) &&
           qFuzzyCompare(transform.m22(), ratio);
}

bool TovView::CanvasFits() const
{
    const qreal ratio = devicePixelRatioF();
    return canvas.devicePixelRatio() == ratio &&
           canvas.size() == (QSizeF(size()) * ratio).toSize() && canvasColour == viewColor() &&
           canvasOrigin == platform::scrollOrigin(this);
}

bool TovView::PaintCanvas()
{
    if (replayWanted || drawList.size() < paintedRecords || (!canvas.isNull() && !CanvasFits())) {
        canvas = QImage();
        paintedRecords = 0;
        replayWanted = false;
    }
    if (canvas.isNull()) {
        // Until a record paints, the view colour alone is the picture.
        const auto unseen = drawList.begin() + static_cast<std::ptrdiff_t>(paintedRecords);
        if (std::none_of(unseen, drawList.end(), paints)) {
            paintedRecords = drawList.size();
            return false;
        }
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        if (qint64(pixels.width()) * pixels.height() > CANVAS_PIXEL_LIMIT)
            return false;
        canvas = QImage(pixels, QImage::Format_RGB32);
        if (canvas.isNull())
            return false;
        canvas.setDevicePixelRatio(ratio);
        // Text is measured at the view's resolution, as on the screen.
        canvas.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
        canvas.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
        canvasColour = viewColor();
        canvasOrigin = platform::scrollOrigin(this);
        canvas.fill(canvasColour);
        paintedRecords = 0;
        paintedState = startState();
        paintedFont = platform::plainFont();
    }
    if (paintedRecords == drawList.size())
        return true;
    QPainter painter(&canvas);
    painter.translate(-canvasOrigin);
    painter.setFont(paintedFont);
    for (std::size_t i = paintedRecords; i < drawList.size(); i++)
        paintRecord(painter, drawList[i], paintedState);
    paintedFont = painter.font();
    paintedRecords = drawList.size();
    return true;
}

void TovView::mousePressEvent(QMouseEvent *event)
{
    mouse.pressed(event);
    event->accept();
}

void TovView::mouseReleaseEvent(QMouseEvent *event)
{
    mouse.released(event);
    event->accept();
}

void TovView::mouseMoveEvent(QMouseEvent *event)
{
    mouse.moved(event, rect().contains(event->position().toPoint()));
    event->accept();
}

void TovView::enterEvent(QEnterEvent *event)
{
    mouse.entered(event->position());
    platform::View::enterEvent(event);
}

void TovView::leaveEvent(QEvent *event)
{
    mouse.left();
    platform::View::leaveEvent(event);
}

std::string keyName(const QKeyEvent *event)
{
    static const struct {
        int key;
        const char *name;
    } names[] = {
        {Qt::Key_Home, "home"},     {Qt::Key_End, "end"},
        {Qt::Key_Insert, "insert"}, {Qt::Key_Backspace, "backspace"},
        {Qt::Key_Tab, "tab"},       {Qt::Key_Backtab, "tab"},
        {Qt::Key_Return, "enter"},  {Qt::Key_Enter, "enter"},
        {Qt::Key_PageUp, "pageup"}, {Qt::Key_PageDown, "pagedown"},
        {Qt::Key_Escape, "esc"},    {Qt::Key_Left, "left"},
        {Qt::Key_Right, "right"},   {Qt::Key_Up, "up"},
        {Qt::Key_Down, "down"},     {Qt::Key_Delete, "del"},
        {Qt::Key_F1, "f1"},         {Qt::Key_F2, "f2"},
        {Qt::Key_F3, "f3"},         {Qt::Key_F4, "f4"},
        {Qt::Key_F5, "f5"},         {Qt::Key_F6, "f6"},
        {Qt::Key_F7, "f7"},         {Qt::Key_F8, "f8"},
        {Qt::Key_F9, "f9"},         {Qt::Key_F10, "f10"},
        {Qt::Key_F11, "f11"},       {Qt::Key_F12, "f12"},
        {Qt::Key_Print, "print"},   {Qt::Key_ScrollLock, "scroll"},
        {Qt::Key_Pause, "pause"},
    };
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    std::string prefix;
    if (modifiers & Qt::ControlModifier)
        prefix += "ctrl-";
    if (modifiers & Qt::AltModifier)
        prefix += "command-";
    if (modifiers & Qt::MetaModifier)
        prefix += "option-";
    if (modifiers & Qt::ShiftModifier)
        prefix += "shift-";
    for (const auto &entry : names)
        if (entry.key == event->key())
            return prefix + entry.name;
    const QString text = event->text();
    // A control character (Ctrl with a letter) is reported by the key's letter instead.
    if (!text.isEmpty() && text.at(0).isPrint())
        return text.toStdString();
    if (event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        return prefix + static_cast<char>('a' + (event->key() - Qt::Key_A));
    return text.toStdString();
}

void TovView::keyPressEvent(QKeyEvent *event)
{
    keyText = keyName(event);
    platform::View::keyPressEvent(event);
}

void TovView::keyReleaseEvent(QKeyEvent *event)
{
    if (!event->isAutoRepeat())
        keyText.clear();
    platform::View::keyReleaseEvent(event);
}

// Tab is a key of the view, not a move of the focus.
bool TovView::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyText = keyName(key);
            return true;
        }
    }
    return platform::View::event(event);
}

void TovView::dragEnterEvent(QDragEnterEvent *event)
{
    if (dropZone && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TovView::dropEvent(QDropEvent *event)
{
    if (!dropZone || !event->mimeData()->hasUrls())
        return;
    Dropped(event->mimeData()->urls());
    event->acceptProposedAction();
}

void TovView::Dropped(const QList<QUrl> &urls)
{
    std::string text;
    for (const QUrl &url : urls)
        if (url.isLocalFile())
            text +=
                objectName().toStdString() + ":_Dropped:" + url.toLocalFile().toStdString() + "|";
    if (TovWindow *window = Window())
        window->viewMessages = text;
}
