// The shortcut texts of MENU, SUBMENU and SHORTCUT: the key is the last character, and the
// letters "s", "c" and "o" before it add shift, control and option. No Qt, so the unit
// tests read the rules directly.
#pragma once

#include <cstdint>
#include <string_view>

namespace shortcut_text
{

// The modifier bits, with the values of the platform the programs were written for. The
// command key is part of every menu and window shortcut.
constexpr unsigned B_SHIFT_KEY = 0x1, B_COMMAND_KEY = 0x2, B_CONTROL_KEY = 0x4, B_OPTION_KEY = 0x40;

struct parsed {
    char32_t key = 0;       // a Unicode code point; 0 means no shortcut
    unsigned modifiers = 0; // B_SHIFT_KEY, B_CONTROL_KEY, B_OPTION_KEY (never command)
};

// The start of the last UTF-8 character of `text` (which is not empty).
inline std::size_t last_character(std::string_view text)
{
    std::size_t start = text.size() - 1;
    // At most three continuation bytes belong to one character.
    for (int back = 0;
         back < 3 && start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; back++)
        start--;
    return start;
}

// The code point of the UTF-8 character `text`; a byte that starts no valid sequence is
// taken as the character of its own value.
inline char32_t decode(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned first = byte(0);
    std::size_t length = first < 0x80             ? 1
                         : (first & 0xE0) == 0xC0 ? 2
                         : (first & 0xF0) == 0xE0 ? 3
                         : (first & 0xF8) == 0xF0 ? 4
                                                  : 0;
    if (length == 0 || length != text.size())
        return first;
    if (length == 1)
        return first;
    char32_t code = first & (0x7F >> length);
    for (std::size_t i = 1; i < length; i++) {
        if ((byte(i) & 0xC0) != 0x80)
            return first;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    return code;
}

// Parses a shortcut text. "" gives no shortcut; one character is the key alone; in a longer
// text each of s, c and o (either case) that occurs before the last character adds its
// modifier, and the last character is the key ("CS" is S with control only).
inline parsed parse(std::string_view text)
{
    parsed result;
    if (text.empty())
        return result;
    const std::size_t last = last_character(text);
    result.key = decode(text.substr(last));
    const std::string_view before = text.substr(0, last);
    const auto has = [&](char lower) {
        return before.find(lower) != std::string_view::npos ||
               before.find(static_cast<char>(lower - 'a' + 'A')) != std::string_view::npos;
    };
    if (has('s'))
        result.modifiers |= B_SHIFT_KEY;
    if (has('c'))
        result.modifiers |= B_CONTROL_KEY;
    if (has('o'))
        result.modifiers |= B_OPTION_KEY;
    return result;
}

} // namespace shortcut_text
