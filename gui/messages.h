// The texts of GUI errors: every report goes through Error (id, kind) or ErrorGen with one
// of these. A changed word is a changed interface.
#pragma once

namespace gui_text
{
constexpr const char *UNABLE_TO_LOCK = "Unable to lock window";
constexpr const char *UNKNOWN_OPTION = "Unknown option";
constexpr const char *UNKNOWN_OPTION_THREAD = "Unknown Option"; // THREAD GET and THREAD REMOVE
constexpr const char *INVALID_OPTION = "Invalid option";
constexpr const char *INVALID_COLOR = "Invalid color";
constexpr const char *ITEM_NOT_FOUND = "Item not found";
constexpr const char *OUT_OF_BOUNDS = "Out of bounds";
constexpr const char *VIEW_NOT_FOUND = "View not found";
constexpr const char *UNKNOWN_TYPE = "Unknown type";
constexpr const char *SCROLLBAR_NOT_VALID = "SCROLLBAR is not valid!";
constexpr const char *NOT_WORKING_YET = "Sorry, this command is not working yet";
constexpr const char *NOT_COMPILED = "tov was not compiled with this command!";

// Kind names of the targets in "is not of type" reports.
constexpr const char *KIND_VIEW = "VIEW";
constexpr const char *KIND_DRAW_TARGET = "VIEW, BITMAP or CANVAS";
constexpr const char *KIND_VIEW_OR_CANVAS = "VIEW or CANVAS";
constexpr const char *KIND_CONTROL = "CONTROL";
constexpr const char *KIND_CONTROL_OR_DROPBOX = "CONTROL or DROPBOX";
constexpr const char *KIND_CHECKBOX = "CHECKBOX";
constexpr const char *KIND_RADIOBUTTON = "RADIOBUTTON";
constexpr const char *KIND_TEXT = "TEXT";
constexpr const char *KIND_TEXTCONTROL = "TEXTCONTROL";
constexpr const char *KIND_SLIDER = "SLIDER";
constexpr const char *KIND_COLORCONTROL = "COLORCONTROL";
constexpr const char *KIND_STATUSBAR = "STATUSBAR";
constexpr const char *KIND_SCROLLBAR = "SCROLLBAR";
constexpr const char *KIND_LISTBOX = "LISTBOX";
constexpr const char *KIND_DROPBOX = "DROPBOX";
constexpr const char *KIND_TREEBOX = "TREEBOX";
constexpr const char *KIND_BITMAP = "BITMAP";
constexpr const char *KIND_BITMAP_OR_CANVAS = "BITMAP or CANVAS";
} // namespace gui_text
