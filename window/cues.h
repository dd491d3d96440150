// SPDX-License-Identifier: MIT
// What a tick says by ear: which sounds the game plays for what happened,
// and where the enemy's roll stands in stereo. What each sound is like is the
// layer's (ui/sound.h); when each is played is the form's, decided here.
#pragma once

#include "game/board.h"
#include "ui/sound.h"

#include <optional>
#include <string_view>

namespace tela::cues {

// The cue of the enemy's roll, heard from the player: `dcol` columns to the
// right of the player (left when negative), `drow` rows below (above when
// negative). It stands left or right as the enemy does, a whole side at ten
// columns or more; it is a semitone higher for each row above, lower for each
// below; and it is louder the closer the enemy stands, loudest beside the
// player, never silent across the board.
ui::TCue roll(int dcol, int drow);

// What became of the player's step in a tick.
enum class Step {
    // Standing still: no step was asked for.
    None,
    // Onto a cell with nothing to clear.
    Moved,
    // Onto a dot, which it cleared.
    Cleared,
    // Into a wall or the board's edge: the player did not move.
    Blocked,
};

// The step of a tick, from the state before it, the text of the cell the
// player was steered towards (before the tick), and the state after.
Step stepOf(const GameState& before, std::string_view ahead, const GameState& after);

// The cell the player's direction points at, from `state`; nullopt when the
// player stands still.
struct Cell {
    int col = 0;
    int row = 0;
};
std::optional<Cell> ahead(const GameState& state);

// Where the enemy stands on the board, if it does.
std::optional<Cell> findEnemy(const Game& game);

} // namespace tela::cues
