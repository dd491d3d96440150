// SPDX-License-Identifier: MIT
// The timer.
#pragma once

#include "ui/controls.h"

#include <memory>

namespace ui {

// Fires OnTimer every Interval milliseconds while enabled, on the thread of the
// message loop. It keeps its cadence: 300 ms means 300 ms. Each tick is due an
// interval after the one before was due, counted from when it was enabled; a
// tick handled late skips the whole intervals it missed rather than catching
// up in a burst; and a tick that falls due while OnTimer is still running (in
// a modal box's loop) is skipped, never delivered inside it.
class TTimer : public TObject, private detail::TimerEvents {
public:
    TTimer();
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void setEnabled(bool value);
    int Interval() const { return interval_; }
    void setInterval(int value);

    TNotifyEvent OnTimer;

private:
    void Timer() override;
    void restart();

    std::unique_ptr<detail::NativeTimer> native_;
    bool enabled_ = true;
    int interval_ = 1000;
    bool firing_ = false;
    // When the next tick is due, on detail::monotonicMs's clock.
    long long due_ = 0;
};

} // namespace ui
