// SPDX-License-Identifier: MIT
// Where a window goes on the screen it is shown on.
#pragma once

#include "ui/graphics.h"

namespace ui::detail {

// The window keeps its place where it lies wholly inside the work area. Where
// it does not, it moves, never changing its size, so that as much of it as
// possible is inside; a window larger than the area keeps its top-left corner
// in view, where the title bar and the close button are. An empty work area
// (the back end knows none) leaves the window where it is.
TRect placeInWorkArea(const TRect& window, const TRect& workArea);

} // namespace ui::detail
