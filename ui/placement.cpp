#include "ui/placement.h"

#include <algorithm>

namespace ui::detail {

namespace {

// The new start of a span of `length` from `start`, within [low, high).
int placeSpan(int start, int length, int low, int high)
{
    if (length >= high - low)
        return low;
    return std::clamp(start, low, high - length);
}

} // namespace

TRect placeInWorkArea(const TRect& window, const TRect& workArea)
{
    if (workArea.Right <= workArea.Left || workArea.Bottom <= workArea.Top)
        return window;
    const int width = window.Right - window.Left;
    const int height = window.Bottom - window.Top;
    const int left = placeSpan(window.Left, width, workArea.Left, workArea.Right);
    const int top = placeSpan(window.Top, height, workArea.Top, workArea.Bottom);
    return {left, top, left + width, top + height};
}

} // namespace ui::detail
