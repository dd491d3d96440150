// SPDX-License-Identifier: MIT
// Plays a great many games to their end on the in-memory board, with random keys
// typed between ticks and random dice, and checks after every tick what the rules
// promise whatever happens.
#include "tests/game/fake_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tela {
namespace {

using testing::FakeWindow;

// Sanitizer builds run some twenty times slower; there the soak plays a quarter
// of the ticks, which still spans a few hundred games.
#if defined(__SANITIZE_ADDRESS__)
#define TELA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TELA_SANITIZED 1
#endif
#endif
#ifdef TELA_SANITIZED
constexpr long soakTicks = 250'000;
#else
constexpr long soakTicks = 1'000'000;
#endif

// A game with nobody steering toward the enemy can last a long time; past this
// many ticks it is abandoned and a new one begins, so the soak covers many games.
constexpr long maxTicksPerGame = 20'000;

// Numbers from a fixed seed, so a failure replays exactly.
class SeededRandom final : public Random {
public:
    explicit SeededRandom(std::uint64_t seed)
        : numbers_(seed)
    {
    }

    // Re-seeding from the clock would make the soak unrepeatable; the count is
    // what the checks need.
    void reseed() override { ++reseeds; }
    double draw() override
    {
        const double roll = numbers_.nextUnit();
        rolls.push_back(roll);
        return roll;
    }

    std::uint64_t next() { return numbers_.next(); }

    long reseeds = 0;
    std::vector<double> rolls;

private:
    SplitMix64 numbers_;
};

// A character as a player, or a cat on the keyboard, might type it: mostly the
// steering keys, then the same letters in upper case, control characters, any
// other 8-bit character, and code points far beyond.
char32_t randomKey(SeededRandom& dice)
{
    static constexpr std::array<char32_t, 8> near = {U'a', U's', U'd', U'w', U'A', U'S', U'D', U'W'};
    const std::uint64_t pick = dice.next();
    switch (pick % 8) {
    case 0:
    case 1:
    case 2:
    case 3: return U"asdw"[(pick >> 8) % 4];
    case 4: return near[(pick >> 8) % near.size()];
    case 5: return static_cast<char32_t>((pick >> 8) % 0x20);
    case 6: return static_cast<char32_t>((pick >> 8) % 0x100);
    default: return static_cast<char32_t>((pick >> 8) % 0x110000);
    }
}

struct Counts {
    int enemies = 0;
    int players = 0;
    int cleared = 0;
    int trail = 0;
    int walls = 0;
    int dots = 0;
    int playerCol = -1;
    int playerRow = -1;
};

Counts count(const FakeWindow& window)
{
    Counts n;
    for (int r = 0; r < FakeWindow::rows; ++r) {
        for (int c = 0; c < FakeWindow::cols; ++c) {
            const std::string& text = window.cells[static_cast<std::size_t>(r * FakeWindow::cols + c)];
            if (text.empty()) {
                ++n.cleared;
                continue;
            }
            if (text.size() != 1)
                continue;
            switch (text[0]) {
            case 'F': ++n.enemies; break;
            case 'P':
                ++n.players;
                n.playerCol = c;
                n.playerRow = r;
                break;
            case '~': ++n.trail; break;
            case 'X': ++n.walls; break;
            case '*': ++n.dots; break;
            default: break;
            }
        }
    }
    return n;
}

// Keeps the board's count at the moment the score is set, which falls between
// the player's step and the enemy's within one tick.
class SoakWindow final : public FakeWindow {
public:
    void setScoreCaption(std::string_view caption) override
    {
        FakeWindow::setScoreCaption(caption);
        atScore = tela::count(*this);
        ++scores;
    }

    Counts atScore;
    long scores = 0;
};

std::string offsetText(double roll)
{
    const int offset = offsetForRoll(roll);
    return offset < 0 ? "-1" : offset == 0 ? "0" : "1";
}

struct SoakTotals {
    long ticks = 0;
    long games = 0;
    long gamesOver = 0;
    long longestGame = 0;
};

// Plays one game from its start to its game-over, or until it is abandoned, and
// returns at the first broken promise with a message that says where.
::testing::AssertionResult playGame(SeededRandom& dice, long tickBudget, long game, SoakTotals& totals)
{
    SoakWindow window;
    Game rules(window, dice);
    rules.startGame(FakeWindow::rows, FakeWindow::cols);
    const Counts start = count(window);
    const auto where
        = [&](long tick) { return "game " + std::to_string(game) + ", tick " + std::to_string(tick) + ": "; };

    long tick = 0;
    for (; tick < std::min(tickBudget, maxTicksPerGame); ++tick) {
        // Some ticks see no key, some one, now and then a burst: only the last
        // one typed before the tick counts.
        const std::uint64_t keys = dice.next() % 16;
        for (std::uint64_t k = 0; k < (keys < 10 ? 0 : keys < 15 ? 1 : 3); ++k) {
            const char32_t key = randomKey(dice);
            rules.steer(key);
            if (rules.state.direction != directionForKey(key))
                return ::testing::AssertionFailure() << where(tick) << "a key did not set its direction";
        }

        const std::size_t logBefore = window.log.size();
        const std::size_t rollsBefore = dice.rolls.size();
        const long reseedsBefore = dice.reseeds;

        const long scoresBefore = window.scores;
        rules.tick();
        if (window.scores != scoresBefore + 1)
            return ::testing::AssertionFailure() << where(tick) << "the tick set the score "
                                                 << window.scores - scoresBefore << " times";
        const Counts& scored = window.atScore;
        const std::string expected = std::to_string(scored.cleared - scored.trail);
        if (window.score != expected)
            return ::testing::AssertionFailure()
                << where(tick) << "score shows " << window.score << ", the board says " << expected;

        const Counts after = count(window);
        const GameState& s = rules.state;
        if (s.playerCol < 0 || s.playerCol >= FakeWindow::cols || s.playerRow < 0
            || s.playerRow >= FakeWindow::rows)
            return ::testing::AssertionFailure()
                << where(tick) << "the player is off the board at " << s.playerCol << ", " << s.playerRow;
        if (after.enemies > 1)
            return ::testing::AssertionFailure() << where(tick) << after.enemies << " enemies on the board";
        if (after.players > 1
            || (after.players == 1 && (after.playerCol != s.playerCol || after.playerRow != s.playerRow)))
            return ::testing::AssertionFailure()
                << where(tick) << "the player's mark is not where the player is";
        if (after.walls != start.walls)
            return ::testing::AssertionFailure() << where(tick) << "a wall was overwritten";
        if (window.score != expected)
            return ::testing::AssertionFailure() << where(tick) << "the enemy step changed the score";
        if (window.log.size() != logBefore + 1 || dice.reseeds != reseedsBefore + 1
            || dice.rolls.size() != rollsBefore + 2)
            return ::testing::AssertionFailure()
                << where(tick) << "the enemy step wrote " << window.log.size() - logBefore
                << " log lines, re-seeded " << dice.reseeds - reseedsBefore << " times, rolled "
                << dice.rolls.size() - rollsBefore << " dice";
        if (window.log.back() != offsetText(dice.rolls[rollsBefore]))
            return ::testing::AssertionFailure() << where(tick) << "logged " << window.log.back()
                                                 << " for a column roll of " << dice.rolls[rollsBefore];

        if (window.boxes.size() > 1 || window.timerStops > 1 || window.terminations > 1)
            return ::testing::AssertionFailure() << where(tick) << "more than one game over in one game";
        const bool over = !window.boxes.empty();
        if (over != (window.timerStops == 1) || over != (window.terminations == 1))
            return ::testing::AssertionFailure()
                << where(tick) << "a game over that was not the whole sequence";
        if (after.enemies == 0 && !over)
            return ::testing::AssertionFailure() << where(tick) << "the enemy is gone and the game goes on";
        if (over) {
            const std::vector<std::string> sequence = {"stopTimer", "showMessageBox", "terminate"};
            if (window.calls != sequence)
                return ::testing::AssertionFailure() << where(tick) << "the game over ran out of order";
            if (window.boxes.front().text != "Game Over" || window.boxes.front().caption != ":/")
                return ::testing::AssertionFailure() << where(tick) << "the wrong box";
            ++totals.gamesOver;
            ++tick;
            // The timer is stopped: the game ends here and no further tick comes.
            break;
        }
        // The log would otherwise hold every line of a long game.
        if (window.log.size() > 1024)
            window.log.erase(window.log.begin() + 1, window.log.end());
        dice.rolls.clear();
    }
    dice.rolls.clear();
    totals.ticks += tick;
    totals.longestGame = std::max(totals.longestGame, tick);
    ++totals.games;
    return ::testing::AssertionSuccess();
}

TEST(Soak, AMillionTicksOfRandomPlayKeepTheRulesPromises)
{
    SeededRandom dice(0x7E1A'2024'5EEDULL);
    SoakTotals totals;
    while (totals.ticks < soakTicks) {
        const ::testing::AssertionResult played
            = playGame(dice, soakTicks - totals.ticks, totals.games, totals);
        ASSERT_TRUE(played);
    }
    // A soak that ended every game at once, or never, would not have tried much.
    EXPECT_GT(totals.gamesOver, 100);
    EXPECT_GT(totals.longestGame, 50);
    std::cout << "[ soak     ] " << totals.ticks << " ticks, " << totals.games << " games, "
              << totals.gamesOver << " ended by a game over, longest " << totals.longestGame << " ticks\n";
}

} // namespace
} // namespace tela
