// SPDX-License-Identifier: MIT
// The headless back end's inside: the native objects, and the one in-memory
// window system they live in.
#pragma once

#include "ui/headless/headless.h"
#include "ui/native.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ui::headless {

class Window;

// Paints into a picture, only inside `clip`, and notes each text drawn.
class PixelCanvas final : public TCanvas {
public:
    // Draws at (x + originX, y + originY) of the picture, within `clip` of
    // the canvas's own coordinates.
    PixelCanvas(Picture& picture, const TRect& clip, int originX = 0, int originY = 0);

    void FillRect(const TRect& rect) override;
    void TextAt(int x, int y, std::string_view text) override;
    void DrawFocusRect(const TRect& rect) override;

private:
    void fill(const TRect& rect, TColor color);

    TRect toPicture(const TRect& rect) const
    {
        return {rect.Left + originX_, rect.Top + originY_, rect.Right + originX_, rect.Bottom + originY_};
    }

    Picture& picture_;
    int originX_;
    int originY_;
    TRect clip_;
};

[[noreturn]] void fail(const std::string& message);

// What every native object of this back end is, whatever contract it serves.
class Node {
public:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    virtual ~Node();

    // The window this is in; a window's own is itself.
    Window& window() const { return *window_; }
    bool visible() const { return visible_; }
    bool showing() const;

    // A control that can take the focus reports it to these.
    detail::ControlEvents* focusEvents() const { return focusEvents_; }
    // Moves the platform's focus here, as a click or an allowed setFocus does.
    void takeFocus();

    // What the control does with a key press while it has the focus, and with
    // a click; by default nothing.
    virtual void keyPressed(int /*key*/, TShiftState /*shift*/, std::u32string_view /*text*/) { }
    virtual void clicked(int /*x*/, int /*y*/, TShiftState /*shift*/) { }
    virtual const std::string& caption() const;
    virtual const TFont& font() const;

    // What the layer told assistive technology of this node.
    std::string accessibleName;
    std::string accessibleDescription;

protected:
    // A window passes no window: it is its own.
    Node(Window* window, detail::ControlEvents* focusEvents, bool visible);
    void changeVisibility(bool visible);
    // Runs after the node shows or hides, or its window does.
    virtual void visibilityChanged() { }

    TRect bounds_;

private:
    friend class Window;
    Window* window_;
    detail::ControlEvents* focusEvents_;
    bool visible_;
    bool isWindow_ = false;
};

// The node behind a control made by this back end.
Node& nodeOf(const TControl& control);

class Window final : public detail::NativeForm, public Node {
public:
    explicit Window(detail::FormEvents& events);
    ~Window() override;

    TRect bounds() const override { return bounds_; }
    void setBounds(const TRect& bounds) override { bounds_ = bounds; }
    void setVisible(bool visible) override;
    void setCaption(std::string_view caption) override { caption_ = caption; }
    void setColor(TColor color) override { color_ = color; }
    void setFont(const TFont& font) override { font_ = font; }
    void activate() override;
    TRect workArea(const TRect& bounds) const override;
    void setAccessibleName(std::string_view name) override { accessibleName = name; }
    void setAccessibleDescription(std::string_view description) override
    {
        accessibleDescription = description;
    }
    void announce(std::string_view text, TLiveSetting politeness) override;
    bool isActive() const;

    const std::string& caption() const override { return caption_; }
    const TFont& font() const override { return font_; }
    TColor color() const { return color_; }
    detail::FormEvents& events() const { return events_; }

    // The child that has, or gets back on activation, the platform's focus.
    Node* focused = nullptr;
    std::vector<Node*> children;

private:
    void visibilityChanged() override;

    detail::FormEvents& events_;
    std::string caption_;
    TColor color_ = clBtnFace;
    TFont font_;
};

// Every timer and scheduled action, ordered by when each falls due and then
// by when it was made.
struct Due {
    long long at = 0;
    int serial = 0;
    friend bool operator<(const Due& a, const Due& b)
    {
        return a.at != b.at ? a.at < b.at : a.serial < b.serial;
    }
};

// What all child controls share: a place in the window's client area, and
// the platform's focus when the window is active.
template <class Interface> class Child : public Interface, public Node {
public:
    TRect bounds() const override { return bounds_; }
    void setBounds(const TRect& bounds) override { bounds_ = bounds; }
    void setVisible(bool visible) override { changeVisibility(visible); }
    void setFocus() override
    {
        if (focusEvents() && showing() && window().isActive())
            takeFocus();
    }
    void setAccessibleName(std::string_view name) override { accessibleName = name; }
    void setAccessibleDescription(std::string_view description) override
    {
        accessibleDescription = description;
    }

protected:
    Child(detail::NativeForm& parent, detail::ControlEvents* focusEvents)
        // Every native form of this back end is a Window.
        : Node(&static_cast<Window&>(parent), focusEvents, true)
    {
    }
};

class Grid final : public Child<detail::NativeGrid> {
public:
    Grid(detail::GridEvents& events, detail::NativeForm& parent);
    ~Grid() override;

    void invalidate(std::span<const TRect> rects) override;
    void invalidateAll() override;
    void setDoubleBuffered(bool on) override { doubleBuffered = on; }
    void cellsChanged(std::span<const detail::GridCell> cells) override;
    void currentCellMoved() override;
    detail::GridEvents& events() const { return events_; }

    void keyPressed(int key, TShiftState shift, std::u32string_view text) override;
    void clicked(int x, int y, TShiftState shift) override;
    void press(int x, int y, TShiftState shift);
    void move(int x, int y, TShiftState shift);
    void release(int x, int y, TShiftState shift);

    TRect client() const;
    Picture paintAll();
    Picture paintWhole();
    // Brings the screen up to date with what was asked to be repainted.
    void repaint();

    Picture screen;
    int requests = 0;
    bool doubleBuffered = false;

private:
    void visibilityChanged() override;

    detail::GridEvents& events_;
    bool exposed_ = false;
    std::vector<TRect> dirty_;
    std::vector<TRect> painting_;
    bool dirtyAll_ = false;
    bool buttonHeld_ = false;
};

class Timer final : public detail::NativeTimer {
public:
    explicit Timer(detail::TimerEvents& events);
    ~Timer() override;

    void arm(int delayMs) override;
    void cancel() override { armed = false; }

    detail::TimerEvents& events;
    Due due;
    bool armed = false;
};

// The window system, and the clock.
struct World {
    long long now = 0;
    int serials = 0;
    std::vector<Window*> windows;
    std::vector<Grid*> grids;
    std::vector<Timer*> timers;
    // Timers of the round being delivered whose ring is still waiting.
    std::vector<Timer*> queued;
    struct Scheduled {
        Due due;
        std::function<void()> action;
    };
    std::vector<Scheduled> scheduled;
    Window* active = nullptr;
    Window* toActivate = nullptr;
    std::function<void(const Box&)> answerer;
    detail::ApplicationEvents* application = nullptr;
    // No screen unless a test sets one: the form stays where it is laid out.
    TRect workArea;
    bool highContrast = false;
    std::vector<Box> boxes;
    std::vector<Notice> notices;
    int openBoxes = 0;
    bool quitting = false;
    long long runLimit = 10 * 60 * 1000;

    // Forgets what a test left behind, when its application goes.
    void endSession();
    // Runs what is due at or before `until`; false when nothing is.
    bool fireNext(long long until);
    // Delivers the next ring of a round still waiting; false when none is.
    bool deliverQueued();
    std::optional<Due> next() const;
    void activateWindow(Window& window);
    void repaint();
};

World& world();

// Forgets the sound and settings a test left behind, when its application goes.
void endSoundSession();

} // namespace ui::headless
