// SPDX-License-Identifier: MIT
// The form: a top-level window placed and sized by its outer frame.
#include "ui/win32/win32_native.h"

#include <algorithm>

namespace ui::win32 {

namespace {

// Under wine another X client can destroy the X window behind the form
// (xdotool windowclose). Wine then only drops the property that names that X
// window; the Win32 window lives on, never to be seen again. Looking for the
// property now and then is how the form learns of it. On Windows the property
// never exists and the check finds nothing.
constexpr UINT_PTR goneCheckTimer = 1;
constexpr UINT goneCheckMs = 500;
const wchar_t* const wineXWindowProperty = L"__wine_x11_whole_window";

} // namespace

FormWindow::FormWindow(detail::FormEvents& form)
    : form_(form)
    , brush_(GetSysColorBrush(COLOR_BTNFACE))
{
    create(0, formClass, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, nullptr, nullptr);
    scale_ = Scale(windowDpi(hwnd()));
    RECT r;
    GetWindowRect(hwnd(), &r);
    rememberScreenRect(r);
}

FormWindow::~FormWindow()
{
    freeBrush();
}

void FormWindow::freeBrush()
{
    if (ownsBrush_)
        DeleteObject(brush_);
    brush_ = nullptr;
    ownsBrush_ = false;
}

void FormWindow::rememberScreenRect(const RECT& rect)
{
    screenRect_ = rect;
    // The size is what the layout holds on to; the place comes with it.
    const int left = scale_.fromScreen(rect.left);
    const int top = scale_.fromScreen(rect.top);
    bounds_ = {left, top, left + scale_.fromScreen(rect.right - rect.left),
        top + scale_.fromScreen(rect.bottom - rect.top)};
}

void FormWindow::setBounds(const TRect& bounds)
{
    bounds_ = bounds;
    const int left = scale_.toScreen(bounds.Left);
    const int top = scale_.toScreen(bounds.Top);
    screenRect_ = {left, top, left + scale_.toScreen(bounds.Width()), top + scale_.toScreen(bounds.Height())};
    SetWindowPos(hwnd(), nullptr, screenRect_.left, screenRect_.top, screenRect_.right - screenRect_.left,
        screenRect_.bottom - screenRect_.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindow::setVisible(bool visible)
{
    if (!visible) {
        ShowWindow(hwnd(), SW_HIDE);
        return;
    }
    ShowWindow(hwnd(), shownBefore_ ? SW_SHOW : SW_SHOWDEFAULT);
    if (!shownBefore_)
        SetTimer(hwnd(), goneCheckTimer, goneCheckMs, nullptr);
    hadXWindow_ = hadXWindow_ || GetPropW(hwnd(), wineXWindowProperty);
    shownBefore_ = true;
}

void FormWindow::activate()
{
    SetForegroundWindow(hwnd());
}

TRect FormWindow::workArea(const TRect& bounds) const
{
    const RECT wanted = scale_.toScreen(bounds);
    MONITORINFO info {};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromRect(&wanted, MONITOR_DEFAULTTOPRIMARY);
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return {};
    return scale_.insideFromScreen(info.rcWork);
}

void FormWindow::setCaption(std::string_view caption)
{
    SetWindowTextW(hwnd(), widen(caption).c_str());
}

void FormWindow::setColor(TColor color)
{
    color_ = color;
    freeBrush();
    if (IsSystemColor(color)) {
        brush_ = GetSysColorBrush(SystemColorIndex(color));
    } else {
        brush_ = CreateSolidBrush(resolve(color));
        ownsBrush_ = true;
    }
    RedrawWindow(hwnd(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void FormWindow::setFont(const TFont& font)
{
    fontSpec_ = font;
    FontHandle previous = std::move(font_);
    font_ = makeFont(font, scale_);
    for (Child* child : children_)
        if (child->followsFormFont())
            SendMessageW(child->hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
}

void FormWindow::relayout(int dpi)
{
    scale_ = Scale(dpi);
    FontHandle previous = std::move(font_);
    if (fontSpec_)
        font_ = makeFont(*fontSpec_, scale_);
    for (Child* child : children_) {
        if (child->followsFormFont())
            SendMessageW(child->hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        child->rescaled();
    }
    // The frame is the system's, at its metrics now; the window keeps its
    // outer size, and the client area is what is left inside.
    SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0,
        SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RedrawWindow(hwnd(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
}

void FormWindow::setAccessibleName(std::string_view name)
{
    if (accessibleText_.setName(name))
        raiseNameChanged(hwnd());
}

void FormWindow::setAccessibleDescription(std::string_view description)
{
    accessibleText_.setDescription(description);
}

void FormWindow::announce(std::string_view text, TLiveSetting politeness)
{
    announcer_.say(hwnd(), text, politeness);
}

void FormWindow::add(Child& child)
{
    children_.push_back(&child);
}

void FormWindow::remove(Child& child)
{
    std::erase(children_, &child);
}

Child* FormWindow::childOf(HWND hwnd) const
{
    for (Child* child : children_)
        if (child->hwnd() == hwnd)
            return child;
    return nullptr;
}

LRESULT FormWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        // Closing asks the form; the window goes only with the form itself.
        form_.DoClose();
        return 0;
    case WM_TIMER:
        if (wParam != goneCheckTimer)
            break;
        if (GetPropW(hwnd(), wineXWindowProperty)) {
            hadXWindow_ = true;
        } else if (hadXWindow_) {
            KillTimer(hwnd(), goneCheckTimer);
            form_.Destroyed();
        }
        return 0;
    case WM_DESTROY:
        // Our own windows go with their objects, which first take themselves out
        // of the window's reach: this one was destroyed by someone else.
        form_.Destroyed();
        break;
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(hwnd(), &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush_);
        return 1;
    }
    // The form itself never keeps the focus; the layer says which control gets it.
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            form_.Activated();
        return 0;
    case WM_SETFOCUS: form_.Activated(); return 0;
    // The dialog manager asks these of the window IsDialogMessage runs for.
    case DM_GETDEFID:
        // A push button is the default one while it has the focus; otherwise
        // there is none, and Enter presses nothing.
        if (Child* focused = childOf(GetFocus()))
            if (const int id = focused->defaultCommand())
                return MAKELRESULT(id, DC_HASDEFID);
        return 0;
    case WM_NEXTDLGCTL:
        // Tab and Shift+Tab, from whichever control has the focus.
        if (!lParam)
            form_.TabPressed(wParam != 0);
        else if (Child* child = childOf(reinterpret_cast<HWND>(wParam)))
            SetFocus(child->hwnd());
        return 0;
    case WM_COMMAND:
        // IsDialogMessage sends IDOK and IDCANCEL for Enter and Esc with the
        // focused control as the sender; buttons' ids never take those values.
        if (Child* child = childOf(reinterpret_cast<HWND>(lParam)))
            child->command(HIWORD(wParam), LOWORD(wParam));
        return 0;
    case WM_GETOBJECT: {
        LRESULT answered = 0;
        if (accessibleText_.answer(hwnd(), wParam, lParam, answered))
            return answered;
        break;
    }
    case WM_SYSCOLORCHANGE:
        // The system repaints every window in the new colours itself; whether
        // high contrast came or went with them is the layer's to hear.
        noteContrastMayHaveChanged();
        break;
    case WM_SETTINGCHANGE:
        if (wParam == SPI_SETHIGHCONTRAST)
            noteContrastMayHaveChanged();
        // The frames' and edges' metrics.
        if (wParam == SPI_SETNONCLIENTMETRICS)
            relayout(windowDpi(hwnd()));
        break;
    case WM_THEMECHANGED: relayout(windowDpi(hwnd())); break;
    case WM_DPICHANGED: {
        // Moved to a monitor of another scale, or the scale changed: the
        // layout in the new one, in the rectangle the system suggests, which
        // keeps the window's place under the pointer while it is dragged.
        relayout(HIWORD(wParam));
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        if (suggested)
            SetWindowPos(hwnd(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CTLCOLORSTATIC:
        if (Child* child = childOf(reinterpret_cast<HWND>(lParam)))
            if (HBRUSH brush = child->controlColor(reinterpret_cast<HDC>(wParam)))
                return reinterpret_cast<LRESULT>(brush);
        break;
    case WM_WINDOWPOSCHANGED:
        // Moved or sized by the user: the layout's numbers follow, except while
        // minimised, where the system parks the window out of sight.
        if (!IsIconic(hwnd())) {
            RECT r;
            GetWindowRect(hwnd(), &r);
            if (!EqualRect(&r, &screenRect_))
                rememberScreenRect(r);
        }
        break;
    default: break;
    }
    return pass(message, wParam, lParam);
}

} // namespace ui::win32

namespace ui::detail {

std::unique_ptr<NativeForm> createForm(FormEvents& form)
{
    return std::make_unique<win32::FormWindow>(form);
}

} // namespace ui::detail
