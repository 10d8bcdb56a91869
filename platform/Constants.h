// The constants of the desktop layer that programs name by word: window looks, feels and
// flags, and the resizing (follow) modes. They keep the values of the platform the programs
// were written for. No Qt, so option tables and tests use them too.
#pragma once

#include <cstdint>

namespace platform
{

constexpr int B_TITLED_WINDOW_LOOK = 1, B_DOCUMENT_WINDOW_LOOK = 11, B_FLOATING_WINDOW_LOOK = 7,
              B_MODAL_WINDOW_LOOK = 3, B_BORDERED_WINDOW_LOOK = 20, B_NO_BORDER_WINDOW_LOOK = 19;
constexpr int B_NORMAL_WINDOW_FEEL = 0, B_MODAL_APP_WINDOW_FEEL = 1, B_MODAL_ALL_WINDOW_FEEL = 3,
              B_FLOATING_APP_WINDOW_FEEL = 4, B_FLOATING_ALL_WINDOW_FEEL = 6;
constexpr std::uint32_t B_NOT_MOVABLE = 0x1, B_NOT_CLOSABLE = 0x20, B_NOT_ZOOMABLE = 0x40,
                        B_NOT_MINIMIZABLE = 0x4000, B_NOT_H_RESIZABLE = 0x4,
                        B_NOT_V_RESIZABLE = 0x8, B_WILL_ACCEPT_FIRST_CLICK = 0x10,
                        B_NO_WORKSPACE_ACTIVATION = 0x100, B_ASYNCHRONOUS_CONTROLS = 0x80000;

constexpr std::uint32_t B_FOLLOW_NONE = 0, B_FOLLOW_LEFT = 0x0202, B_FOLLOW_RIGHT = 0x0404,
                        B_FOLLOW_LEFT_RIGHT = 0x0204, B_FOLLOW_H_CENTER = 0x0505,
                        B_FOLLOW_TOP = 0x1010, B_FOLLOW_BOTTOM = 0x3030,
                        B_FOLLOW_TOP_BOTTOM = 0x1030, B_FOLLOW_V_CENTER = 0x5050,
                        B_FOLLOW_ALL = 0x1234;

} // namespace platform
