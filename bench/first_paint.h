// SPDX-License-Identifier: MIT
// Notes the moment a program's first window has been painted, from inside the
// program, so a launcher outside can time start to first paint.
//
// A window's first picture comes from handling one event (the expose on first
// showing, or an update request): the widgets' paint events run inside it. The
// filter hands such an event on itself, and once one that painted something has
// been handled it prints the time on the monotonic clock, which the launcher
// reads on the same clock.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdio>
#include <ctime>
#include <functional>

namespace tela::bench {

inline long long monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

class FirstPaintProbe final : public QObject {
public:
    // `painted` runs once, right after the first paint has been handled.
    explicit FirstPaintProbe(std::function<void()> painted)
        : painted_(std::move(painted))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    long long paintedAtNs() const { return paintedAt_; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (paintedAt_ != 0)
            return false;
        if (event->type() == QEvent::Paint) {
            ++paints_;
            return false;
        }
        if (dispatching_ || (event->type() != QEvent::Expose && event->type() != QEvent::UpdateRequest))
            return false;
        dispatching_ = true;
        const int before = paints_;
        QCoreApplication::sendEvent(receiver, event);
        dispatching_ = false;
        if (paints_ > before) {
            paintedAt_ = monotonicNs();
            QCoreApplication::instance()->removeEventFilter(this);
            std::printf("first-paint-ns %lld\n", paintedAt_);
            std::fflush(stdout);
            if (painted_)
                painted_();
        }
        return true;
    }

private:
    std::function<void()> painted_;
    long long paintedAt_ = 0;
    int paints_ = 0;
    bool dispatching_ = false;
};

} // namespace tela::bench
