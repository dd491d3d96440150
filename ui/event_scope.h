// SPDX-License-Identifier: MIT
// The handling of one event from the back end, inside the shared half.
#pragma once

#include <utility>
#include <vector>

namespace ui {
class TStringGrid;
}

namespace ui::detail {

// Open while the layer handles something the back end reported. The repaints
// that the handlers ask for are gathered and go out together once the
// outermost scope closes: a tick that writes four cells asks once, not four
// times. Outside any scope a repaint goes out at once.
class EventScope {
public:
    EventScope()
    {
        if (depth_++ == 0)
            ++handling_;
    }
    ~EventScope()
    {
        if (--depth_ == 0)
            flush();
    }
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;

    static bool open() { return depth_ > 0; }
    // Which outermost scope is open, or was the last to be: a number that
    // changes with each.
    static unsigned handling() { return handling_; }
    static void defer(TStringGrid& grid);
    static void forget(TStringGrid& grid);
    static void flush();

    // While a modal box runs its own loop: what the handler has asked for goes
    // out first, so that the box shows over the picture as the handler left it,
    // and the events the box's loop handles are scopes of their own.
    class Suspension {
    public:
        Suspension()
            : depth_(std::exchange(EventScope::depth_, 0))
        {
            flush();
        }
        ~Suspension() { EventScope::depth_ = depth_; }
        Suspension(const Suspension&) = delete;
        Suspension& operator=(const Suspension&) = delete;

    private:
        int depth_;
    };

private:
    static inline int depth_ = 0;
    static inline unsigned handling_ = 0;
    static inline std::vector<TStringGrid*> pending_;
};

} // namespace ui::detail
