// SPDX-License-Identifier: MIT
// What the in-process benchmarks on Google Benchmark share, whichever back end
// they run on: timing each run of a piece of work alone with its heap
// allocations, and the floor of common.h timed that way.
#pragma once

#include "alloc_count.h"
#include "common.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tela::bench {

using Clock = std::chrono::steady_clock;

// Times `work` alone in every iteration and runs `between` after it, untimed;
// reports the median of the single runs and the heap allocations per run of
// `work`, and the medians of the runs that allocated and of those that did
// not, apart: on Qt a tick that asks for a repaint allocates, one that writes
// no cell does not.
template <class Work, class Between> void timeEach(benchmark::State& state, Work work, Between between)
{
    std::vector<double> ns, allocating, notAllocating;
    ns.reserve(1 << 20);
    allocating.reserve(1 << 20);
    notAllocating.reserve(1 << 20);
    tela::bench::AllocationCount allocations;
    long runs = 0;
    long allocatingRuns = 0;
    for (auto _ : state) {
        const auto before = tela::bench::allocationCount();
        const auto t0 = Clock::now();
        work();
        const auto t1 = Clock::now();
        const auto used = tela::bench::allocationCount() - before;
        allocations.heap += used.heap;
        allocations.viaNew += used.viaNew;
        ++runs;
        if (used.heap)
            ++allocatingRuns;
        const double elapsed = std::chrono::duration<double, std::nano>(t1 - t0).count();
        state.SetIterationTime(elapsed * 1e-9);
        if (ns.size() < ns.capacity())
            ns.push_back(elapsed);
        std::vector<double>& kind = used.heap ? allocating : notAllocating;
        if (kind.size() < kind.capacity())
            kind.push_back(elapsed);
        between();
    }
    state.counters["median_ns"] = median(ns);
    state.counters["allocating_share"] = static_cast<double>(allocatingRuns) / static_cast<double>(runs);
    if (!allocating.empty())
        state.counters["allocating_median_ns"] = median(allocating);
    if (!notAllocating.empty())
        state.counters["not_allocating_median_ns"] = median(notAllocating);
    state.counters["allocs_per_tick"] = static_cast<double>(allocations.heap) / static_cast<double>(runs);
    state.counters["via_new_per_tick"] = static_cast<double>(allocations.viaNew) / static_cast<double>(runs);
}

// The floor of a tick (common.h), timed as a tick is.
inline void threeScansFloor(benchmark::State& state)
{
    const std::vector<std::string> cells = floorBoard();
    timeEach(
        state, [&] { benchmark::DoNotOptimize(threeScans(cells)); }, [] { benchmark::ClobberMemory(); });
}

} // namespace tela::bench
