// The drawing family: each DRAW statement appends one record to the target view's draw
// list and invalidates the area it paints (or paints it at once on an off-screen target);
// DRAW SET changes colours, fonts, pattern, fill and alpha; DRAW GET measures text and
// lists fonts. Runs on the GUI thread; a missing target ends the program ("VIEW, BITMAP or
// CANVAS"). Each statement's condition says when it can not fail, so that it may go to the
// GUI thread without the interpreter waiting for it.
#include <QFontDatabase>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "gui/messages.h"
#include "gui/TovBitmapView.h"
#include "gui/TovGui.h"
#include "gui/TovView.h"
#include "gui/statements.h"
#include "platform/Frame.h"

namespace
{
using platform::coordinate;

DrawRecord shape(int kind, const platform::Pattern &pattern)
{
    DrawRecord record;
    record.kind = kind;
    record.pattern = pattern;
    return record;
}

QRectF span(double x1, double y1, double x2, double y2)
{
    return QRectF(QPointF(std::min(x1, x2), std::min(y1, y2)),
                  QPointF(std::max(x1, x2), std::max(y1, y2)));
}

std::string trimmed(const std::string &text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return "";
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Hands a record to its target: appended to a registered view's draw list, invalidating the
// area `area` gives for that view (no area: the record paints nothing itself), or painted
// on an off-screen target.
template <typename Area> void draw(TovGui &gui, const char *id, DrawRecord record, Area area)
{
    if (TovView *view = gui.RegisteredDrawView(id)) {
        if constexpr (std::is_null_pointer_v<Area>) {
            view->Append(std::move(record));
        } else {
            const QRectF invalid = area(view);
            view->Append(std::move(record), invalid);
        }
    } else if (OffscreenTarget *target = gui.FindOffscreen(id)) {
        target->Paint(record);
    } else {
        gui.Error(id, gui_text::KIND_DRAW_TARGET);
    }
}
} // namespace

// The statements that can fail only by their target: sound, drawing into `id`.
QueueCondition tov_gui::DrawTextCondition(double, double, const char *, const char *id)
{
    return {true, id};
}
QueueCondition tov_gui::DrawRectCondition(double, double, double, double, const char *id)
{
    return {true, id};
}
QueueCondition tov_gui::DrawDotCondition(double, double, const char *id)
{
    return {true, id};
}
QueueCondition tov_gui::DrawLineCondition(double, double, double, double, const char *id)
{
    return {true, id};
}
QueueCondition tov_gui::DrawCircleCondition(double, double, double, const char *id)
{
    return {true, id};
}
QueueCondition tov_gui::DrawEllipseCondition(double, double, double, double, const char *id)
{
    return {true, id};
}
QueueCondition tov_gui::DrawCurveCondition(double, double, double, double, double, double, double,
                                           double, const char *id)
{
    return {true, id};
}
QueueCondition tov_gui::DrawSetFontCondition(const char *, const char *id)
{
    return {true, id};
}
// The drawing defaults never fail and have no target.
QueueCondition tov_gui::DrawSetPatternCondition(int, const char *)
{
    return {true, nullptr};
}
QueueCondition tov_gui::DrawSetNumberCondition(const char *, int)
{
    return {true, nullptr};
}

void tov_gui::DrawText(TovGui &gui, double x, double y, const char *text, const char *id)
{
    DrawRecord record = shape(drTEXT, gui.drawPattern);
    record.x1 = x;
    record.y1 = y;
    record.text = gui.L(text);
    const QString shown = record.text;
    draw(gui, id, std::move(record), [&](TovView *view) {
        const QFontMetricsF metrics(view->currentFont);
        const float fx = coordinate(x), fy = coordinate(y);
        return QRectF(QPointF(fx, fy - metrics.ascent()),
                      QPointF(fx + metrics.horizontalAdvance(shown), fy + metrics.descent()));
    });
}

void tov_gui::DrawRect(TovGui &gui, double x1, double y1, double x2, double y2, const char *id)
{
    DrawRecord record = shape(gui.drawStroke ? drRECT : drFILLED_RECT, gui.drawPattern);
    record.x1 = coordinate(x1);
    record.y1 = coordinate(y1);
    record.x2 = coordinate(x2);
    record.y2 = coordinate(y2);
    const QRectF area = span(record.x1, record.y1, record.x2, record.y2);
    draw(gui, id, std::move(record), [&](TovView *) { return area; });
}

void tov_gui::DrawDot(TovGui &gui, double x, double y, const char *id)
{
    DrawLine(gui, x, y, x, y, id);
}

void tov_gui::DrawLine(TovGui &gui, double x1, double y1, double x2, double y2, const char *id)
{
    DrawRecord record = shape(drLINE, gui.drawPattern);
    record.x1 = x1;
    record.y1 = y1;
    record.x2 = x2;
    record.y2 = y2;
    const QRectF area = span(coordinate(x1), coordinate(y1), coordinate(x2), coordinate(y2));
    draw(gui, id, std::move(record), [&](TovView *) { return area; });
}

void tov_gui::DrawEllipse(TovGui &gui, double x, double y, double rx, double ry, const char *id)
{
    DrawRecord record = shape(gui.drawStroke ? drELLIPSE : drFILLED_ELLIPSE, gui.drawPattern);
    record.x1 = x;
    record.y1 = y;
    record.x2 = rx;
    record.y2 = ry;
    const float fx = coordinate(x), fy = coordinate(y), frx = coordinate(rx), fry = coordinate(ry);
    const QRectF area = span(fx - frx, fy - fry, fx + frx, fy + fry);
    draw(gui, id, std::move(record), [&](TovView *) { return area; });
}

void tov_gui::DrawCircle(TovGui &gui, double x, double y, double r, const char *id)
{
    DrawEllipse(gui, x, y, r, r, id);
}

void tov_gui::DrawCurve(TovGui &gui, double x1, double y1, double x2, double y2, double x3,
                        double y3, double x4, double y4, const char *id)
{
    const double p[8] = {x1, y1, x2, y2, x3, y3, x4, y4};
    DrawRecord record = shape(gui.drawStroke ? drCURVE : drFILLED_CURVE, gui.drawPattern);
    record.x1 = p[0];
    record.y1 = p[1];
    record.x2 = p[2];
    record.y2 = p[3];
    record.x3 = p[4];
    record.y3 = p[5];
    record.x4 = p[6];
    record.y4 = p[7];
    double left = p[0], right = p[0], top = p[1], bottom = p[1];
    for (int i = 2; i < 8; i += 2) {
        left = std::min(left, p[i]);
        right = std::max(right, p[i]);
        top = std::min(top, p[i + 1]);
        bottom = std::max(bottom, p[i + 1]);
    }
    const QRectF area =
        span(coordinate(left), coordinate(top), coordinate(right), coordinate(bottom));
    draw(gui, id, std::move(record), [&](TovView *) { return area; });
}

namespace
{
// True if `option` names the background of a view.
bool backgroundOption(const char *option)
{
    return first_match(option, options::draw_colours) == options::dcBACKGROUND;
}

// Sets the background, high or low colour of a drawing target ("Unknown option" else).
void setColour(TovGui &gui, const char *option, QColor colour, const char *id)
{
    TovView *view = gui.RegisteredDrawView(id);
    OffscreenTarget *offscreen = view ? nullptr : gui.FindOffscreen(id);
    if (!view && !offscreen)
        gui.Error(id, gui_text::KIND_DRAW_TARGET);
    if (view && backgroundOption(option)) {
        view->setViewColor(colour);
    } else if (const int pen = first_match(option, options::draw_pen_colours); pen >= 0) {
        const bool high = pen == options::dcHIGH;
        DrawRecord record;
        record.kind = high ? drHIGH_COLOUR : drLOW_COLOUR;
        record.red = colour.red();
        record.green = colour.green();
        record.blue = colour.blue();
        record.alpha = colour.alpha();
        if (offscreen) {
            offscreen->Paint(record);
            return;
        }
        (high ? view->highColour : view->lowColour) = colour;
        view->Append(std::move(record));
    } else {
        gui.ErrorGen(gui_text::UNKNOWN_OPTION);
    }
}
// A colour option that a view takes (setColour's own test for a view).
bool viewColourOption(const char *option)
{
    return backgroundOption(option) || first_match(option, options::draw_pen_colours) >= 0;
}
} // namespace

QueueCondition tov_gui::DrawSetRGBCondition(const char *option, int, int, int, const char *id)
{
    return {viewColourOption(option), id};
}

void tov_gui::DrawSetRGB(TovGui &gui, const char *option, int r, int g, int b, const char *id)
{
    setColour(
        gui, option,
        QColor(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255), gui.drawAlpha),
        id);
}

namespace
{
// The desktop colour a DRAW SET colour$ names: 0 for none, -1 for the default tint base.
int namedColour(const char *name)
{
    return first_match(name, options::draw_named_colours, 0);
}
} // namespace

QueueCondition tov_gui::DrawSetColourCondition(const char *option, const char *name, const char *id)
{
    return {viewColourOption(option) && namedColour(name) != 0, id};
}

// A named desktop colour, optionally tinted ("Invalid color" for an unknown name).
void tov_gui::DrawSetColour(TovGui &gui, const char *option, const char *name, const char *id)
{
    // The darkening factor of each tint of options::draw_tints.
    static constexpr double factors[] = {0.59,  0.385, 0.0,   1.147, 1.295, 1.407,
                                         1.555, 2.0,   1.407, 0.385, 1.295};
    const int number = namedColour(name);
    if (!number)
        gui.ErrorGen(gui_text::INVALID_COLOR);
    QColor colour = number < 0 ? QColor(220, 220, 250) : platform::uiColor(number);
    if (const int tint = first_match(name, options::draw_tints); tint >= 0)
        colour = platform::tintColor(colour, factors[tint]);
    colour.setAlpha(gui.drawAlpha);
    setColour(gui, option, colour, id);
}

// "system-plain", "system-fixed", "system-bold" or "family, style, size".
void tov_gui::DrawSetFont(TovGui &gui, const char *text, const char *id)
{
    const std::string font_text = text ? text : "";
    QFont font = platform::plainFont();
    if (font_text.find(',') == std::string::npos) {
        if (contains(text, "system-fixed") && !contains(text, "system-plain"))
            font = platform::fixedFont();
        else if (contains(text, "system-bold") && !contains(text, "system-plain"))
            font = platform::boldFont();
    } else {
        std::string parts[3];
        std::size_t start = 0;
        for (int i = 0; i < 3 && start <= font_text.size(); i++) {
            const std::size_t comma = font_text.find(',', start);
            parts[i] = trimmed(font_text.substr(
                start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) {
                start = font_text.size() + 1;
                break;
            }
            start = comma + 1;
        }
        const QString family = QString::fromStdString(parts[0]);
        const bool commas2 = std::count(font_text.begin(), font_text.end(), ',') >= 2;
        if (QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
            font = QFontDatabase::font(family, "Regular", font.pointSize());
            font.setFamily(family);
            const QString style = QString::fromStdString(parts[1]);
            if (commas2 && QFontDatabase::styles(family).contains(style, Qt::CaseInsensitive)) {
                font = QFontDatabase::font(family, style, font.pointSize());
                const double size = std::atof(parts[2].c_str());
                if (std::isfinite(size) && size >= 1)
                    font.setPixelSize(static_cast<int>(std::min(size, 2000.0)));
            }
        }
    }
    DrawRecord record;
    record.kind = drFONT;
    record.font = font;
    if (TovView *view = gui.RegisteredDrawView(id))
        view->currentFont = font;
    draw(gui, id, std::move(record), nullptr);
}

void tov_gui::DrawSetPattern(TovGui &gui, int stroke, const char *pattern)
{
    gui.drawStroke = stroke != 0;
    switch (first_match(pattern, options::draw_patterns)) {
    case options::dpHIGH:
        gui.drawPattern = platform::B_SOLID_HIGH;
        break;
    case options::dpLOW:
        gui.drawPattern = platform::B_SOLID_LOW;
        break;
    case options::dpCHECKERED:
        gui.drawPattern = platform::B_MIXED_COLORS;
        break;
    default: {
        // Eight three-digit decimal numbers, one per row; rows beyond the text are empty.
        const std::size_t length = pattern ? std::strlen(pattern) : 0;
        for (std::size_t i = 0; i < 8; i++) {
            int value = 0;
            if (3 * i + 2 < length)
                value = 100 * (pattern[3 * i] - '0') + 10 * (pattern[3 * i + 1] - '0') +
                        (pattern[3 * i + 2] - '0');
            gui.drawPattern[i] = static_cast<std::uint8_t>(value & 0xff);
        }
    }
    }
}

void tov_gui::DrawSetNumber(TovGui &gui, const char *option, int n)
{
    if (contains(option, "alpha"))
        gui.drawAlpha = std::clamp(n, 0, 255);
}

namespace
{
// Text width or the font's height in a view or canvas (kind "VIEW or CANVAS").
double drawGet(TovGui &gui, const char *option, const char *text, const char *id)
{
    QFont font;
    if (TovView *view = gui.RegisteredDrawView(id))
        font = view->currentFont;
    else if (TovBitmapView *canvas = gui.FindCanvas(id))
        font = canvas->Font();
    else
        gui.Error(id, gui_text::KIND_VIEW_OR_CANVAS);
    const QFontMetricsF metrics(font);
    switch (last_match(option, options::draw_get)) {
    case options::dgTEXT_WIDTH:
        return metrics.horizontalAdvance(QString::fromUtf8(text ? text : ""));
    case options::dgMAX_TEXT_HEIGHT:
        return metrics.ascent() + metrics.descent();
    default:
        return 0;
    }
}
} // namespace

double tov_gui::DrawGetNumber(TovGui &gui, const char *option, const char *id)
{
    return drawGet(gui, option, "", id);
}

double tov_gui::DrawGetText(TovGui &gui, const char *option, const char *text, const char *id)
{
    return drawGet(gui, option, text, id);
}

// "fontfamily": every family; a family's name: its styles; each followed by "|".
std::string tov_gui::DrawGetFonts(TovGui &, const char *option)
{
    std::string result;
    if (contains(option, "fontfamily")) {
        for (const QString &family : QFontDatabase::families())
            result += family.toStdString() + "|";
        return result;
    }
    const QString family = QString::fromUtf8(option ? option : "");
    if (!QFontDatabase::families().contains(family))
        return "";
    for (const QString &style : QFontDatabase::styles(family))
        result += style.toStdString() + "|";
    return result;
}
