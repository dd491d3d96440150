// SPDX-License-Identifier: MIT
// The fuzz target's entry point, as libFuzzer names it, for the replay to call.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace telafuzz {

// How far the inputs played so far went, for the replay to tell that its
// corpus still reaches the end of a game.
struct Reached {
    long inputs = 0;
    long gameOvers = 0;
    long boxes = 0;
};
const Reached& reached();

} // namespace telafuzz
