// SPDX-License-Identifier: MIT
#include "ui/keys.h"

namespace ui::detail {

namespace {

// Turns a key press into the characters it types by a chain of early returns: Alt without Ctrl,
// then keys that type nothing, then Ctrl without Alt. Only a press that passes all three keeps the
// platform's text.
bool typesNoCharacter(int key)
{
    return (key >= vkShift && key <= vkCapital)
        || (key >= vkPrior && key <= 0x2F) // navigation, Insert, Delete
        || (key >= 0x5B && key <= 0x5D) // the Windows and menu keys
        || (key >= vkF1 && key <= vkF24) || key == 0x90 || key == 0x91; // Num Lock, Scroll Lock
}

} // namespace

std::u32string typedCharacters(int virtualKey, TShiftState shift, std::u32string_view platformText)
{
    const bool ctrl = (shift & ssCtrl) != 0;
    const bool alt = (shift & ssAlt) != 0;
    if (alt && !ctrl)
        return {};
    if (typesNoCharacter(virtualKey))
        return {};
    if (ctrl && !alt) {
        // Ctrl+C: 'C' is 67 and 'A' 65, so 67 - 65 + 1 gives 3.
        if (virtualKey >= 'A' && virtualKey <= 'Z')
            return std::u32string(1, char32_t(virtualKey - 'A' + 1));
        if (virtualKey == vkBack)
            return U"\x7f";
        if (virtualKey == vkReturn)
            return U"\n";
        return {};
    }
    return std::u32string(platformText);
}

} // namespace ui::detail
