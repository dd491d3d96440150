// SPDX-License-Identifier: MIT
// The game's form left running for a week of virtual time on the headless back
// end, with a player who never steers and an enemy that never reaches them: the
// hidden log keeps its latest lines only, and the process's memory stays flat.
#include "tests/support/fake_random.h"
#include "tests/support/heap_in_use.h"
#include "tests/support/sample_form.h"
#include "ui/headless/headless.h"
#include "window/Unit1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace hl = ui::headless;

constexpr int tickMs = 300;
constexpr int hourMs = 3600 * 1000;
constexpr long ticksPerHour = hourMs / tickMs;
constexpr int hoursInAWeek = 7 * 24;

// What the heap may grow by over the week once the log is full: far less than
// the lines of one day would take (some 288,000 of them).
constexpr std::size_t heapMargin = 64 * 1024;
[[maybe_unused]] constexpr std::size_t residentMargin = 4 * 1024 * 1024;

// The log holds no more than its limit, at least three quarters of it once
// full, and only the latest enemy steps: "-1" and "1" by turns, the last one
// that of the last tick.
::testing::AssertionResult logHoldsTheLatestSteps(const Ttela& form, long ticks)
{
    const ui::TStrings& lines = form.log.Lines();
    const int limit = form.log.MaxLines();
    if (limit <= 0 || lines.Count() > limit || lines.Count() < limit - limit / 4)
        return ::testing::AssertionFailure()
            << "after " << ticks << " ticks the log holds " << lines.Count() << " lines, limit " << limit;
    for (int i = 0; i < lines.Count(); ++i) {
        const long tick = ticks - (lines.Count() - 1 - i);
        const std::string expected = tick % 2 == 1 ? "-1" : "1";
        if (lines[i] != expected)
            return ::testing::AssertionFailure()
                << "after " << ticks << " ticks log line " << i << " reads " << lines[i]
                << ", the step of tick " << tick << " was " << expected;
    }
    return ::testing::AssertionSuccess();
}

TEST(LongGame, aWeekUnattendedKeepsTheLogAndTheMemoryBounded)
{
    ui::TApplication app;
    app.Initialize();
    // Left, right, left, ...: the enemy rocks between two cells of its row,
    // far from the player, who stays where the game put them.
    Ttela& form = app.CreateForm<Ttela>(tela::testing::ScriptedRandom::repeating({{-1, 0}, {+1, 0}}));
    long ticks = 0;
    form.Kronos.OnTimer = [&ticks, tick = form.Kronos.OnTimer](ui::TObject& sender) {
        tick(sender);
        ++ticks;
    };
    form.Show();
    hl::processPending();
    ASSERT_EQ(form.log.Lines()[0], "log");

    // The first hour fills the log and trims it a few times; from there on,
    // nothing of the game's may grow.
    // The back end keeps what assistive technology was told for the tests to
    // read, a notice or so a tick; that record is the test's, not the game's.
    hl::advance(hourMs);
    hl::clearNotices();
    ASSERT_EQ(ticks, ticksPerHour);
    ASSERT_TRUE(logHoldsTheLatestSteps(form, ticks));
    const std::vector<std::string> board = testforms::rowsOf(form.mat);
    const std::string score = form.score.Caption();
    const std::size_t heapAfterAnHour = memorytest::heapInUse();
    const std::size_t residentAfterAnHour = memorytest::residentBytes();
    std::size_t heapMost = heapAfterAnHour;
    std::size_t residentMost = residentAfterAnHour;

    for (int hour = 2; hour <= hoursInAWeek; ++hour) {
        hl::advance(hourMs);
        hl::clearNotices();
        ASSERT_EQ(ticks, hour * ticksPerHour);
        ASSERT_TRUE(logHoldsTheLatestSteps(form, ticks));
        ASSERT_EQ(testforms::rowsOf(form.mat), board) << "hour " << hour;
        ASSERT_EQ(form.score.Caption(), score) << "hour " << hour;
        heapMost = std::max(heapMost, memorytest::heapInUse());
        residentMost = std::max(residentMost, memorytest::residentBytes());
    }
    EXPECT_TRUE(form.Kronos.Enabled());
    EXPECT_TRUE(hl::boxes().empty());
    EXPECT_LE(heapMost, heapAfterAnHour + heapMargin);
#ifndef TELA_HEAP_SANITIZED
    // AddressSanitizer keeps freed blocks aside for a while, so there the
    // resident set grows whatever the program does.
    EXPECT_LE(residentMost, residentAfterAnHour + residentMargin);
#endif
    std::cout << "[ week     ] " << ticks << " ticks, log " << form.log.Lines().Count() << " lines (limit "
              << form.log.MaxLines() << "), heap in use after an hour " << heapAfterAnHour << " B, at most "
              << heapMost << " B over the week; resident " << residentAfterAnHour << " B, at most "
              << residentMost << " B\n";
}

} // namespace
