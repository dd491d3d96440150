// SPDX-License-Identifier: MIT
// What every benchmark shares, without a benchmark library, so that a program
// built as WebAssembly uses it too: the scripted dice, the median, and the
// floor a tick is compared with.
#pragma once

#include "game/board.h"
#include "tests/support/fake_random.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace tela::bench {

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

// The floor of a tick: the least it can do is read the board. Here, three
// plain scans of 360 cell texts comparing each with a mark, on a board of dots
// with a wall every seventh cell and the enemy in it. The
// texts are built whole and moved in: assigning C strings here sets off a
// false -Wrestrict of GCC 12 at -O3.
inline std::vector<std::string> floorBoard()
{
    std::vector<std::string> cells(360, std::string(tela::cell::dot));
    for (std::size_t i = 0; i < cells.size(); i += 7)
        cells[i] = std::string(tela::cell::wall);
    cells[147] = std::string(tela::cell::enemy);
    return cells;
}

// The floor's work.
inline int threeScans(const std::vector<std::string>& cells)
{
    int found = 0;
    for (const std::string& text : cells)
        found += text == tela::cell::cleared;
    for (const std::string& text : cells)
        found += text == tela::cell::trail;
    for (const std::string& text : cells)
        found += text == tela::cell::enemy;
    return found;
}

} // namespace tela::bench
