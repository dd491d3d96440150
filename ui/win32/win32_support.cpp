// SPDX-License-Identifier: MIT
// Conversions, the screen's resolution, the window classes and the object
// behind each window, shared by the back end's controls.
#include "ui/win32/win32_native.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

namespace ui::win32 {

const wchar_t* const formClass = L"TelaForm";
const wchar_t* const gridClass = L"TelaGrid";
const wchar_t* const timerClass = L"TelaTimer";

namespace {

ATOM formAtom = 0;

// Floor division, for coordinates that may be negative.
int floorDiv(int a, int b)
{
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

HICON programIcon(int metricX, int metricY)
{
    auto* icon = static_cast<HICON>(LoadImageW(instance(), MAKEINTRESOURCEW(detail::applicationIconId),
        IMAGE_ICON, GetSystemMetrics(metricX), GetSystemMetrics(metricY), LR_DEFAULTCOLOR | LR_SHARED));
    return icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

// The program cannot go on without the window it asked for. It says why, in
// the system's words, and what the player can do about it: on stderr, and in
// a message box when there is no console to read stderr in (as when the game
// is started from the Start menu).
[[noreturn]] void cannotCreate(const char* what)
{
    const DWORD error = GetLastError();
    std::string message = std::string("cannot create ") + what + ": ";
    if (error == 0)
        // What Windows does when there is no desktop to show a window on
        // (wine, when it cannot open its X display).
        message += "the system gave no reason. There may be no desktop to show it on: start tela from a "
                   "desktop session (under wine, with DISPLAY naming a running X server).";
    else
        message += systemReason(error)
            + ". The system may be short of memory or window handles: close some programs or windows and "
              "start tela again.";
    std::fprintf(stderr, "tela: %s\n", message.c_str());
    std::fflush(stderr);
    const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    if (console == nullptr || console == INVALID_HANDLE_VALUE) {
        message[0] = 'C';
        MessageBoxW(nullptr, widen(message).c_str(), L"tela", MB_OK | MB_ICONERROR);
    }
    std::exit(2);
}

void registerClass(const wchar_t* name, HBRUSH background, bool withIcon, ATOM* atom = nullptr)
{
    WNDCLASSEXW wc {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance();
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    if (withIcon) {
        wc.hIcon = programIcon(SM_CXICON, SM_CYICON);
        wc.hIconSm = programIcon(SM_CXSMICON, SM_CYSMICON);
    }
    const ATOM registered = RegisterClassExW(&wc);
    if (!registered) {
        std::fprintf(stderr, "tela: cannot register the window class (error %lu)\n", GetLastError());
        std::exit(2);
    }
    if (atom)
        *atom = registered;
}

} // namespace

std::wstring widen(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

std::string systemReason(DWORD error)
{
    std::wstring reason;
    wchar_t* text = nullptr;
    if (FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr)
        != 0) {
        reason = text;
        LocalFree(text);
    }
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' '))
        reason.pop_back();
    if (!reason.empty() && reason.back() == L'.')
        reason.pop_back();
    return (reason.empty() ? "error " : narrow(reason) + " (error ") + std::to_string(error)
        + (reason.empty() ? "" : ")");
}

std::string narrow(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size
        = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

HINSTANCE instance()
{
    return GetModuleHandleW(nullptr);
}

void prepareProcess()
{
    static const bool prepared = [] {
        // The layout scales itself to the screen's resolution: tela.exe's
        // manifest says so, and the system then reports the true resolution
        // instead of stretching the finished picture.
        registerClass(formClass, nullptr, true, &formAtom);
        registerClass(gridClass, nullptr, false);
        registerClass(timerClass, nullptr, false);
        return true;
    }();
    (void)prepared;
}

bool isFormWindow(HWND hwnd)
{
    return formAtom != 0 && GetClassLongPtrW(hwnd, GCW_ATOM) == formAtom;
}

int windowDpi(HWND hwnd)
{
    // Windows 10 (1607 and later) and wine know each window's resolution;
    // older systems have one for the whole screen.
    using DpiForWindow = UINT(WINAPI*)(HWND);
    static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (dpiForWindow && hwnd)
        if (const UINT dpi = dpiForWindow(hwnd); dpi > 0)
            return int(dpi);
    HDC screen = GetDC(nullptr);
    const int ppi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return ppi > 0 ? ppi : 96;
}

Scale scaleOf(HWND hwnd)
{
    HWND root = hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
    if (root && isFormWindow(root))
        if (auto* form = dynamic_cast<FormWindow*>(WindowObject::of(root)))
            return form->scale();
    return Scale(windowDpi(hwnd));
}

RECT Scale::toScreen(const TRect& rect) const
{
    return {toScreen(rect.Left), toScreen(rect.Top), toScreen(rect.Right), toScreen(rect.Bottom)};
}

int Scale::pointFromScreen(int coordinate) const
{
    return floorDiv(coordinate * 96, dpi_);
}

TRect Scale::coverFromScreen(const RECT& rect) const
{
    return {floorDiv(int(rect.left) * 96, dpi_), floorDiv(int(rect.top) * 96, dpi_),
        -floorDiv(-int(rect.right) * 96, dpi_), -floorDiv(-int(rect.bottom) * 96, dpi_)};
}

TRect Scale::insideFromScreen(const RECT& rect) const
{
    return {-floorDiv(-int(rect.left) * 96, dpi_), -floorDiv(-int(rect.top) * 96, dpi_),
        floorDiv(int(rect.right) * 96, dpi_), floorDiv(int(rect.bottom) * 96, dpi_)};
}

RECT Scale::paintedToScreen(const TRect& rect) const
{
    const auto end = [this](int to) { return std::max(toScreen(to), toScreen(to + 1) - 1); };
    return {toScreen(rect.Left), toScreen(rect.Top), end(rect.Right), end(rect.Bottom)};
}

RECT Scale::fillToScreen(const TRect& rect) const
{
    const auto span = [this](int from, int to, LONG& start, LONG& end) {
        if (to - from == 1) {
            end = toScreen(to);
            start = end - 1;
        } else {
            start = toScreen(from);
            end = std::max(toScreen(to), toScreen(to + 1) - 1);
        }
    };
    RECT r {};
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top)
        return r;
    span(rect.Left, rect.Right, r.left, r.right);
    span(rect.Top, rect.Bottom, r.top, r.bottom);
    return r;
}

COLORREF resolve(TColor color)
{
    if (IsSystemColor(color))
        return GetSysColor(SystemColorIndex(color));
    return COLORREF(color & 0xFFFFFF);
}

namespace {

// Whether the font is a raster one. A raster face comes in a few sizes, made
// for 96 pixels per inch, and GDI makes the others by stretching one by whole
// multiples (wine only spaces its characters wider).
bool isRaster(HFONT font)
{
    HDC screen = GetDC(nullptr);
    HGDIOBJ saved = SelectObject(screen, font);
    TEXTMETRICW metrics {};
    const bool measured = GetTextMetricsW(screen, &metrics);
    SelectObject(screen, saved);
    ReleaseDC(nullptr, screen);
    return measured && !(metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE));
}

} // namespace

FontHandle makeFont(const TFont& font, const Scale& scale)
{
    LOGFONTW logFont {};
    logFont.lfHeight = scale.toScreen(font.Height);
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfOutPrecision = OUT_DEFAULT_PRECIS;
    logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    logFont.lfQuality = DEFAULT_QUALITY;
    logFont.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    std::wstring name = widen(font.Name);
    name.copy(logFont.lfFaceName, LF_FACESIZE - 1);
    FontHandle made(CreateFontIndirectW(&logFont));
    if (scale.dpi() == 96 || !made || !isRaster(made.get()))
        return made;
    // At any other scale its outline twin draws the same letters at the
    // height asked for: Windows' own for the classic
    // dialog face, or the system's nearest sans serif outline font.
    if (CompareStringOrdinal(name.c_str(), -1, L"MS Sans Serif", -1, TRUE) == CSTR_EQUAL)
        name = L"Microsoft Sans Serif";
    std::fill(std::begin(logFont.lfFaceName), std::end(logFont.lfFaceName), L'\0');
    name.copy(logFont.lfFaceName, LF_FACESIZE - 1);
    logFont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    logFont.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    if (HFONT outline = CreateFontIndirectW(&logFont))
        made.reset(outline);
    return made;
}

// --- WindowObject -------------------------------------------------------------------------

WindowObject::~WindowObject()
{
    if (!hwnd_)
        return;
    // The object is going: the window must not reach it while it is destroyed.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    if (systemProc_)
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(systemProc_));
    HWND hwnd = hwnd_;
    hwnd_ = nullptr;
    DestroyWindow(hwnd);
}

WindowObject* WindowObject::of(HWND hwnd)
{
    return reinterpret_cast<WindowObject*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void WindowObject::create(DWORD exStyle, const wchar_t* windowClass, DWORD style, HWND parent, HMENU menu)
{
    prepareProcess();
    CreateWindowExW(exStyle, windowClass, L"", style, 0, 0, 0, 0, parent, menu, instance(), this);
    if (!hwnd_)
        cannotCreate("the game's window");
}

void WindowObject::createSystem(
    DWORD exStyle, const wchar_t* windowClass, DWORD style, HWND parent, HMENU menu)
{
    prepareProcess();
    HWND hwnd
        = CreateWindowExW(exStyle, windowClass, L"", style, 0, 0, 0, 0, parent, menu, instance(), nullptr);
    if (!hwnd)
        cannotCreate("a control of the game's window");
    hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    systemProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(windowProc)));
}

LRESULT WindowObject::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    return pass(message, wParam, lParam);
}

LRESULT WindowObject::pass(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (systemProc_)
        return CallWindowProcW(systemProc_, hwnd_, message, wParam, lParam);
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* window = static_cast<WindowObject*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (window) {
            window->hwnd_ = hwnd;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        }
    }
    WindowObject* window = WindowObject::of(hwnd);
    if (!window)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Destroyed from outside the object (its parent went first).
        const LRESULT result = window->pass(message, wParam, lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        window->hwnd_ = nullptr;
        return result;
    }
    return window->handle(message, wParam, lParam);
}

// --- Child --------------------------------------------------------------------------

Child::Child(FormWindow& form, detail::ControlEvents* events)
    : form_(form)
    , events_(events)
{
}

Child::~Child()
{
    form_.remove(*this);
}

void Child::joinForm()
{
    if (followsFormFont())
        SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(form_.font()), FALSE);
    form_.add(*this);
}

void Child::setStyle(LONG_PTR bits, bool on)
{
    const LONG_PTR style = GetWindowLongPtrW(hwnd(), GWL_STYLE);
    SetWindowLongPtrW(hwnd(), GWL_STYLE, on ? style | bits : style & ~bits);
}

void Child::place(const TRect& bounds)
{
    bounds_ = bounds;
    const RECT r = scale().toScreen(bounds);
    SetWindowPos(
        hwnd(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Child::rescaled()
{
    place(bounds_);
    // The sunken edge is the system's, drawn at the metrics it has now.
    SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0,
        SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

LRESULT Child::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = pass(message, wParam, lParam);
    if (message == WM_SETFOCUS && events_)
        events_->FocusEntered();
    return result;
}

} // namespace ui::win32
