// SPDX-License-Identifier: MIT
#include "board.h"

namespace tela {

namespace {

constexpr int startCol = 10;
constexpr int startRow = 0;
constexpr int enemyStartCol = 17;
constexpr int enemyStartRow = 7;

// Posts at columns 5 and 15 on even rows; bars from column 7 to 13 on odd rows,
// with gaps at columns 9 and 11 in rows 7 and 9.
bool isWall(int col, int row)
{
    if (row % 2 == 0)
        return col == 5 || col == 15;
    if (col < 7 || col > 13)
        return false;
    const bool gapRow = row == 7 || row == 9;
    const bool gapCol = col == 9 || col == 11;
    return !(gapRow && gapCol);
}

} // namespace

void Game::fillBoard()
{
    for (int r = 0; r < state.rowCount; ++r)
        for (int c = 0; c < state.colCount; ++c)
            writeCell(c, r, cell::dot);
}

void Game::layBoard()
{
    fillBoard();
    for (int r = 0; r < state.rowCount; ++r)
        for (int c = 0; c < state.colCount; ++c)
            if (isWall(c, r))
                writeCell(c, r, cell::wall);
    writeCell(enemyStartCol, enemyStartRow, cell::enemy);
}

void Game::startGame(std::int32_t gridRowCount, std::int32_t gridColCount)
{
    state.rowCount = gridRowCount;
    state.colCount = gridColCount;
    state.direction = dir::start;
    state.playerCol = startCol;
    state.playerRow = startRow;
    layBoard();
    writeCell(startCol, startRow, cell::player);
}

} // namespace tela
