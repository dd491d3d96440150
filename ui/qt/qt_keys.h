// Qt's keys in the terms of our component layer.
#pragma once

#include "ui/controls.h"

#include <QKeyEvent>

#include <vector>

namespace ui::qt {

TShiftState shiftState(Qt::KeyboardModifiers modifiers);
// The Win32 virtual-key code of a Qt key, or 0 for a key that has none here.
int virtualKey(int qtKey);
// The characters a key press types, as code points. Ctrl with a letter types
// the control character of that letter, as it does on Windows, whatever text
// the platform put in the event.
std::vector<char32_t> typedCharacters(const QKeyEvent& event);

} // namespace ui::qt
