// SPDX-License-Identifier: MIT
// The rules of tela: the board, the game state and the operations over them.
//
// Nothing here knows about a toolkit. The rules see the window only through
// `Window` and draw their dice only from `Random`, so the same code runs under
// any front end and under tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tela {

// The texts a cell can hold. Comparisons are exact and case-sensitive.
namespace cell {
inline constexpr std::string_view dot = "*";
inline constexpr std::string_view wall = "X";
inline constexpr std::string_view player = "P";
inline constexpr std::string_view enemy = "F";
inline constexpr std::string_view trail = "~";
inline constexpr std::string_view cleared = "";
} // namespace cell

// Direction codes. `start` is deliberately upper case so that it matches none of
// the move codes: the player stands still until the first key.
namespace dir {
inline constexpr char left = 'l';
inline constexpr char right = 'r';
inline constexpr char up = 'u';
inline constexpr char down = 'd';
inline constexpr char still = 'n';
inline constexpr char start = 'D';
} // namespace dir

// The board's texts where the window keeps them, row after row.
using CellTexts = std::vector<std::string>;

// The operations the rules need from the window, and nothing more.
class Window {
public:
    virtual ~Window() = default;

    // Asked once, when the game is made: the rules read the cells from here
    // directly, since a tick reads some 700 of them. It must live as long as the
    // window, and hold the board row after row once the game has started.
    virtual const CellTexts& cellTexts() const = 0;
    // Only ever called inside the board.
    virtual void setCellText(int col, int row, std::string_view text) = 0;

    virtual void stopTimer() = 0;
    // Modal: returns once the box has been dismissed.
    virtual void showMessageBox(std::string_view text, std::string_view caption) = 0;
    // Takes effect when the running handler has returned to the message loop.
    virtual void terminate() = 0;
    virtual void appendLog(std::string_view line) = 0;
    virtual void setScoreCaption(std::string_view caption) = 0;
};

// Where the enemy's dice come from.
class Random {
public:
    virtual ~Random() = default;
    virtual void reseed() = 0;
    // Uniform in [0, 1); never 1.
    virtual double draw() = 0;
};

// SplitMix64: cheap to seed, and seeds that differ only in their low bits still
// give unrelated outputs, which is what a clock seed every tick needs. A fixed
// seed replays the same numbers, for tests and benchmarks.
class SplitMix64 {
public:
    constexpr SplitMix64() = default;
    constexpr explicit SplitMix64(std::uint64_t seed)
        : state_(seed)
    {
    }

    constexpr void seed(std::uint64_t seed) { state_ = seed; }

    constexpr std::uint64_t next()
    {
        state_ += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // The top 53 bits scaled by 2^-53 fill [0, 1) evenly and can never reach 1.
    constexpr double nextUnit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state_ = 0;
};

// Re-seeded from a high-resolution clock. Whole seconds would not do: ticks come
// every 300 ms, so three enemy steps in a row would roll the same dice.
class ClockRandom final : public Random {
public:
    void reseed() override;
    double draw() override { return numbers_.nextUnit(); }

private:
    SplitMix64 numbers_;
};

// The five variables the rules keep beside the board, with their start values.
struct GameState {
    std::int32_t rowCount = 18;
    std::int32_t colCount = 20;
    std::int32_t playerRow = 0;
    std::int32_t playerCol = 10;
    char direction = dir::start;
};

// The direction code a typed character sets: only lower-case a, s, d, w steer,
// anything else stops the player.
char directionForKey(char32_t typed);

// The offset one die roll gives: below 0.4 is -1, below 0.6 is 0, else +1.
int offsetForRoll(double roll);

class Game {
public:
    Game(Window& window, Random& random)
        : window_(window)
        , random_(random)
        , cells_(window.cellTexts())
    {
    }

    GameState state;

    // Outside the board reads as the cleared text and touches nothing.
    std::string_view readCell(int col, int row) const
    {
        // As unsigned numbers, negative ones lie past the board too.
        if (unsigned(col) >= unsigned(state.colCount) || unsigned(row) >= unsigned(state.rowCount))
            return cell::cleared;
        const std::size_t at = std::size_t(row) * std::size_t(state.colCount) + std::size_t(col);
        return at < cells_.size() ? std::string_view(cells_[at]) : cell::cleared;
    }
    void writeCell(int col, int row, std::string_view text);

    void fillBoard();
    void layBoard();
    // Gives the state its start values from the grid's size, lays the board and
    // places the player. Runs once, before the first tick.
    void startGame(std::int32_t gridRowCount, std::int32_t gridColCount);

    // Only sets the direction; the player moves at the next tick.
    void steer(char32_t typed) { state.direction = directionForKey(typed); }
    // One tick of the timer: the player's step, then the score, then the enemy's
    // step. The score is counted before the enemy moves, so the trail it leaves
    // this tick counts from the next one.
    void tick();
    void movePlayer();
    void updateScore();
    void moveEnemy();
    void gameOver();

private:
    void stepPlayer(int dcol, int drow);
    // The texts of one row of the board, for the scans that read every cell:
    // empty when the window's texts do not hold the whole board.
    std::span<const std::string> boardRow(int row) const
    {
        const std::size_t cols = std::size_t(std::max(state.colCount, 0));
        const std::size_t first = std::size_t(row) * cols;
        if (row < 0 || row >= state.rowCount || first + cols > cells_.size())
            return {};
        return {cells_.data() + first, cols};
    }

    Window& window_;
    Random& random_;
    const CellTexts& cells_;
};

} // namespace tela
