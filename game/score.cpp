// SPDX-License-Identifier: MIT
#include "board.h"

#include <charconv>

namespace tela {

void Game::updateScore()
{
    int cleared = 0;
    int trail = 0;
    // Counted without a branch on the text: the board mixes dots, trail and
    // cleared cells at random, and a guessed branch would miss on many of them.
    for (int r = 0; r < state.rowCount; ++r) {
        for (const std::string& text : boardRow(r)) {
            cleared += text.empty();
            trail += text == cell::trail;
        }
    }
    // to_chars rather than to_string: the tick should not touch the heap for this.
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, cleared - trail).ptr;
    window_.setScoreCaption(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

} // namespace tela
