// SPDX-License-Identifier: MIT
// A long game on the real form over the Windows back end: the C runtime's heap
// after 10·N ticks is no larger than after N, but for a small margin, and the
// log keeps within its limit. The ticks are handed to the form's timer handler
// one after another, with the messages they post (the repaints) dispatched in
// between, as the timer would hand them over, only without the 300 ms waits.
#include "tests/support/fake_random.h"
#include "ui/event_scope.h"
#include "ui/forms.h"
#include "window/Unit1.h"

#include <windows.h>

#include <malloc.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace {

constexpr long firstTicks = 20'000;
// A day's log lines would take megabytes; the heap may move by much less.
constexpr std::size_t heapMargin = 256 * 1024;

void dispatchPending()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void play(Ttela& form, long ticks)
{
    for (long i = 0; i < ticks; ++i) {
        {
            ui::detail::EventScope scope;
            form.KronosTimer(form);
        }
        if (i % 64 == 0)
            dispatchPending();
    }
    dispatchPending();
}

// The bytes in the blocks the C runtime's heap has handed out, which is where
// operator new takes its memory; 0 if the heap cannot be walked.
std::size_t heapInUse()
{
    _HEAPINFO entry {};
    entry._pentry = nullptr;
    std::size_t used = 0;
    int status = _HEAPOK;
    while ((status = _heapwalk(&entry)) == _HEAPOK)
        if (entry._useflag == _USEDENTRY)
            used += entry._size;
    return status == _HEAPEND ? used : 0;
}

// The process's working set, for the record: wine reports no private bytes.
std::size_t workingSet()
{
    PROCESS_MEMORY_COUNTERS counters {};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return 0;
    return counters.WorkingSetSize;
}

TEST(LongGame, heapAfterTenTimesTheTicksStaysPut)
{
    ui::TApplication application;
    application.Initialize();
    // The enemy rocks sideways along its row and the player never steers, so
    // the two never meet and no game-over box opens.
    Ttela& form = application.CreateForm<Ttela>(
        tela::testing::ScriptedRandom::repeating({{-1, 0}, {+1, 0}, {0, 0}, {+1, 0}}));
    form.Show();
    dispatchPending();
    form.Kronos.setEnabled(false);

    play(form, firstTicks);
    const std::size_t heapAfterN = heapInUse();
    const std::size_t workingSetAfterN = workingSet();
    play(form, 9 * firstTicks);
    const std::size_t heapAfterTenN = heapInUse();
    const std::size_t workingSetAfterTenN = workingSet();
    std::printf(
        "long game (Win32): heap in use %u B after %ld ticks, %u B after %ld; working set %u B, %u B; "
        "log %d lines\n",
        unsigned(heapAfterN), firstTicks, unsigned(heapAfterTenN), 10 * firstTicks,
        unsigned(workingSetAfterN), unsigned(workingSetAfterTenN), form.log.Lines().Count());

    ASSERT_GT(heapAfterN, 0u) << "the C runtime's heap could not be walked";
    EXPECT_FALSE(application.Terminated());
    EXPECT_GT(form.log.MaxLines(), 0);
    EXPECT_LE(form.log.Lines().Count(), form.log.MaxLines());
    EXPECT_EQ(form.log.Lines()[form.log.Lines().Count() - 1], "1");
    EXPECT_LE(heapAfterTenN, heapAfterN + heapMargin) << "the heap grew with the ticks";
}

} // namespace
