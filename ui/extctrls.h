// The timer.
#pragma once

#include "ui/controls.h"

#include <memory>

namespace ui {

namespace detail {
class NativeTimer;
}

// Fires OnTimer every Interval milliseconds while enabled, on the thread of the
// message loop. It keeps its cadence: 300 ms means 300 ms.
class TTimer : public TObject {
public:
    TTimer();
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void setEnabled(bool value);
    int Interval() const { return interval_; }
    void setInterval(int value);

    TNotifyEvent OnTimer;

    // Called by the back end.
    void Timer();

private:
    std::unique_ptr<detail::NativeTimer> native_;
    bool enabled_ = true;
    int interval_ = 1000;
};

} // namespace ui
