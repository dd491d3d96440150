// SPDX-License-Identifier: MIT
// What the in-process benchmarks share, whichever back end they run on: the
// scripted dice, timing each run of a piece of work alone with its heap
// allocations, and the floor a tick is compared with.
#pragma once

#include "alloc_count.h"
#include "game/board.h"
#include "tests/support/fake_random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tela::bench {

using Clock = std::chrono::steady_clock;

// Rolls drawn once from a fixed seed and handed out in a ring, so every run of
// the benchmark plays the same enemy walk.
inline std::unique_ptr<tela::testing::ScriptedRandom> seededRandom()
{
    tela::SplitMix64 numbers(0x5EED'7E1AULL);
    std::vector<double> rolls(4096);
    for (double& roll : rolls)
        roll = numbers.nextUnit();
    return std::make_unique<tela::testing::ScriptedRandom>(
        std::move(rolls), tela::testing::ScriptedRandom::AtEnd::repeat);
}

inline double median(std::vector<double>& v)
{
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Times `work` alone in every iteration and runs `between` after it, untimed;
// reports the median of the single runs and the heap allocations per run of
// `work`.
template <class Work, class Between> void timeEach(benchmark::State& state, Work work, Between between)
{
    std::vector<double> ns;
    ns.reserve(1 << 20);
    tela::bench::AllocationCount allocations;
    long runs = 0;
    for (auto _ : state) {
        const auto before = tela::bench::allocationCount();
        const auto t0 = Clock::now();
        work();
        const auto t1 = Clock::now();
        const auto used = tela::bench::allocationCount() - before;
        allocations.heap += used.heap;
        allocations.viaNew += used.viaNew;
        ++runs;
        const double elapsed = std::chrono::duration<double, std::nano>(t1 - t0).count();
        state.SetIterationTime(elapsed * 1e-9);
        if (ns.size() < ns.capacity())
            ns.push_back(elapsed);
        between();
    }
    state.counters["median_ns"] = median(ns);
    state.counters["allocs_per_tick"] = static_cast<double>(allocations.heap) / static_cast<double>(runs);
    state.counters["via_new_per_tick"] = static_cast<double>(allocations.viaNew) / static_cast<double>(runs);
}

// The floor of a tick: the least it can do is read the board. Here, three
// plain scans of 360 cell texts comparing each with a mark, timed as a tick is.
inline void threeScansFloor(benchmark::State& state)
{
    // A board of dots with a wall every seventh cell and the enemy in it. The
    // texts are built whole and moved in: assigning C strings here sets off a
    // false -Wrestrict of GCC 12 at -O3.
    std::vector<std::string> cells(360, std::string(tela::cell::dot));
    for (std::size_t i = 0; i < cells.size(); i += 7)
        cells[i] = std::string(tela::cell::wall);
    cells[147] = std::string(tela::cell::enemy);
    timeEach(
        state,
        [&] {
            int found = 0;
            for (const std::string& text : cells)
                found += text == tela::cell::cleared;
            for (const std::string& text : cells)
                found += text == tela::cell::trail;
            for (const std::string& text : cells)
                found += text == tela::cell::enemy;
            benchmark::DoNotOptimize(found);
        },
        [] { benchmark::ClobberMemory(); });
}

} // namespace tela::bench
