// SPDX-License-Identifier: MIT
#include "ui/extctrls.h"

#include "ui/event_scope.h"

namespace ui {

TTimer::TTimer()
    : native_(detail::createTimer(*this))
{
    restart();
}

TTimer::~TTimer() = default;

void TTimer::restart()
{
    native_->setRunning(enabled_ && interval_ > 0, interval_);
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
    if (!enabled_)
        return;
    detail::EventScope scope;
    if (OnTimer)
        OnTimer(*this);
}

} // namespace ui
