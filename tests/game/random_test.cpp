// SPDX-License-Identifier: MIT
#include "game/board.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>

namespace tela {
namespace {

// The game re-seeds before every enemy step and then draws twice, so the draws are
// tested the same way.
TEST(ClockRandom, DrawsStayWithinZeroAndOne)
{
    ClockRandom random;
    for (int step = 0; step < 100000; ++step) {
        random.reseed();
        for (int i = 0; i < 2; ++i) {
            const double roll = random.draw();
            ASSERT_GE(roll, 0.0);
            ASSERT_LT(roll, 1.0);
        }
    }
}

// The offsets come out -1, 0, +1 with 0.4, 0.2, 0.4 each, and dx and dy are
// independent. A seed from a coarse clock would repeat one roll over and over and
// fail this badly. The bounds lie at about six standard deviations.
TEST(ClockRandom, RollsSpreadAsTheOffsetsNeed)
{
    constexpr int steps = 30000;
    ClockRandom random;
    std::array<std::array<int, 3>, 3> pairs {};
    for (int step = 0; step < steps; ++step) {
        // The game's steps are 300 ms apart; these are a few microseconds
        // apart, still far below what a coarse clock could tell apart, but
        // never two within one tick of a clock that counts in 100 ns, as
        // Windows' does (under wine, steps taken back to back shared seeds).
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(5);
        while (std::chrono::steady_clock::now() < until) { }
        random.reseed();
        const int dx = offsetForRoll(random.draw());
        const int dy = offsetForRoll(random.draw());
        ++pairs[static_cast<std::size_t>(dx + 1)][static_cast<std::size_t>(dy + 1)];
    }
    constexpr std::array<double, 3> chance {0.4, 0.2, 0.4};
    for (std::size_t x = 0; x < 3; ++x)
        for (std::size_t y = 0; y < 3; ++y)
            EXPECT_NEAR(static_cast<double>(pairs[x][y]) / steps, chance[x] * chance[y], 0.015)
                << "dx " << static_cast<int>(x) - 1 << ", dy " << static_cast<int>(y) - 1;
}

TEST(ClockRandom, ReseedsMicrosecondsApartRollDifferently)
{
    ClockRandom random;
    for (int attempt = 0; attempt < 5; ++attempt) {
        random.reseed();
        const std::array<double, 2> first {random.draw(), random.draw()};
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(5);
        while (std::chrono::steady_clock::now() < until) { }
        random.reseed();
        const std::array<double, 2> second {random.draw(), random.draw()};
        EXPECT_NE(first, second);
    }
}

// The first outputs of the published SplitMix64 from seed 0: a constant or a
// shift off by one changes them all.
TEST(SplitMix64, GivesThePublishedSequence)
{
    SplitMix64 numbers;
    EXPECT_EQ(numbers.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(numbers.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(numbers.next(), 0x06C45D188009454FULL);
    numbers.seed(0);
    EXPECT_EQ(numbers.nextUnit(), static_cast<double>(0xE220A8397B1DCDAFULL >> 11) * 0x1.0p-53);
}

} // namespace
} // namespace tela
