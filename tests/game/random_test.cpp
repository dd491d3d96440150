// SPDX-License-Identifier: MIT
#include "game/board.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <thread>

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

// How often each pair of offsets (dx, dy) comes out, indexed by offset + 1.
using Spread = std::array<std::array<int, 3>, 3>;

// What the dice do at each enemy step, `steps` times: a seed read off the clock
// in nanoseconds, `apart` after the last one, and two rolls.
Spread spreadOf(std::uint64_t first, std::uint64_t apart, int steps)
{
    Spread counts {};
    SplitMix64 numbers;
    for (int step = 0; step < steps; ++step) {
        numbers.seed(first + static_cast<std::uint64_t>(step) * apart);
        const int dx = offsetForRoll(numbers.nextUnit());
        const int dy = offsetForRoll(numbers.nextUnit());
        ++counts[static_cast<std::size_t>(dx + 1)][static_cast<std::size_t>(dy + 1)];
    }
    return counts;
}

struct SpreadCase {
    const char* name;
    std::uint64_t apart;
    Spread counts;
};

void PrintTo(const SpreadCase& test, std::ostream* out)
{
    *out << test.name;
}

class DiceSpread : public ::testing::TestWithParam<SpreadCase> { };

constexpr int spreadSteps = 30000;
// A clock's reading in nanoseconds since 1970, late in 2025.
constexpr std::uint64_t spreadStart = 1'766'000'000'000'000'000ULL;

// The offsets come out -1, 0, +1 with 0.4, 0.2, 0.4 each, and dx and dy are
// independent, also from seeds that differ only in their low bits, as the
// clock's readings do: one nanosecond apart (a fine clock read back to back),
// 100 ns apart (Windows' clock), and 300 ms apart (the game's ticks). The
// counts are exact, from these fixed seeds; each lies within 1.5 points of its
// chance, about six standard deviations, so a generator that repeated or
// skewed its rolls for near seeds could not give them.
TEST_P(DiceSpread, PairsOfOffsetsComeAsTheirChances)
{
    const SpreadCase& test = GetParam();
    EXPECT_EQ(spreadOf(spreadStart, test.apart, spreadSteps), test.counts);
    constexpr std::array<double, 3> chance {0.4, 0.2, 0.4};
    for (std::size_t x = 0; x < 3; ++x)
        for (std::size_t y = 0; y < 3; ++y)
            EXPECT_NEAR(static_cast<double>(test.counts[x][y]) / spreadSteps, chance[x] * chance[y], 0.015)
                << "dx " << static_cast<int>(x) - 1 << ", dy " << static_cast<int>(y) - 1;
}

INSTANTIATE_TEST_SUITE_P(Seeds, DiceSpread,
    ::testing::Values(
        SpreadCase {"OneNanosecondApart", 1, {{{4872, 2420, 4678}, {2370, 1177, 2406}, {4857, 2452, 4768}}}},
        SpreadCase {
            "HundredNanosecondsApart", 100, {{{4725, 2364, 4872}, {2373, 1188, 2381}, {4918, 2403, 4776}}}},
        SpreadCase {
            "ATickApart", 300'000'000, {{{4845, 2441, 4795}, {2441, 1216, 2356}, {4893, 2341, 4672}}}}),
    [](const ::testing::TestParamInfo<SpreadCase>& info) { return std::string(info.param.name); });

// On the real clock: two enemy steps a tick apart roll differently, which a
// clock too coarse for the game's ticks (whole seconds) would not give.
TEST(ClockRandom, ReseedsATickApartRollDifferently)
{
    ClockRandom random;
    random.reseed();
    const std::array<double, 2> first {random.draw(), random.draw()};
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    random.reseed();
    const std::array<double, 2> second {random.draw(), random.draw()};
    EXPECT_NE(first, second);
}

// The first outputs of the published SplitMix64 from seed 0: a constant or a
// shift off by one changes them all. The first as a number in [0, 1) is its top
// 53 bits, 0x1C4415072F63B9, over 2^53.
TEST(SplitMix64, GivesThePublishedSequence)
{
    SplitMix64 numbers;
    EXPECT_EQ(numbers.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(numbers.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(numbers.next(), 0x06C45D188009454FULL);
    numbers.seed(0);
    EXPECT_EQ(numbers.nextUnit(), 0x1.c4415072f63b9p-1);
    EXPECT_EQ(numbers.nextUnit(), 0x1.b9e279aa86e58p-2);
}

} // namespace
} // namespace tela
