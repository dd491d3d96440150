// The handling of one event from the back end, inside the shared half.
#pragma once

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
    EventScope() { ++depth_; }
    ~EventScope()
    {
        if (--depth_ == 0)
            flush();
    }
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;

    static bool open() { return depth_ > 0; }
    static void defer(TStringGrid& grid);
    static void forget(TStringGrid& grid);
    // Sends what has been gathered; also before a modal box, which must show
    // the picture as the handler left it.
    static void flush();

private:
    static inline int depth_ = 0;
    static inline std::vector<TStringGrid*> pending_;
};

} // namespace ui::detail
