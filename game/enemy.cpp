// SPDX-License-Identifier: MIT
#include "board.h"

#include <chrono>

namespace tela {

namespace {

// The enemy keeps off the last column and the last row. These are fixed, not
// taken from the board's size.
constexpr int enemyMaxCol = 18;
constexpr int enemyMaxRow = 16;

std::string_view offsetText(int offset)
{
    return offset < 0 ? "-1" : offset == 0 ? "0" : "1";
}

} // namespace

int offsetForRoll(double roll)
{
    if (roll < 0.4)
        return -1;
    if (roll < 0.6)
        return 0;
    return +1;
}

void ClockRandom::reseed()
{
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch();
    numbers_.seed(
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

// The scan order matters: a step down lands in the row the scan visits next, so a
// downward roll repeats until it is refused, while any other step happens once
// because the scan of that row ends after a move.
void Game::moveEnemy()
{
    random_.reseed();
    const int dx = offsetForRoll(random_.draw());
    const int dy = offsetForRoll(random_.draw());
    window_.appendLog(offsetText(dx));

    bool seen = false;
    for (int r = 0; r < state.rowCount; ++r) {
        const std::span<const std::string> row = boardRow(r);
        for (int c = 0; c < int(row.size()); ++c) {
            if (row[std::size_t(c)] != cell::enemy)
                continue;
            seen = true;
            const int tc = c + dx;
            const int tr = r + dy;
            const std::string_view target = readCell(tc, tr);
            if (target != cell::wall && tc >= 0 && tc <= enemyMaxCol && tr >= 0 && tr <= enemyMaxRow) {
                writeCell(c, r, cell::trail);
                writeCell(tc, tr, cell::enemy);
                break;
            }
            if (target == cell::player)
                gameOver();
        }
    }
    if (!seen)
        gameOver();
}

void Game::gameOver()
{
    window_.stopTimer();
    window_.showMessageBox("Game Over", ":/");
    window_.terminate();
}

} // namespace tela
