// SPDX-License-Identifier: MIT
#include "board.h"

namespace tela {

char directionForKey(char32_t typed)
{
    switch (typed) {
    case U'a': return dir::left;
    case U'd': return dir::right;
    case U's': return dir::down;
    case U'w': return dir::up;
    default: return dir::still;
    }
}

void Game::movePlayer()
{
    const int col = state.playerCol;
    const int row = state.playerRow;
    // Outside the board reads as cleared and so counts as free; the edge checks
    // below are what keep the player on the board. Row 0 is never read upwards.
    const bool upFree = row > 0 && readCell(col, row - 1) != cell::wall;
    const bool downFree = readCell(col, row + 1) != cell::wall;
    const bool leftFree = readCell(col - 1, row) != cell::wall;
    const bool rightFree = readCell(col + 1, row) != cell::wall;

    switch (state.direction) {
    case dir::down:
        if (row != state.rowCount - 1 && downFree)
            stepPlayer(0, +1);
        break;
    case dir::left:
        if (col != 0 && leftFree)
            stepPlayer(-1, 0);
        break;
    case dir::right:
        if (col != state.colCount - 1 && rightFree)
            stepPlayer(+1, 0);
        break;
    case dir::up:
        if (row != 0 && upFree)
            stepPlayer(0, -1);
        break;
    default: break;
    }
}

// The cell left becomes cleared whatever it held by now (the enemy may have
// stepped onto the player), and the cell entered is overwritten whatever it held.
void Game::stepPlayer(int dcol, int drow)
{
    writeCell(state.playerCol, state.playerRow, cell::cleared);
    writeCell(state.playerCol + dcol, state.playerRow + drow, cell::player);
    state.playerCol += dcol;
    state.playerRow += drow;
}

} // namespace tela
