// SPDX-License-Identifier: MIT
#include "ui/extctrls.h"

#include "ui/event_scope.h"
#include "ui/scope_exit.h"

namespace ui {

TTimer::TTimer()
    : native_(detail::createTimer(*this))
{
    restart();
}

TTimer::~TTimer() = default;

// Counts a full interval from now, so a new interval or a re-enabled timer drops whatever part of
// the old wait had elapsed.
void TTimer::restart()
{
    if (!enabled_ || interval_ <= 0) {
        native_->cancel();
        return;
    }
    due_ = detail::monotonicMs() + interval_;
    native_->arm(interval_);
}

void TTimer::setEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    restart();
}

void TTimer::setInterval(int value)
{
    if (value == interval_)
        return;
    interval_ = value;
    restart();
}

void TTimer::Timer()
{
    // A tick that a handler earlier in the same round of messages disabled
    // is not delivered.
    if (!enabled_ || interval_ <= 0)
        return;
    const long long now = detail::monotonicMs();
    due_ += interval_;
    // With an interval of 300, a tick due at 1000 but handled at 1750 moves due_ to 1300, then by
    // 600 to 1900, which arms the timer for 150.
    if (due_ <= now)
        due_ += ((now - due_) / interval_ + 1) * interval_;
    native_->arm(int(due_ - now));
    // Tested only after rearming, so a tick skipped here does not stop the ones that follow.
    if (firing_)
        return;
    firing_ = true;
    const detail::ScopeExit done([this] { firing_ = false; });
    detail::EventScope scope;
    if (OnTimer)
        OnTimer(*this);
}

} // namespace ui
