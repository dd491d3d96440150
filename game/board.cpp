#include "board.h"

namespace tela {

std::string_view Game::readCell(int col, int row) const
{
    if (col < 0 || col >= state.colCount || row < 0 || row >= state.rowCount)
        return cell::cleared;
    return window_.cellText(col, row);
}

void Game::writeCell(int col, int row, std::string_view text)
{
    window_.setCellText(col, row, text);
}

} // namespace tela
