// SPDX-License-Identifier: MIT
#include "ui/placement.h"

#include <algorithm>
#include <climits>

namespace ui::detail {

namespace {

// The new start of a span of `length` from `start`, within [low, high). In
// long long: a work area may span the whole range of int.
long long placeSpan(long long start, long long length, long long low, long long high)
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
    const long long width = (long long)window.Right - window.Left;
    const long long height = (long long)window.Bottom - window.Top;
    if (width < 0 || height < 0)
        return window;
    const long long left = placeSpan(window.Left, width, workArea.Left, workArea.Right);
    const long long top = placeSpan(window.Top, height, workArea.Top, workArea.Bottom);
    // Its start is in the area; its end past int only for a window as wide.
    if (left + width > INT_MAX || top + height > INT_MAX)
        return window;
    return {int(left), int(top), int(left + width), int(top + height)};
}

} // namespace ui::detail
