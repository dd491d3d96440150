// SPDX-License-Identifier: MIT
// Keys and modifiers in the terms of the component layer, and the one rule of
// which key presses type a character.
#pragma once

#include <string>
#include <string_view>

namespace ui {

// Modifier keys and mouse buttons held during an input event.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;
constexpr TShiftState ssLeft = 8;

// Keys by their Win32 virtual-key codes; letters and digits are their upper-case
// character.
enum TKey : int {
    vkBack = 0x08,
    vkTab = 0x09,
    vkReturn = 0x0D,
    vkShift = 0x10,
    vkControl = 0x11,
    vkMenu = 0x12,
    vkPause = 0x13,
    vkCapital = 0x14,
    vkEscape = 0x1B,
    vkSpace = 0x20,
    vkPrior = 0x21,
    vkNext = 0x22,
    vkEnd = 0x23,
    vkHome = 0x24,
    vkLeft = 0x25,
    vkUp = 0x26,
    vkRight = 0x27,
    vkDown = 0x28,
    vkInsert = 0x2D,
    vkDelete = 0x2E,
    vkF1 = 0x70,
    vkF24 = 0x87,
};

namespace detail {

// The characters a key press types, as Windows has it, from the key, the
// modifiers held and the text the platform says the press produced. Every back
// end whose platform does not follow these rules itself filters through this,
// so that the same key press reaches OnKeyPress, or does not, everywhere:
// - Alt without Ctrl makes a system key, which types nothing;
// - Ctrl with a letter types that letter's control character (Ctrl+A is 1),
//   with Backspace DEL, with Enter a line feed; with anything else nothing;
// - keys such as Delete, the arrows and the function keys type nothing,
//   whatever text the platform gives them (X11 gives Delete U+007F);
// - otherwise, and with Ctrl+Alt (AltGr), the platform's text as it stands.
std::u32string typedCharacters(int virtualKey, TShiftState shift, std::u32string_view platformText);

} // namespace detail

} // namespace ui
