// SPDX-License-Identifier: MIT
// One tick of the real form on the headless back end, timed with the standard
// clock alone: the same source builds natively and as WebAssembly (run by
// Node.js), so that the two figures compare like with like. Each tick is
// timed alone; the repaint it asked for runs between ticks, untimed, as the
// message loop would run it. Prints the medians, and the floor beside them.
//
//   tela_bench_tick [ticks]
#include "common.h"
#include "ui/event_scope.h"
#include "ui/headless/headless.h"
#include "window/Unit1.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

template <class Work, class Between> double medianNs(int runs, Work work, Between between)
{
    std::vector<double> ns;
    ns.reserve(std::size_t(runs));
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        work();
        const auto t1 = Clock::now();
        ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
        between();
    }
    return tela::bench::median(ns);
}

// Keeps the floor's result, so that its scans are not optimised away.
volatile int sink = 0;

} // namespace

int main(int argc, char** argv)
{
    const int ticks = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 200000;

    ui::TApplication application;
    // The player never moves, so the game never ends.
    Ttela& form = application.CreateForm<Ttela>(tela::bench::seededRandom());
    application.Initialize();
    form.Show();
    ui::headless::processPending();
    form.Kronos.setEnabled(false);

    const auto tick = [&] {
        ui::detail::EventScope scope;
        form.KronosTimer(form);
    };
    const auto repaint = [] { ui::headless::processPending(); };
    medianNs(ticks / 10, tick, repaint); // warm up
    const double tickNs = medianNs(ticks, tick, repaint);

    const std::vector<std::string> cells = tela::bench::floorBoard();
    const double floorNs = medianNs(
        ticks, [&] { sink = sink + tela::bench::threeScans(cells); }, [] {});

    std::printf("tick_median_ns %.1f\nfloor_median_ns %.1f\nticks %d\n", tickNs, floorNs, ticks);
    return 0;
}
