// SPDX-License-Identifier: MIT
#include "ui/qt/qt_keys.h"

namespace ui::qt {

// Translates Qt modifier flags and key codes into shift-state bits and Win32 virtual-key codes by
// stateless lookup; modifiers other than Shift, Alt and Control are dropped.
TShiftState shiftState(Qt::KeyboardModifiers modifiers)
{
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (modifiers & Qt::AltModifier)
        shift |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    return shift;
}

int virtualKey(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey; // Win32 uses the upper-case letter and the digit as they are.
    // Both sides number the function keys consecutively, so the offset carries over: F5 gives 0x70
    // + 4 = 0x74, F24 gives 0x87.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 0x70 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return vkBack;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as this separate key; folded into Tab, it differs only by ssShift.
    case Qt::Key_Backtab: return vkTab;
    case Qt::Key_Return:
    // The keypad's Enter, which Qt keeps apart from Return.
    case Qt::Key_Enter: return vkReturn;
    case Qt::Key_Escape: return vkEscape;
    case Qt::Key_Space: return vkSpace;
    case Qt::Key_PageUp: return vkPrior;
    case Qt::Key_PageDown: return vkNext;
    case Qt::Key_End: return vkEnd;
    case Qt::Key_Home: return vkHome;
    case Qt::Key_Left: return vkLeft;
    case Qt::Key_Up: return vkUp;
    case Qt::Key_Right: return vkRight;
    case Qt::Key_Down: return vkDown;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    // Punctuation and F25 upwards also end here.
    default: return 0;
    }
}

} // namespace ui::qt
