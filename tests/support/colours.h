// SPDX-License-Identifier: MIT
// The one colour the game's form paints of its own, as every suite that looks
// at the board expects it: the enemy's solid square. The tests that paint a
// cell through OnDrawCell use it too, so a square on any grid reads the same.
#pragma once

#include "ui/graphics.h"

namespace testforms {

inline constexpr ui::TColor enemyColour = ui::RGBColor(75, 10, 148);

} // namespace testforms
