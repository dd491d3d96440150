// SPDX-License-Identifier: MIT
// Which key presses reach OnKeyPress, and as what: one table for every back
// end's key translation. Each row gives the key by its virtual-key code, the
// modifiers held, and the text the platform gives the press (as X11 does);
// `typed` is what the handler must see. `qtKey` is the same key as Qt numbers
// it (Qt::Key), which the Qt suite presses and checks the back end's mapping
// of; Qt::Key_unknown (0x01ffffff) where Qt has no key for it.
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
    int qtKey = 0;
};

inline constexpr KeyCase all[] = {
    {"letter", 'A', 0, U"a", U"a", 0x41},
    {"shift_letter", 'A', ui::ssShift, U"A", U"A", 0x41},
    {"digit", '7', 0, U"7", U"7", 0x37},
    {"last_letter", 'Z', 0, U"z", U"z", 0x5a},
    {"first_digit", '0', 0, U"0", U"0", 0x30},
    {"last_digit", '9', 0, U"9", U"9", 0x39},
    {"space", ui::vkSpace, 0, U" ", U" ", 0x20},
    {"ctrl_letter", 'A', ui::ssCtrl, U"\x01", U"\x01", 0x41},
    {"ctrl_shift_letter", 'D', ui::ssCtrl | ui::ssShift, U"\x04", U"\x04", 0x44},
    // The platform may give Ctrl+letter no text, or the letter itself.
    {"ctrl_letter_given_the_letter", 'S', ui::ssCtrl, U"s", U"\x13", 0x53},
    {"ctrl_digit", '1', ui::ssCtrl, U"1", U"", 0x31},
    {"ctrl_backspace", ui::vkBack, ui::ssCtrl, U"\b", U"\x7f", 0x01000003},
    {"ctrl_enter", ui::vkReturn, ui::ssCtrl, U"\r", U"\n", 0x01000004},
    // Alt without Ctrl makes a system key: it must not steer.
    {"alt_letter", 'A', ui::ssAlt, U"a", U"", 0x41},
    {"alt_shift_letter", 'W', ui::ssAlt | ui::ssShift, U"W", U"", 0x57},
    // AltGr arrives as Ctrl+Alt and types what the layout says.
    {"altgr_letter", 'Q', ui::ssCtrl | ui::ssAlt, U"@", U"@", 0x51},
    {"enter", ui::vkReturn, 0, U"\r", U"\r", 0x01000004},
    {"escape", ui::vkEscape, 0, U"\x1b", U"\x1b", 0x01000000},
    {"backspace", ui::vkBack, 0, U"\b", U"\b", 0x01000003},
    // X11 gives Delete the text U+007F; Windows types nothing for it.
    {"delete", ui::vkDelete, 0, U"\x7f", U"", 0x01000007},
    {"insert", ui::vkInsert, 0, U"", U"", 0x01000006},
    {"left", ui::vkLeft, 0, U"", U"", 0x01000012},
    {"up", ui::vkUp, 0, U"", U"", 0x01000013},
    {"right", ui::vkRight, 0, U"", U"", 0x01000014},
    {"down", ui::vkDown, 0, U"", U"", 0x01000015},
    {"home", ui::vkHome, 0, U"", U"", 0x01000010},
    {"end", ui::vkEnd, 0, U"", U"", 0x01000011},
    {"page_up", ui::vkPrior, 0, U"", U"", 0x01000016},
    {"page_down", ui::vkNext, 0, U"", U"", 0x01000017},
    {"f1", ui::vkF1, 0, U"", U"", 0x01000030},
    {"f12", ui::vkF1 + 11, 0, U"", U"", 0x0100003b},
    {"f24", ui::vkF24, 0, U"", U"", 0x01000047},
    {"pause", ui::vkPause, 0, U"", U"", 0x01000008},
    {"f5_with_text", ui::vkF1 + 4, 0, U"\x1b[15~", U"", 0x01000034},
    {"shift_alone", ui::vkShift, ui::ssShift, U"", U"", 0x01000020},
    {"ctrl_alone", ui::vkControl, ui::ssCtrl, U"", U"", 0x01000021},
    {"caps_lock", ui::vkCapital, 0, U"", U"", 0x01000024},
    {"e_acute", 0, 0, U"\u00e9", U"\u00e9", 0xc9},
    {"beyond_16_bits", 0, 0, U"\U0001F600", U"\U0001F600", 0x01ffffff},
};

// Names a row in a test's output.
inline void PrintTo(const KeyCase& press, std::ostream* out)
{
    *out << press.name;
}

} // namespace keycases
