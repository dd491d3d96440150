// SPDX-License-Identifier: MIT
// What the board says to a player who cannot see it: the words a screen reader
// speaks for each cell, and the answers of the reading keys.
#pragma once

#include "game/board.h"

#include <optional>
#include <string>
#include <string_view>

namespace tela::reading {

// A word for each kind of cell; a text the rules never write is read as it is.
std::string cellName(std::string_view text);
// Where a cell lies, as far as asked: "column 3", "row 2", "column 3, row 2",
// or nothing. Counted from 1, as the keys' answers count.
std::string cellPlace(int col, int row, bool newCol, bool newRow);

// Where the player is, and the four cells around: "column 11, row 1; left
// dot, right dot, up edge, down wall". Rows and columns count from 1, as a
// screen reader counts the table's.
std::string whereAmI(const Game& game);
// The player's row or column, runs of the same cell told once: "row 1: 10
// dots, you, 9 dots".
std::string playerRow(const Game& game);
std::string playerColumn(const Game& game);
// The score and the way from the player to the enemy: "score 9; enemy 3
// right, 2 down".
std::string scoreAndEnemy(const Game& game, std::string_view score);
// Which of the four neighbours of the player holds the enemy, if any: "up",
// "down", "left" or "right".
std::optional<std::string> enemyBeside(const Game& game);

} // namespace tela::reading
