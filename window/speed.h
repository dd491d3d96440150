// SPDX-License-Identifier: MIT
// The game's speeds: how long a tick lasts, for a player who needs more time
// than the normal game gives. Only the tick's length changes; the rules and
// the score are those of the normal game at every speed.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tela::speed {

struct Speed {
    std::string_view name;
    int intervalMs;
};

// From the fastest, the normal game, to the slowest; the keys step through
// them in this order, round the ends.
inline constexpr std::array<Speed, 4> speeds {{
    {"normal", 300},
    {"slower", 450},
    {"slow", 600},
    {"slowest", 900},
}};

// The index of the speed of this name, if there is one.
constexpr std::optional<int> named(std::string_view name)
{
    for (std::size_t i = 0; i < speeds.size(); ++i)
        if (speeds[i].name == name)
            return int(i);
    return std::nullopt;
}

// The speed one step slower (or faster) than `index`, round the ends.
constexpr int stepped(int index, bool slower)
{
    const int count = int(speeds.size());
    return ((index + (slower ? 1 : -1)) % count + count) % count;
}

} // namespace tela::speed
