// SPDX-License-Identifier: MIT
// A memo with a limit on its lines keeps the latest ones, drops the oldest a
// batch at a time, and keeps its native memo showing exactly what it holds,
// whether it shows all along or only now and then.
#include "headless_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace headlesstest;

namespace {

using Lines = std::vector<std::string>;

Lines linesOf(const ui::TMemo& memo)
{
    Lines out;
    for (int i = 0; i < memo.Lines().Count(); ++i)
        out.push_back(memo.Lines()[i]);
    return out;
}

// The last `count` of the lines "0", "1", ... up to `added` of them.
Lines latest(int added, int count)
{
    Lines out;
    for (int i = added - count; i < added; ++i)
        out.push_back(std::to_string(i));
    return out;
}

} // namespace

using MemoLimit = Headless;

// However many lines come, the memo holds no more than its limit, always the
// latest in order, and once full never fewer than three quarters of it. The
// oldest go in batches: the lines move at most once for every quarter of the
// limit added, never at every line.
TEST_F(MemoLimit, keepsTheLatestLinesWithinItsLimit)
{
    ui::TMemo& memo = form.memo;
    memo.setVisible(false);
    for (const int limit : {1, 2, 3, 8, 100, 4096}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        memo.Lines().Clear();
        memo.setMaxLines(limit);
        EXPECT_EQ(memo.MaxLines(), limit);
        const int batch = limit / 4 > 1 ? limit / 4 : 1;
        const int adds = 10 * limit + 7;
        int drops = 0;
        int lowest = limit;
        for (int i = 0; i < adds; ++i) {
            const int before = memo.Lines().Count();
            memo.Lines().Add(std::to_string(i));
            const int count = memo.Lines().Count();
            ASSERT_LE(count, limit) << "after line " << i;
            ASSERT_EQ(memo.Lines()[count - 1], std::to_string(i));
            if (count <= before)
                ++drops;
            if (i >= limit)
                lowest = std::min(lowest, count);
        }
        EXPECT_EQ(linesOf(memo), latest(adds, memo.Lines().Count()));
        EXPECT_GE(lowest, limit - batch + 1);
        EXPECT_LE(drops, (adds - limit) / batch + 1);
    }
}

// The native memo shows what the memo holds after every line: those appended
// while it shows, a batch dropped while it shows, lines dropped while it was
// hidden (it must not append to what it had before), and a lower limit set.
TEST_F(MemoLimit, nativeMemoShowsWhatTheMemoHolds)
{
    ui::TMemo& memo = form.memo;
    showActive();
    memo.setMaxLines(8);
    int added = 0;
    const auto add = [&](int count) {
        for (int i = 0; i < count; ++i)
            memo.Lines().Add(std::to_string(added++));
    };

    for (int i = 0; i < 30; ++i) {
        add(1);
        ASSERT_EQ(hl::lines(memo), linesOf(memo)) << "after line " << added - 1;
    }
    EXPECT_EQ(linesOf(memo), latest(added, memo.Lines().Count()));

    // Hidden, it drops lines the native memo already has; the native memo lets
    // go of them, and shows the memo's lines again when the memo does.
    memo.setVisible(false);
    add(3);
    EXPECT_EQ(hl::lines(memo), Lines {});
    memo.setVisible(true);
    EXPECT_EQ(hl::lines(memo), linesOf(memo));
    memo.setVisible(false);
    add(1);
    memo.setVisible(true);
    EXPECT_EQ(hl::lines(memo), linesOf(memo));
    EXPECT_EQ(linesOf(memo), latest(added, memo.Lines().Count()));

    memo.setMaxLines(3);
    EXPECT_EQ(linesOf(memo), latest(added, 3));
    EXPECT_EQ(hl::lines(memo), latest(added, 3));

    // No limit: nothing is dropped any more.
    memo.setMaxLines(0);
    add(50);
    EXPECT_EQ(memo.Lines().Count(), 53);
    EXPECT_EQ(hl::lines(memo), latest(added, 53));
    memo.setMaxLines(-5);
    EXPECT_EQ(memo.MaxLines(), 0);
    EXPECT_EQ(memo.Lines().Count(), 53);
}
