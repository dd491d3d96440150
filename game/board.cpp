// SPDX-License-Identifier: MIT
#include "board.h"

namespace tela {

// Unlike readCell, this checks no bounds: callers must pass a cell inside the board.
void Game::writeCell(int col, int row, std::string_view text)
{
    window_.setCellText(col, row, text);
}

void Game::tick()
{
    movePlayer();
    updateScore();
    moveEnemy();
}

} // namespace tela
