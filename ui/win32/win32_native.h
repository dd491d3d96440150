// The Win32 back end's shared parts: text and unit conversions, the window
// object every native control derives from, and the form that holds them.
//
// The layer's headers come before <windows.h>: they declare names (MB_OK, IDOK,
// TCanvas::TextOut, TApplication::MessageBox) that <windows.h> turns into macros.
#pragma once

#include "ui/native.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// TCanvas has a member of this name; the back end calls ::TextOutW itself.
#undef TextOut

#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui::win32 {

// UTF-8 in the layer, UTF-16 at the Win32 edge.
std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);

// The layer lays out at 96 pixels per inch; the screen has its own resolution.
int screenDpi();
int toScreen(int length);
RECT toScreen(const TRect& rect);
int fromScreen(int length);
// A point's coordinate, rounded down: the layout pixel the screen pixel lies in.
int pointFromScreen(int coordinate);
// The smallest layout rectangle that covers the screen rectangle.
TRect coverFromScreen(const RECT& rect);

COLORREF resolve(TColor color);

struct FontDeleter {
    void operator()(HFONT font) const { DeleteObject(font); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;
// The font at the screen's resolution. Its colour is not part of it.
FontHandle makeFont(const TFont& font);

HINSTANCE instance();
// Sets the process up for windows once: resolution awareness, window classes.
void prepareProcess();
bool isFormWindow(HWND hwnd);

// The window classes of our own windows.
extern const wchar_t* const formClass;
extern const wchar_t* const gridClass;
extern const wchar_t* const timerClass;

// The program's icon is the executable's icon resource of this number.
constexpr int programIconId = 1;

// One window and the object behind it. The object's address lives in the
// window's user data, so the window procedure finds it; windows of system classes
// (buttons, edits, statics) are subclassed to reach it as well.
class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    HWND hwnd() const { return hwnd_; }
    static Window* of(HWND hwnd);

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
class Child : public Window {
public:
    explicit Child(FormWindow& form);
    ~Child() override;

    FormWindow& form() const { return form_; }
    int tabOrder() const { return tabOrder_; }
    int serial() const { return serial_; }
    // Labels never take the focus; the others can while visible and enabled.
    virtual bool takesFocus() const { return false; }
    bool canTakeFocus() const;

    // The form's active control changed to or from this one.
    virtual void activeChanged() { }
    // WM_COMMAND from this control.
    virtual void command(WORD /*code*/, WORD /*id*/) { }
    // WM_CTLCOLOR* from this control: the brush to paint its background with.
    virtual HBRUSH controlColor(HDC /*dc*/) { return nullptr; }
    // Buttons and edits use the form's font; the grid and labels have their own.
    virtual bool followsFormFont() const { return false; }

protected:
    // Places the control; positions are in the form's client area.
    void place(const TRect& bounds);
    const TRect& placed() const { return bounds_; }
    void setPlaced(const TRect& bounds) { bounds_ = bounds; }
    void setTabOrderValue(int order);
    // Called once the window exists: joins the form's order and font.
    void joinForm();
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    FormWindow& form_;
    TRect bounds_;
    int tabOrder_ = -1;
    int serial_ = 0;
};

// The NativeControl members every control shares.
template <class Interface> class Control : public Interface, public Child {
public:
    using Child::Child;

    TRect bounds() const override { return placed(); }
    void setBounds(const TRect& bounds) override { place(bounds); }
    bool visible() const override { return (GetWindowLongPtrW(hwnd(), GWL_STYLE) & WS_VISIBLE) != 0; }
    void setVisible(bool visible) override;
    void setTabOrder(int order) override { setTabOrderValue(order); }
    void setTabStop(bool stop) override
    {
        LONG_PTR style = GetWindowLongPtrW(hwnd(), GWL_STYLE);
        style = stop ? (style | WS_TABSTOP) : (style & ~LONG_PTR(WS_TABSTOP));
        SetWindowLongPtrW(hwnd(), GWL_STYLE, style);
    }
    void setFocus() override;
    bool focused() const override;
};

class FormWindow final : public detail::NativeForm, public Window {
public:
    explicit FormWindow(TForm& form);
    ~FormWindow() override;

    TRect bounds() const override { return bounds_; }
    void setBounds(const TRect& bounds) override;
    bool visible() const override { return (GetWindowLongPtrW(hwnd(), GWL_STYLE) & WS_VISIBLE) != 0; }
    void setVisible(bool visible) override;
    void setFocus() override;
    bool focused() const override { return GetActiveWindow() == hwnd(); }

    void setCaption(std::string_view caption) override;
    void setColor(TColor color) override;
    void setFont(const TFont& font) override;

    HFONT font() const { return font_.get(); }
    HBRUSH brush() const { return brush_; }
    COLORREF color() const { return resolve(color_); }

    void add(Child& child);
    void remove(Child& child);
    void arrangeTabOrder();
    int nextCommandId() { return nextCommandId_++; }
    int nextSerial() { return nextSerial_++; }

    // The control that has the focus while the form is active, and gets it back
    // when the form is activated again.
    Child* active() const { return active_; }
    void setActive(Child* child);
    void focus(Child& child);

private:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void restoreFocus();
    Child* childOf(HWND hwnd) const;
    void freeBrush();

    TForm& form_;
    TRect bounds_;
    RECT screenRect_ {};
    TColor color_ = clBtnFace;
    HBRUSH brush_ = nullptr;
    bool ownsBrush_ = false;
    FontHandle font_;
    std::vector<Child*> children_;
    Child* active_ = nullptr;
    bool shownBefore_ = false;
    int nextCommandId_ = 100;
    int nextSerial_ = 0;
};

// Only forms hold controls in this layer.
FormWindow& formOf(detail::NativeControl& parent);

template <class Interface> void Control<Interface>::setVisible(bool visible)
{
    // A hidden control would go on taking the keys: the focus moves on first.
    if (!visible && GetFocus() == hwnd())
        SendMessageW(form().hwnd(), WM_NEXTDLGCTL, 0, 0);
    ShowWindow(hwnd(), visible ? SW_SHOWNA : SW_HIDE);
}

template <class Interface> void Control<Interface>::setFocus()
{
    form().focus(*this);
}

template <class Interface> bool Control<Interface>::focused() const
{
    return form().active() == this;
}

} // namespace ui::win32
