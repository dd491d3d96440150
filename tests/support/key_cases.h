// SPDX-License-Identifier: MIT
// Which key presses reach OnKeyPress, and as what: one table for every back
// end's key translation. Each row gives the key by its virtual-key code, the
// modifiers held, and the text the platform gives the press (as X11 does);
// `typed` is what the handler must see.
#pragma once

#include "ui/keys.h"

#include <ostream>
#include <string_view>

namespace keycases {

struct KeyCase {
    std::string_view name;
    int key = 0;
    ui::TShiftState shift = 0;
    std::u32string_view platformText;
    std::u32string_view typed;
};

inline constexpr KeyCase all[] = {
    {"letter", 'A', 0, U"a", U"a"},
    {"shift_letter", 'A', ui::ssShift, U"A", U"A"},
    {"digit", '7', 0, U"7", U"7"},
    {"space", ui::vkSpace, 0, U" ", U" "},
    {"ctrl_letter", 'A', ui::ssCtrl, U"\x01", U"\x01"},
    {"ctrl_shift_letter", 'D', ui::ssCtrl | ui::ssShift, U"\x04", U"\x04"},
    // The platform may give Ctrl+letter no text, or the letter itself.
    {"ctrl_letter_given_the_letter", 'S', ui::ssCtrl, U"s", U"\x13"},
    {"ctrl_digit", '1', ui::ssCtrl, U"1", U""},
    {"ctrl_backspace", ui::vkBack, ui::ssCtrl, U"\b", U"\x7f"},
    {"ctrl_enter", ui::vkReturn, ui::ssCtrl, U"\r", U"\n"},
    // Alt without Ctrl makes a system key: it must not steer.
    {"alt_letter", 'A', ui::ssAlt, U"a", U""},
    {"alt_shift_letter", 'W', ui::ssAlt | ui::ssShift, U"W", U""},
    // AltGr arrives as Ctrl+Alt and types what the layout says.
    {"altgr_letter", 'Q', ui::ssCtrl | ui::ssAlt, U"@", U"@"},
    {"enter", ui::vkReturn, 0, U"\r", U"\r"},
    {"escape", ui::vkEscape, 0, U"\x1b", U"\x1b"},
    {"backspace", ui::vkBack, 0, U"\b", U"\b"},
    // X11 gives Delete the text U+007F; Windows types nothing for it.
    {"delete", ui::vkDelete, 0, U"\x7f", U""},
    {"insert", ui::vkInsert, 0, U"", U""},
    {"left", ui::vkLeft, 0, U"", U""},
    {"up", ui::vkUp, 0, U"", U""},
    {"right", ui::vkRight, 0, U"", U""},
    {"down", ui::vkDown, 0, U"", U""},
    {"home", ui::vkHome, 0, U"", U""},
    {"page_down", ui::vkNext, 0, U"", U""},
    {"f1", ui::vkF1, 0, U"", U""},
    {"f5_with_text", ui::vkF1 + 4, 0, U"\x1b[15~", U""},
    {"shift_alone", ui::vkShift, ui::ssShift, U"", U""},
    {"caps_lock", ui::vkCapital, 0, U"", U""},
    {"e_acute", 0, 0, U"\u00e9", U"\u00e9"},
    {"beyond_16_bits", 0, 0, U"\U0001F600", U"\U0001F600"},
};

// Names a row in a test's output.
inline void PrintTo(const KeyCase& press, std::ostream* out)
{
    *out << press.name;
}

} // namespace keycases
