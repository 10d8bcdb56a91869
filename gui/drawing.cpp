// The DRAW statements of TovGui: each appends one record to the target view's draw list
// and invalidates the area it paints; DRAW SET changes colours, fonts, pattern, fill and
// alpha; DRAW GET measures text and lists fonts.
#include <QFontDatabase>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/messages.h"
#include "gui/TovGui.h"
#include "gui/TovView.h"
#include "platform/Frame.h"

namespace {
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
} // namespace

void TovGui::Draw(const char *id, DrawRecord record, const std::function<QRectF(TovView *)> &area)
{
    if (TovView *view = RegisteredDrawView(id)) {
        const QRectF invalid = area(view);
        view->Append(std::move(record), invalid);
    } else if (OffscreenTarget *target = FindOffscreen(id)) {
        target->Paint(record);
    } else {
        Error(id, gui_text::KIND_DRAW_TARGET);
    }
}

void TovGui::DrawText(double x, double y, const char *text, const char *id)
{
    DrawRecord record = shape(drTEXT, drawPattern);
    record.x1 = x;
    record.y1 = y;
    record.text = L(text);
    const QString shown = record.text;
    Draw(id, std::move(record), [&](TovView *view) {
        const QFontMetricsF metrics(view->currentFont);
        const float fx = coordinate(x), fy = coordinate(y);
        return QRectF(QPointF(fx, fy - metrics.ascent()),
                      QPointF(fx + metrics.horizontalAdvance(shown), fy + metrics.descent()));
    });
}

void TovGui::DrawRect(double x1, double y1, double x2, double y2, const char *id)
{
    DrawRecord record = shape(drawStroke ? drRECT : drFILLED_RECT, drawPattern);
    record.x1 = coordinate(x1);
    record.y1 = coordinate(y1);
    record.x2 = coordinate(x2);
    record.y2 = coordinate(y2);
    const QRectF area = span(record.x1, record.y1, record.x2, record.y2);
    Draw(id, std::move(record), [&](TovView *) { return area; });
}

void TovGui::DrawDot(double x, double y, const char *id)
{
    DrawLine(x, y, x, y, id);
}

void TovGui::DrawLine(double x1, double y1, double x2, double y2, const char *id)
{
    DrawRecord record = shape(drLINE, drawPattern);
    record.x1 = x1;
    record.y1 = y1;
    record.x2 = x2;
    record.y2 = y2;
    const QRectF area = span(coordinate(x1), coordinate(y1), coordinate(x2), coordinate(y2));
    Draw(id, std::move(record), [&](TovView *) { return area; });
}

void TovGui::DrawEllipse(double x, double y, double rx, double ry, const char *id)
{
    DrawRecord record = shape(drawStroke ? drELLIPSE : drFILLED_ELLIPSE, drawPattern);
    record.x1 = x;
    record.y1 = y;
    record.x2 = rx;
    record.y2 = ry;
    const float fx = coordinate(x), fy = coordinate(y), frx = coordinate(rx), fry = coordinate(ry);
    const QRectF area = span(fx - frx, fy - fry, fx + frx, fy + fry);
    Draw(id, std::move(record), [&](TovView *) { return area; });
}

void TovGui::DrawCurve(const double p[8], const char *id)
{
    DrawRecord record = shape(drawStroke ? drCURVE : drFILLED_CURVE, drawPattern);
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
    const QRectF area = span(coordinate(left), coordinate(top), coordinate(right), coordinate(bottom));
    Draw(id, std::move(record), [&](TovView *) { return area; });
}

void TovGui::SetColour(const char *option, QColor colour, const char *id)
{
    TovView *view = RegisteredDrawView(id);
    OffscreenTarget *offscreen = view ? nullptr : FindOffscreen(id);
    if (!view && !offscreen)
        Error(id, gui_text::KIND_DRAW_TARGET);
    if (view && contains(option, "BGColor")) {
        view->setViewColor(colour);
    } else if (contains(option, "HighColor") || contains(option, "LowColor")) {
        const bool high = contains(option, "HighColor");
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
        view->Append(std::move(record), QRectF());
    } else {
        ErrorGen(gui_text::UNKNOWN_OPTION);
    }
}

void TovGui::DrawSetRGB(const char *option, int r, int g, int b, const char *id)
{
    SetColour(option, QColor(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255),
                             drawAlpha),
              id);
}

void TovGui::DrawSet(const char *option, const char *name, const char *id)
{
    using namespace platform;
    static const struct {
        const char *name;
        int colour; // a platform colour number, or -1 for the fixed favourite colour
    } colours[] = {{"Panel-Background-Color", B_PANEL_BACKGROUND_COLOR},
                   {"Panel-Text-Color", B_PANEL_TEXT_COLOR},
                   {"Panel-Link-Color", B_PANEL_LINK_COLOR},
                   {"Menu-Background-Color", B_MENU_BACKGROUND_COLOR},
                   {"Menu-Selection-Background-Color", B_MENU_SELECTION_BACKGROUND_COLOR},
                   {"Menu-Item-Text-Color", B_MENU_ITEM_TEXT_COLOR},
                   {"Menu-Selected-Item-Text-Color", B_MENU_SELECTED_ITEM_TEXT_COLOR},
                   {"Keyboard-Navigation-Color", B_KEYBOARD_NAVIGATION_COLOR},
                   {"Zem-Favorite-Color", -1}};
    static const struct {
        const char *name;
        double factor;
    } tints[] = {{"Lighten-1-Tint", 0.59},           {"Lighten-2-Tint", 0.385},
                 {"Lighten-Max-Tint", 0.0},          {"Darken-1-Tint", 1.147},
                 {"Darken-2-Tint", 1.295},           {"Darken-3-Tint", 1.407},
                 {"Darken-4-Tint", 1.555},           {"Darken-Max-Tint", 2.0},
                 {"Disabled-Label-Tint", 1.407},     {"Disabled-Mark-Tint", 0.385},
                 {"Highlight-Background-Tint", 1.295}};
    QColor colour;
    bool found = false;
    for (const auto &entry : colours)
        if (contains(name, entry.name)) {
            colour = entry.colour < 0 ? QColor(220, 220, 250) : uiColor(entry.colour);
            found = true;
            break;
        }
    if (!found)
        ErrorGen(gui_text::INVALID_COLOR);
    for (const auto &entry : tints)
        if (contains(name, entry.name)) {
            colour = tintColor(colour, entry.factor);
            break;
        }
    colour.setAlpha(drawAlpha);
    SetColour(option, colour, id);
}

void TovGui::DrawSet1(const char *text, const char *id)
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
            parts[i] = trimmed(font_text.substr(start, comma == std::string::npos ? std::string::npos
                                                                            : comma - start));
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
    if (TovView *view = RegisteredDrawView(id))
        view->currentFont = font;
    Draw(id, std::move(record), [](TovView *) { return QRectF(); });
}

void TovGui::DrawSet2(int stroke, const char *pattern)
{
    drawStroke = stroke != 0;
    if (contains(pattern, "HighSolidFill")) {
        drawPattern = platform::B_SOLID_HIGH;
    } else if (contains(pattern, "LowSolidFill")) {
        drawPattern = platform::B_SOLID_LOW;
    } else if (contains(pattern, "CheckeredFill")) {
        drawPattern = platform::B_MIXED_COLORS;
    } else {
        // Eight three-digit decimal numbers, one per row; rows beyond the text are empty.
        const std::size_t length = pattern ? std::strlen(pattern) : 0;
        for (std::size_t i = 0; i < 8; i++) {
            int value = 0;
            if (3 * i + 2 < length)
                value = 100 * (pattern[3 * i] - '0') + 10 * (pattern[3 * i + 1] - '0') +
                        (pattern[3 * i + 2] - '0');
            drawPattern[i] = static_cast<std::uint8_t>(value & 0xff);
        }
    }
}

void TovGui::DrawSet3(const char *option, int n)
{
    if (contains(option, "alpha"))
        drawAlpha = std::clamp(n, 0, 255);
}

double TovGui::DrawGet(const char *option, const char *text, const char *id)
{
    TovView *view = FindDrawTarget(id, gui_text::KIND_VIEW_OR_CANVAS);
    const QFontMetricsF metrics(view->currentFont);
    double result = 0;
    if (contains(option, "Text-Width"))
        result = metrics.horizontalAdvance(QString::fromUtf8(text ? text : ""));
    if (contains(option, "Max-Text-Height"))
        result = metrics.ascent() + metrics.descent();
    return result;
}

std::string TovGui::DrawGetString(const char *option)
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
