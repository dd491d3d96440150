// SPDX-License-Identifier: MIT
#include "window/cues.h"

#include <algorithm>
#include <cstdlib>

namespace tela::cues {

namespace {

// The columns across which the roll moves from the middle to one side: half
// the board's width, so that a step left or right is heard anywhere near.
constexpr double panColumns = 10;
// The distance, in steps, at which the roll is quietest, and how quiet then.
constexpr double farSteps = 20;
constexpr double farLevel = 0.25;

} // namespace

ui::TCue roll(int dcol, int drow)
{
    ui::TCue cue;
    cue.kind = ui::TCueKind::Roll;
    cue.pan = std::clamp(dcol / panColumns, -1.0, 1.0);
    cue.pitch = -drow;
    // Steps as the player and the enemy move, one cell at a time; beside is
    // one step away.
    const double steps = std::min(farSteps, double(std::abs(dcol) + std::abs(drow)));
    cue.level = 1 - (1 - farLevel) * std::max(0.0, steps - 1) / (farSteps - 1);
    return cue;
}

std::optional<Cell> ahead(const GameState& state)
{
    switch (state.direction) {
    case dir::left: return Cell {state.playerCol - 1, state.playerRow};
    case dir::right: return Cell {state.playerCol + 1, state.playerRow};
    case dir::up: return Cell {state.playerCol, state.playerRow - 1};
    case dir::down: return Cell {state.playerCol, state.playerRow + 1};
    default: return std::nullopt;
    }
}

Step stepOf(const GameState& before, std::string_view aheadText, const GameState& after)
{
    if (!ahead(before))
        return Step::None;
    if (after.playerCol == before.playerCol && after.playerRow == before.playerRow)
        return Step::Blocked;
    return aheadText == cell::dot ? Step::Cleared : Step::Moved;
}

std::optional<Cell> findEnemy(const Game& game)
{
    for (int r = 0; r < game.state.rowCount; ++r)
        for (int c = 0; c < game.state.colCount; ++c)
            if (game.readCell(c, r) == cell::enemy)
                return Cell {c, r};
    return std::nullopt;
}

} // namespace tela::cues
