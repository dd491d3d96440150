// SPDX-License-Identifier: MIT
// The Win32 back end's shared pieces: text and unit conversions, the object
// behind every window, and the form that holds the controls.
#pragma once

#include "ui/native.h"
#include "ui/win32/win32_access.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui::win32 {

// UTF-8 in the layer, UTF-16 at the Win32 edge.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);
// The system's words for an error and its number, without the full stop the
// system ends them with: "Access is denied (error 5)", or "error 5" alone.
std::string systemReason(DWORD error);

// The layer lays out at 96 pixels per inch; each form's screen has its own
// resolution, which changes when the form moves to a monitor of another scale
// or the user picks another scale while it runs.
class Scale {
public:
    explicit Scale(int dpi = 96)
        : dpi_(dpi > 0 ? dpi : 96)
    {
    }
    int dpi() const { return dpi_; }
    int toScreen(int length) const { return MulDiv(length, dpi_, 96); }
    RECT toScreen(const TRect& rect) const;
    int fromScreen(int length) const { return MulDiv(length, 96, dpi_); }
    // A point's coordinate, rounded down: the layout pixel the screen pixel lies in.
    int pointFromScreen(int coordinate) const;
    // The smallest layout rectangle that covers the screen rectangle.
    TRect coverFromScreen(const RECT& rect) const;
    // The largest layout rectangle that the screen rectangle covers.
    TRect insideFromScreen(const RECT& rect) const;
    // Where a fill of the layer lands on the screen. A fill one layout pixel
    // thin is a line, as the grid's are, and stays one device pixel at any
    // scale: the last of the layout pixel's device pixels. A wider fill takes
    // the others of the layout pixel after it, so that a cell and the line
    // beside it leave no gap between them. At 100 % both are the plain scale.
    RECT fillToScreen(const TRect& rect) const;
    // The device pixels that paints inside the rectangle may reach, its
    // fills' share of the layout pixels after it included: what a repaint
    // of the rectangle must cover.
    RECT paintedToScreen(const TRect& rect) const;

    friend bool operator==(const Scale&, const Scale&) = default;

private:
    int dpi_;
};

// The resolution the system gives the window's monitor, for this program.
int windowDpi(HWND hwnd);
// The scale a window of the program is laid out at: its form's.
Scale scaleOf(HWND hwnd);

COLORREF resolve(TColor color);

struct FontDeleter {
    void operator()(HFONT font) const { DeleteObject(font); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;
// The font at this scale. Its colour is not part of it.
FontHandle makeFont(const TFont& font, const Scale& scale);

HINSTANCE instance();
// Sets the process up for windows once: resolution awareness, window classes.
void prepareProcess();
bool isFormWindow(HWND hwnd);

// The window classes of our own windows.
extern const wchar_t* const formClass;
extern const wchar_t* const gridClass;
extern const wchar_t* const timerClass;

// One window and the object behind it. The object's address lives in the
// window's user data, so the window procedure finds it; windows of system classes
// (buttons, edits, statics) are subclassed to reach it as well.
class WindowObject {
public:
    WindowObject() = default;
    WindowObject(const WindowObject&) = delete;
    WindowObject& operator=(const WindowObject&) = delete;
    virtual ~WindowObject();

    HWND hwnd() const { return hwnd_; }
    static WindowObject* of(HWND hwnd);

protected:
    // Creates a window of one of our classes, with this object behind it.
    void create(DWORD exStyle, const wchar_t* windowClass, DWORD style, HWND parent, HMENU menu);
    // Creates a window of a system class and subclasses it.
    void createSystem(DWORD exStyle, const wchar_t* windowClass, DWORD style, HWND parent, HMENU menu);

    virtual LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT pass(UINT message, WPARAM wParam, LPARAM lParam);

private:
    friend LRESULT CALLBACK windowProc(HWND, UINT, WPARAM, LPARAM);

    HWND hwnd_ = nullptr;
    WNDPROC systemProc_ = nullptr;
};

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

class FormWindow;

// What the form knows of each control on it.
class Child : public WindowObject {
public:
    // `events` is null for a control that takes no focus.
    Child(FormWindow& form, detail::ControlEvents* events);
    ~Child() override;

    FormWindow& form() const { return form_; }

    // WM_COMMAND from this control.
    virtual void command(WORD /*code*/, WORD /*id*/) { }
    // The command the dialog manager sends for Enter while this control has
    // the focus, as the default button's; 0 for none.
    virtual int defaultCommand() const { return 0; }
    // WM_CTLCOLOR* from this control: the brush to paint its background with.
    virtual HBRUSH controlColor(HDC /*dc*/) { return nullptr; }
    // Buttons and edits use the form's font; the grid and labels have their own.
    virtual bool followsFormFont() const { return false; }
    // The form's scale changed, or a system metric that frames take: the
    // control takes its place and its fonts again at the form's scale.
    virtual void rescaled();
    const Scale& scale() const;

protected:
    // Places the control; positions are in the form's client area.
    void place(const TRect& bounds);
    const TRect& placed() const { return bounds_; }
    void setPlaced(const TRect& bounds) { bounds_ = bounds; }
    // Called once the window exists: joins the form's list and font.
    void joinForm();
    // Turns these bits of the window's style on or off.
    void setStyle(LONG_PTR bits, bool on);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    FormWindow& form_;
    detail::ControlEvents* events_ = nullptr;
    TRect bounds_;
};

// The NativeControl members every control shares.
template <class Interface> class Control : public Interface, public Child {
public:
    using Child::Child;

    TRect bounds() const override { return placed(); }
    void setBounds(const TRect& bounds) override { place(bounds); }
    void setVisible(bool visible) override { ShowWindow(hwnd(), visible ? SW_SHOWNA : SW_HIDE); }
    void setFocus() override;
    void setTabStop(bool stops) override { setStyle(WS_TABSTOP, stops); }
    void setAccessibleName(std::string_view name) override
    {
        if (accessibleText_.setName(name))
            raiseNameChanged(hwnd());
    }
    void setAccessibleDescription(std::string_view description) override
    {
        accessibleText_.setDescription(description);
    }

protected:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT answered = 0;
        if (message == WM_GETOBJECT && accessibleText_.answer(hwnd(), wParam, lParam, answered))
            return answered;
        return Child::handle(message, wParam, lParam);
    }

private:
    AccessibleText accessibleText_;
};

class FormWindow final : public detail::NativeForm, public WindowObject {
public:
    explicit FormWindow(detail::FormEvents& form);
    ~FormWindow() override;

    TRect bounds() const override { return bounds_; }
    void setBounds(const TRect& bounds) override;
    void setVisible(bool visible) override;
    void activate() override;
    TRect workArea(const TRect& bounds) const override;

    void setCaption(std::string_view caption) override;
    void setColor(TColor color) override;
    void setFont(const TFont& font) override;
    void setAccessibleName(std::string_view name) override;
    void setAccessibleDescription(std::string_view description) override;
    void announce(std::string_view text, TLiveSetting politeness) override;

    HFONT font() const { return font_.get(); }
    const Scale& scale() const { return scale_; }
    HBRUSH brush() const { return brush_; }
    COLORREF color() const { return resolve(color_); }
    bool active() const { return GetActiveWindow() == hwnd(); }

    void add(Child& child);
    void remove(Child& child);
    int nextCommandId() { return nextCommandId_++; }

private:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    Child* childOf(HWND hwnd) const;
    void freeBrush();
    // Lays the form's fonts and controls out again at this resolution.
    void relayout(int dpi);
    void rememberScreenRect(const RECT& rect);

    detail::FormEvents& form_;
    Scale scale_;
    TRect bounds_;
    RECT screenRect_ {};
    TColor color_ = clBtnFace;
    HBRUSH brush_ = nullptr;
    bool ownsBrush_ = false;
    std::optional<TFont> fontSpec_;
    FontHandle font_;
    std::vector<Child*> children_;
    bool shownBefore_ = false;
    // Whether wine has been seen to keep an X window for this one.
    bool hadXWindow_ = false;
    int nextCommandId_ = 100;
    AccessibleText accessibleText_;
    Announcer announcer_;
};

// Every native form of this back end is a FormWindow.
inline FormWindow& formOf(detail::NativeForm& form)
{
    return static_cast<FormWindow&>(form);
}

inline const Scale& Child::scale() const
{
    return form_.scale();
}

template <class Interface> void Control<Interface>::setFocus()
{
    if (form().active() && IsWindowVisible(hwnd()))
        SetFocus(hwnd());
}

} // namespace ui::win32
