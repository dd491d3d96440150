// SPDX-License-Identifier: MIT
// Counts the heap allocations of the benchmark binary. alloc_count.cpp, which only
// this binary links, replaces the global operator new and also stands in for
// malloc, calloc and realloc in front of the C library's own: Qt takes the memory
// of its strings and containers from malloc, not from operator new.
#pragma once

#include <atomic>

namespace tela::bench {

struct AllocationCount {
    long heap = 0; // every allocation, whichever way it came
    long viaNew = 0; // of those, the ones made by operator new

    AllocationCount operator-(const AllocationCount& o) const { return {heap - o.heap, viaNew - o.viaNew}; }
};

AllocationCount allocationCount();

} // namespace tela::bench
