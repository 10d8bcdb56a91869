// The option words of the GUI statements: one ordered table per statement family, and the
// helpers that match them. Words are compared ignoring case and found anywhere in the
// argument. A first-match table lists a longer word before every word it contains; a
// last-match table ("the last word wins") lists it after them; an all-match table collects
// every word found. A unit test walks `option_tables` and checks these rules. No Qt.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstring>
#include <span>

#include "platform/Constants.h"

struct option_word {
    const char *word;
    int value;
};

enum class option_order { first, last, all };

// True if `word` occurs in `text`, ignoring case.
inline bool contains(const char *text, const char *word)
{
    if (!text || !word)
        return false;
    const std::size_t n = std::strlen(word);
    for (const char *start = text; *start; start++) {
        std::size_t i = 0;
        while (i < n && start[i] &&
               std::tolower(static_cast<unsigned char>(start[i])) ==
                   std::tolower(static_cast<unsigned char>(word[i])))
            i++;
        if (i == n)
            return true;
    }
    return n == 0;
}

// The value of the first word of `table` found in `text`, or `none`.
inline int first_match(const char *text, std::span<const option_word> table, int none = -1)
{
    for (const option_word &entry : table)
        if (contains(text, entry.word))
            return entry.value;
    return none;
}

// The value of the last word of `table` found in `text`, or `none`.
inline int last_match(const char *text, std::span<const option_word> table, int none = -1)
{
    int found = none;
    for (const option_word &entry : table)
        if (contains(text, entry.word))
            found = entry.value;
    return found;
}

// The values of every word of `table` found in `text`, or-ed together.
inline unsigned all_matches(const char *text, std::span<const option_word> table)
{
    unsigned found = 0;
    for (const option_word &entry : table)
        if (contains(text, entry.word))
            found |= static_cast<unsigned>(entry.value);
    return found;
}

namespace options
{
// WINDOW SET id$, option$, value$.
enum { wsFLAGS, wsLOOK, wsFEEL, wsTITLE };
inline constexpr option_word window_set_text[] = {
    {"Flags", wsFLAGS}, {"Look", wsLOOK}, {"Feel", wsFEEL}, {"Title", wsTITLE}};
// The window flags, looks and feels.
inline constexpr option_word window_flags[] = {
    {"Not-Movable", platform::B_NOT_MOVABLE},
    {"Not-Closable", platform::B_NOT_CLOSABLE},
    {"Not-Zoomable", platform::B_NOT_ZOOMABLE},
    {"Not-Minimizable", platform::B_NOT_MINIMIZABLE},
    {"Not-H-Resizable", platform::B_NOT_H_RESIZABLE},
    {"Not-V-Resizable", platform::B_NOT_V_RESIZABLE},
    {"Accept-First-Click", platform::B_WILL_ACCEPT_FIRST_CLICK},
    {"No-Workspace-Activation", platform::B_NO_WORKSPACE_ACTIVATION}};
inline constexpr option_word window_looks[] = {{"Document", platform::B_DOCUMENT_WINDOW_LOOK},
                                               {"Titled", platform::B_TITLED_WINDOW_LOOK},
                                               {"Floating", platform::B_FLOATING_WINDOW_LOOK},
                                               {"Modal", platform::B_MODAL_WINDOW_LOOK},
                                               {"Bordered", platform::B_BORDERED_WINDOW_LOOK},
                                               {"No-Border", platform::B_NO_BORDER_WINDOW_LOOK}};
inline constexpr option_word window_feels[] = {
    {"Normal", platform::B_NORMAL_WINDOW_FEEL},
    {"Modal-App", platform::B_MODAL_APP_WINDOW_FEEL},
    {"Modal-All", platform::B_MODAL_ALL_WINDOW_FEEL},
    {"Floating-App", platform::B_FLOATING_APP_WINDOW_FEEL},
    {"Floating-All", platform::B_FLOATING_ALL_WINDOW_FEEL}};

// WINDOW SET id$, option$.
enum { waMAXIMIZE, waMINIMIZE, waDEACTIVATE, waACTIVATE, waDISABLE_UPDATES, waENABLE_UPDATES };
inline constexpr option_word window_set_action[] = {{"maximize", waMAXIMIZE},
                                                    {"minimize", waMINIMIZE},
                                                    {"deactivate", waDEACTIVATE},
                                                    {"activate", waACTIVATE},
                                                    {"disable-updates", waDISABLE_UPDATES},
                                                    {"enable-updates", waENABLE_UPDATES}};

// WINDOW SET id$, option$, x, y.
enum { wpRESIZE, wpMOVE, wpMINIMUM, wpMAXIMUM };
inline constexpr option_word window_set_point[] = {
    {"ResizeTo", wpRESIZE}, {"MoveTo", wpMOVE}, {"MinimumTo", wpMINIMUM}, {"MaximumTo", wpMAXIMUM}};

// WINDOW GET id$, option$.
enum {
    wgX,
    wgY,
    wgMIN_WIDTH,
    wgMIN_HEIGHT,
    wgMAX_WIDTH,
    wgMAX_HEIGHT,
    wgWIDTH,
    wgHEIGHT,
    wgEXISTS
};
inline constexpr option_word window_get[] = {{"position-x", wgX},
                                             {"position-y", wgY},
                                             {"minimum-width", wgMIN_WIDTH},
                                             {"minimum-height", wgMIN_HEIGHT},
                                             {"maximum-width", wgMAX_WIDTH},
                                             {"maximum-height", wgMAX_HEIGHT},
                                             {"width", wgWIDTH},
                                             {"height", wgHEIGHT},
                                             {"exists", wgEXISTS}};

// VIEW GET id$, option$.
enum { vgX, vgY, vgWIDTH, vgHEIGHT, vgEXISTS, vgFOCUSED };
inline constexpr option_word view_get[] = {{"position-x", vgX},  {"position-y", vgY},
                                           {"width", vgWIDTH},   {"height", vgHEIGHT},
                                           {"exists", vgEXISTS}, {"focused", vgFOCUSED}};

// DRAW SET option$, colour: which colour is set.
enum { dcBACKGROUND, dcHIGH, dcLOW };
inline constexpr option_word draw_colours[] = {
    {"BGColor", dcBACKGROUND}, {"HighColor", dcHIGH}, {"LowColor", dcLOW}};
inline constexpr option_word draw_pen_colours[] = {{"HighColor", dcHIGH}, {"LowColor", dcLOW}};
// DRAW SET option$, colour$, view$: the desktop's colours by the numbers of platform/View.h
// (-1 the fixed favourite colour), then the tints, whose factors drawing.cpp keeps in this
// order.
inline constexpr option_word draw_named_colours[] = {{"Panel-Background-Color", 1},
                                                     {"Panel-Text-Color", 10},
                                                     {"Panel-Link-Color", 22},
                                                     {"Menu-Background-Color", 2},
                                                     {"Menu-Selection-Background-Color", 6},
                                                     {"Menu-Item-Text-Color", 7},
                                                     {"Menu-Selected-Item-Text-Color", 8},
                                                     {"Keyboard-Navigation-Color", 4},
                                                     {"Zem-Favorite-Color", -1}};
inline constexpr option_word draw_tints[] = {{"Lighten-1-Tint", 0},
                                             {"Lighten-2-Tint", 1},
                                             {"Lighten-Max-Tint", 2},
                                             {"Darken-1-Tint", 3},
                                             {"Darken-2-Tint", 4},
                                             {"Darken-3-Tint", 5},
                                             {"Darken-4-Tint", 6},
                                             {"Darken-Max-Tint", 7},
                                             {"Disabled-Label-Tint", 8},
                                             {"Disabled-Mark-Tint", 9},
                                             {"Highlight-Background-Tint", 10}};
// DRAW SET fill, pattern$: the named patterns (anything else is eight numbers).
enum { dpHIGH, dpLOW, dpCHECKERED };
inline constexpr option_word draw_patterns[] = {
    {"HighSolidFill", dpHIGH}, {"LowSolidFill", dpLOW}, {"CheckeredFill", dpCHECKERED}};
// DRAW GET option$, text$, view$.
enum { dgTEXT_WIDTH, dgMAX_TEXT_HEIGHT };
inline constexpr option_word draw_get[] = {{"Text-Width", dgTEXT_WIDTH},
                                           {"Max-Text-Height", dgMAX_TEXT_HEIGHT}};

// MOUSE SET option$.
enum { msHIDE, msSHOW, msOBSCURE };
inline constexpr option_word mouse_set[] = {
    {"Hide", msHIDE}, {"Show", msSHOW}, {"Obscure", msOBSCURE}};

// THREAD GET / THREAD REMOVE option$: "the later match wins".
enum { thTEAM = 1, thTHREAD = 2 };
inline constexpr option_word thread_kinds[] = {{"teamid", thTEAM}, {"threadid", thTHREAD}};

// OPTION SET id$, option$, text$ and OPTION SET id$, option$: one word each.
enum { osLABEL };
inline constexpr option_word option_set_text[] = {{"label", osLABEL}};
enum { osAUTO_RESIZE };
inline constexpr option_word option_set_action[] = {{"auto-resize", osAUTO_RESIZE}};
// OPTION SET id$, option$, value: every word found is applied, in this order.
enum { osENABLED = 1, osFOCUS = 2, osVISIBLE = 4 };
inline constexpr option_word option_set_value[] = {
    {"enabled", osENABLED}, {"focus", osFOCUS}, {"visible", osVISIBLE}};
// OPTION SET id$, option$, x, y.
enum { opRESIZE_TO, opRESIZE_BY, opMOVE_TO, opMOVE_BY };
inline constexpr option_word option_set_point[] = {{"ResizeTo", opRESIZE_TO},
                                                   {"ResizeBy", opRESIZE_BY},
                                                   {"MoveTo", opMOVE_TO},
                                                   {"MoveBy", opMOVE_BY}};

// TEXT SET id$, alignment$.
enum { taLEFT, taCENTER, taRIGHT };
inline constexpr option_word text_alignments[] = {
    {"align-left", taLEFT}, {"align-center", taCENTER}, {"align-right", taRIGHT}};

// SLIDER ..., option$, view$: both words may be given.
enum { soVERTICAL = 1, soTRIANGLE = 2 };
inline constexpr option_word slider_options[] = {{"vertical", soVERTICAL},
                                                 {"triangle", soTRIANGLE}};
// SLIDER SET id$, hashMarks$, count: the last word found wins; none found is both sides.
enum { hmNONE, hmLEFT_TOP, hmRIGHT_BOTTOM, hmBOTH };
inline constexpr option_word slider_hash_marks[] = {{"none", hmNONE},
                                                    {"left", hmLEFT_TOP},
                                                    {"right", hmRIGHT_BOTTOM},
                                                    {"top", hmLEFT_TOP},
                                                    {"bottom", hmRIGHT_BOTTOM}};

// COLORCONTROL GET id$, component$: the last word found wins.
enum { ccRED, ccGREEN, ccBLUE };
inline constexpr option_word colour_components[] = {
    {"Red", ccRED}, {"Green", ccGREEN}, {"Blue", ccBLUE}};

// SCROLLBAR SET id$, option$, position; SCROLLBAR SET id$, option$, a, b and SCROLLBAR GET:
// the orientation, and for two numbers the kind; the later word found wins.
enum { sbVERTICAL, sbHORIZONTAL };
inline constexpr option_word scrollbar_positions[] = {{"Vertical Position", sbVERTICAL},
                                                      {"Horizontal Position", sbHORIZONTAL}};
inline constexpr option_word scrollbar_orientations[] = {{"Vertical", sbVERTICAL},
                                                         {"Horizontal", sbHORIZONTAL}};
enum { sbRANGE, sbSTEPS };
inline constexpr option_word scrollbar_kinds[] = {{"Range", sbRANGE}, {"Steps", sbSTEPS}};

// DRAW BITMAP mode$.
enum { bmCOPY, bmALPHA };
inline constexpr option_word bitmap_modes[] = {{"copy", bmCOPY}, {"alpha", bmALPHA}};
// BITMAP SAVE format$, in the order of platform::ImageFormat.
enum { bfPNG, bfJPEG, bfTGA, bfTIFF, bfPPM, bfBMP };
inline constexpr option_word bitmap_formats[] = {{"png", bfPNG},   {"jpg", bfJPEG}, {"tga", bfTGA},
                                                 {"tiff", bfTIFF}, {"ppm", bfPPM},  {"bmp", bfBMP}};
// BITMAP GET id$, option$, name$: the icon of a file or folder, or of a MIME type.
enum { biPATH, biMIME32, biMIME };
inline constexpr option_word bitmap_icons[] = {
    {"Path", biPATH}, {"Mime32", biMIME32}, {"Mime", biMIME}};
// MENU SET and SUBMENU SET with an item option: the last word of the table found wins.
enum { moDISABLE, moENABLE, moMARK, moPLAIN };
inline constexpr option_word menu_item_options[] = {
    {"disable", moDISABLE}, {"enable", moENABLE}, {"mark", moMARK}, {"plain", moPLAIN}};

// ALERT: the icon of the first type word found (none of them: no icon).
inline constexpr option_word alert_types[] = {
    {"info", 1}, {"idea", 2}, {"warning", 3}, {"stop", 4}};

struct named_table {
    const char *name;
    std::span<const option_word> words;
    option_order order;
};

// Every table, for the test of their order; a new table adds its line here.
inline constexpr named_table option_tables[] = {
    {"WINDOW SET (text)", window_set_text, option_order::first},
    {"WINDOW SET flags", window_flags, option_order::all},
    {"WINDOW SET look", window_looks, option_order::first},
    {"WINDOW SET feel", window_feels, option_order::first},
    {"WINDOW SET (action)", window_set_action, option_order::first},
    {"WINDOW SET (point)", window_set_point, option_order::first},
    {"WINDOW GET", window_get, option_order::first},
    {"VIEW GET", view_get, option_order::first},
    {"DRAW SET colour", draw_colours, option_order::first},
    {"DRAW SET pen colour", draw_pen_colours, option_order::first},
    {"DRAW SET named colour", draw_named_colours, option_order::first},
    {"DRAW SET tint", draw_tints, option_order::first},
    {"DRAW SET pattern", draw_patterns, option_order::first},
    {"DRAW GET", draw_get, option_order::last},
    {"MOUSE SET", mouse_set, option_order::first},
    {"THREAD", thread_kinds, option_order::last},
    {"OPTION SET (text)", option_set_text, option_order::first},
    {"OPTION SET (action)", option_set_action, option_order::first},
    {"OPTION SET (value)", option_set_value, option_order::all},
    {"OPTION SET (point)", option_set_point, option_order::first},
    {"TEXT SET", text_alignments, option_order::first},
    {"SLIDER options", slider_options, option_order::all},
    {"SLIDER SET hash marks", slider_hash_marks, option_order::last},
    {"COLORCONTROL GET", colour_components, option_order::last},
    {"SCROLLBAR SET position", scrollbar_positions, option_order::last},
    {"SCROLLBAR orientation", scrollbar_orientations, option_order::last},
    {"SCROLLBAR SET kind", scrollbar_kinds, option_order::last},
    {"DRAW BITMAP mode", bitmap_modes, option_order::first},
    {"BITMAP SAVE format", bitmap_formats, option_order::first},
    {"BITMAP GET icon", bitmap_icons, option_order::first},
    {"MENU SET (item option)", menu_item_options, option_order::last},
    {"ALERT type", alert_types, option_order::first},
};
} // namespace options
