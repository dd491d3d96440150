// SPDX-License-Identifier: MIT
// Qt's keys in the terms of our component layer.
#pragma once

#include "ui/keys.h"

#include <QKeyEvent>

namespace ui::qt {

TShiftState shiftState(Qt::KeyboardModifiers modifiers);
// The Win32 virtual-key code of a Qt key, or 0 for a key that has none here.
int virtualKey(int qtKey);

} // namespace ui::qt
