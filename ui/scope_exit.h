// SPDX-License-Identifier: MIT
// Runs an action when the scope it was made in ends, however it ends: for the
// counts and flags that must be taken back when a handler returns or throws.
#pragma once

#include <utility>

namespace ui::detail {

template <class Action> class ScopeExit {
public:
    explicit ScopeExit(Action action)
        : action_(std::move(action))
    {
    }
    ~ScopeExit() { action_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action action_;
};

} // namespace ui::detail
