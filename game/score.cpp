#include "board.h"

#include <charconv>

namespace tela {

void Game::updateScore()
{
    int cleared = 0;
    int trail = 0;
    for (int r = 0; r < state.rowCount; ++r) {
        for (int c = 0; c < state.colCount; ++c) {
            const std::string_view text = readCell(c, r);
            if (text == cell::cleared)
                ++cleared;
            else if (text == cell::trail)
                ++trail;
        }
    }
    // to_chars rather than to_string: the tick should not touch the heap for this.
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, cleared - trail).ptr;
    window_.setScoreCaption(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

} // namespace tela
