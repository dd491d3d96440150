#include "ui/native.h"

namespace ui {

TTimer::TTimer()
    : native_(detail::createTimer(*this))
{
    native_->setRunning(enabled_, interval_);
}

TTimer::~TTimer() = default;

void TTimer::setEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    native_->setRunning(enabled_ && interval_ > 0, interval_);
}

void TTimer::setInterval(int value)
{
    if (value == interval_)
        return;
    interval_ = value;
    native_->setRunning(enabled_ && interval_ > 0, interval_);
}

void TTimer::Timer()
{
    if (OnTimer)
        OnTimer(*this);
}

} // namespace ui
