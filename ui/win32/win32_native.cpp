/*
 * Ties C++ objects to Win32 windows and turns system messages into calls on the form and its
 * controls. windowProc finds the object through the window's user data and calls its handle();
 * what that doesn't take goes to pass(), and so to the control's former procedure or
 * DefWindowProcW. The layout counts at 96 pixels per inch, and conversion happens where a value
 * meets the system. The form keeps plain pointers to its controls, which join once their window
 * exists and leave in their destructor.
 */
#include "ui/win32/win32_native.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ui::win32 {

const wchar_t* const formClass = L"TelaForm";
const wchar_t* const gridClass = L"TelaGrid";
const wchar_t* const timerClass = L"TelaTimer";

namespace {

ATOM formAtom = 0;

// Floor division, for coordinates that may be negative.
int floorDiv(int a, int b)
{
    // Division truncates towards zero, so a remainder with differing signs means one step down: -7
    // / 2 gives -3, corrected to -4, while -8 / 2 stays -4.
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

HICON programIcon(int metricX, int metricY)
{
    // With LR_SHARED the system owns the icon, so nobody destroys it. A program without this
    // resource gets the stock icon.
    auto* icon = static_cast<HICON>(LoadImageW(instance(), MAKEINTRESOURCEW(programIconId), IMAGE_ICON,
        GetSystemMetrics(metricX), GetSystemMetrics(metricY), LR_DEFAULTCOLOR | LR_SHARED));
    return icon ? icon : LoadIconW(nullptr, IDI_APPLICATION);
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
    // The conversion call treats a length of zero as an error, so empty text never reaches it.
    if (text.empty())
        return {};
    // This call only measures. The explicit length keeps a terminator out of the count: the two
    // UTF-8 bytes of "é" give a size of 1.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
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
    // The static's initialiser runs once, however often this is called. DPI awareness must come
    // before the classes, since the icon sizes registered with them depend on it.
    static const bool prepared = [] {
        // The layout scales itself to the screen's resolution; without this the
        // system would report 96 ppi and stretch the finished picture instead.
        SetProcessDPIAware();
        // No class brush: the form paints its background itself in WM_ERASEBKGND.
        registerClass(formClass, nullptr, true, &formAtom);
        registerClass(gridClass, nullptr, false);
        registerClass(timerClass, nullptr, false);
        return true;
    }();
    (void)prepared;
}

bool isFormWindow(HWND hwnd)
{
    // GetClassLongPtrW returns 0 on failure, which would equal an atom not yet registered; hence
    // the first test.
    return formAtom != 0 && GetClassLongPtrW(hwnd, GCW_ATOM) == formAtom;
}

int screenDpi()
{
    // Awareness has to be set before the first reading, because the static keeps that value until
    // the process ends.
    prepareProcess();
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        const int ppi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        return ppi > 0 ? ppi : 96;
    }();
    return dpi;
}

int toScreen(int length)
{
    // MulDiv rounds to the nearest and multiplies in 64 bits. At 144 dpi a length of 5 is 7.5 and
    // becomes 8.
    return MulDiv(length, screenDpi(), 96);
}

RECT toScreen(const TRect& rect)
{
    // Each edge is converted by itself, so neighbours that share an edge still meet. Widths may
    // differ by a pixel for it: at 120 dpi, 1 to 3 becomes 1 to 4, but 2 to 4 becomes 3 to 5.
    return {toScreen(rect.Left), toScreen(rect.Top), toScreen(rect.Right), toScreen(rect.Bottom)};
}

int fromScreen(int length)
{
    return MulDiv(length, 96, screenDpi());
}

int pointFromScreen(int coordinate)
{
    // Rounds down, so that a screen pixel maps to the layout pixel it lies in. At 192 dpi pixel 3
    // gives 1, where fromScreen gives 2; pixel -1 gives -1, not 0.
    return floorDiv(coordinate * 96, screenDpi());
}

TRect coverFromScreen(const RECT& rect)
{
    // Left and top round down, right and bottom round up through the double negation, so no
    // touched layout pixel is left out. At 144 dpi, 1 to 4 becomes 0 to 3.
    const int dpi = screenDpi();
    return {floorDiv(int(rect.left) * 96, dpi), floorDiv(int(rect.top) * 96, dpi),
        -floorDiv(-int(rect.right) * 96, dpi), -floorDiv(-int(rect.bottom) * 96, dpi)};
}

COLORREF resolve(TColor color)
{
    if (IsSystemColor(color))
        return GetSysColor(SystemColorIndex(color));
    return COLORREF(color & 0xFFFFFF);
}

FontHandle makeFont(const TFont& font)
{
    LOGFONTW logFont {};
    // The sign survives the scaling and matters to GDI: negative is the character height, positive
    // the cell height.
    logFont.lfHeight = toScreen(font.Height);
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfOutPrecision = OUT_DEFAULT_PRECIS;
    logFont.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    logFont.lfQuality = DEFAULT_QUALITY;
    logFont.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    const std::wstring name = widen(font.Name);
    // copy() writes no terminator; the zeroed structure supplies it, and the limit keeps the last
    // element free for it.
    name.copy(logFont.lfFaceName, LF_FACESIZE - 1);
    return FontHandle(CreateFontIndirectW(&logFont));
}

// --- Window -------------------------------------------------------------------------

Window::~Window()
{
    // Already null if the window was destroyed first, as windowProc clears it on WM_NCDESTROY.
    if (!hwnd_)
        return;
    // The object is going: the window must not reach it while it is destroyed.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    // A system control needs its own procedure back to clean up after itself: with the user data
    // gone, windowProc would send its last messages to DefWindowProcW.
    if (systemProc_)
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(systemProc_));
    HWND hwnd = hwnd_;
    hwnd_ = nullptr;
    DestroyWindow(hwnd);
}

Window* Window::of(HWND hwnd)
{
    // The cast is unchecked, so this is only for windows whose user data is set here. It gives
    // null before the object is attached and after it is detached.
    return reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void Window::create(DWORD exStyle, const wchar_t* windowClass, DWORD style, HWND parent, HMENU menu)
{
    prepareProcess();
    // windowProc fills in hwnd_ during WM_NCCREATE, so handle() already receives messages before
    // this call returns.
    CreateWindowExW(exStyle, windowClass, L"", style, 0, 0, 0, 0, parent, menu, instance(), this);
    if (!hwnd_) {
        std::fprintf(stderr, "tela: cannot create a window (error %lu)\n", GetLastError());
        std::exit(2);
    }
}

void Window::createSystem(DWORD exStyle, const wchar_t* windowClass, DWORD style, HWND parent, HMENU menu)
{
    prepareProcess();
    HWND hwnd
        = CreateWindowExW(exStyle, windowClass, L"", style, 0, 0, 0, 0, parent, menu, instance(), nullptr);
    if (!hwnd) {
        std::fprintf(stderr, "tela: cannot create a control (error %lu)\n", GetLastError());
        std::exit(2);
    }
    hwnd_ = hwnd;
    // The object goes in before the procedure is swapped, or windowProc would find none. Messages
    // sent during creation went to the control's own procedure and never reach handle().
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    systemProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(windowProc)));
}

LRESULT Window::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    return pass(message, wParam, lParam);
}

LRESULT Window::pass(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The former procedure may be a handle rather than a plain address, so it has to be called
    // through CallWindowProcW.
    if (systemProc_)
        return CallWindowProcW(systemProc_, hwnd_, message, wParam, lParam);
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* window = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (window) {
            window->hwnd_ = hwnd;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        }
    }
    // A top-level window can get messages before WM_NCCREATE; they find no object here and take
    // the default way.
    Window* window = Window::of(hwnd);
    if (!window)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Destroyed from outside the object (its parent went first).
        const LRESULT result = window->pass(message, wParam, lParam);
        // Detached only after pass(), which still needs hwnd_. The object lives on, and its
        // destructor then finds nothing to destroy.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        window->hwnd_ = nullptr;
        return result;
    }
    return window->handle(message, wParam, lParam);
}

// --- Child --------------------------------------------------------------------------

Child::Child(FormWindow& form)
    : form_(form)
    , serial_(form.nextSerial())
{
}

Child::~Child()
{
    // Runs before the base class destroys the window, so the form drops its pointer while the
    // object still exists. The form must outlive its controls.
    form_.remove(*this);
}

void Child::joinForm()
{
    // The window must exist by now: the font is sent to it, and add() places it in the z-order.
    if (followsFormFont())
        SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(form_.font()), FALSE);
    form_.add(*this);
}

bool Child::canTakeFocus() const
{
    // IsWindowVisible also looks at the parents, so no control can take the focus while the form
    // is hidden.
    return takesFocus() && IsWindowVisible(hwnd()) && IsWindowEnabled(hwnd());
}

void Child::place(const TRect& bounds)
{
    bounds_ = bounds;
    const RECT r = toScreen(bounds);
    SetWindowPos(
        hwnd(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Child::setTabOrderValue(int order)
{
    tabOrder_ = order;
    form_.arrangeTabOrder();
}

LRESULT Child::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Click, Tab and SetFocus all end up here, so this one place records the active control. An
    // override that takes WM_SETFOCUS has to call this too.
    if (message == WM_SETFOCUS)
        form_.setActive(this);
    return pass(message, wParam, lParam);
}

// --- FormWindow -----------------------------------------------------------------------

FormWindow::FormWindow(TForm& form)
    : form_(form)
    , brush_(GetSysColorBrush(COLOR_BTNFACE))
{
    // Messages reach handle() during this call, which is why the brush is set in the initialiser
    // list.
    create(0, formClass, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, nullptr, nullptr);
    GetWindowRect(hwnd(), &screenRect_);
    bounds_ = {fromScreen(screenRect_.left), fromScreen(screenRect_.top), fromScreen(screenRect_.right),
        fromScreen(screenRect_.bottom)};
    font_ = makeFont(TFont {});
}

FormWindow::~FormWindow()
{
    freeBrush();
}

void FormWindow::freeBrush()
{
    // Brushes from GetSysColorBrush belong to the system and must not be deleted; only those made
    // by setColor are.
    if (ownsBrush_)
        DeleteObject(brush_);
    brush_ = nullptr;
    ownsBrush_ = false;
}

void FormWindow::setBounds(const TRect& bounds)
{
    bounds_ = bounds;
    // Stored before the move, because SetWindowPos sends WM_WINDOWPOSCHANGED while it runs. The
    // handler then finds the same rectangle and leaves bounds_ as given; if the system settles on
    // another size, it takes that over.
    screenRect_ = toScreen(bounds);
    SetWindowPos(hwnd(), nullptr, screenRect_.left, screenRect_.top, screenRect_.right - screenRect_.left,
        screenRect_.bottom - screenRect_.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindow::setVisible(bool visible)
{
    if (!visible) {
        ShowWindow(hwnd(), SW_HIDE);
        return;
    }
    // The show handler runs before the window is on the screen, so that the
    // first picture already shows what it set up.
    form_.DoShow();
    // SW_SHOWDEFAULT follows the state the launching program asked for, such as minimised, so it
    // fits only the first showing.
    ShowWindow(hwnd(), shownBefore_ ? SW_SHOW : SW_SHOWDEFAULT);
    shownBefore_ = true;
}

void FormWindow::setFocus()
{
    if (visible())
        SetForegroundWindow(hwnd());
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
    // Keeps the old font alive until the end of the method, since controls go on using it until
    // they get the new one.
    FontHandle previous = std::move(font_);
    font_ = makeFont(font);
    for (Child* child : children_)
        if (child->followsFormFont())
            SendMessageW(child->hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
}

void FormWindow::add(Child& child)
{
    children_.push_back(&child);
    arrangeTabOrder();
}

void FormWindow::remove(Child& child)
{
    std::erase(children_, &child);
    // Cleared without activeChanged(), as the control is being destroyed.
    if (active_ == &child)
        active_ = nullptr;
}

// Tab walks the controls in their z-order, so the z-order follows the tab order;
// controls given none come after, in the order they were made.
void FormWindow::arrangeTabOrder()
{
    std::vector<Child*> order = children_;
    std::stable_sort(order.begin(), order.end(), [](const Child* a, const Child* b) {
        // A negative order counts as INT_MAX, and the serial settles ties. Orders 2, -1 and 1 with
        // serials 0, 1 and 2 come out as third, first, second.
        const auto key = [](const Child* c) {
            return std::pair(c->tabOrder() < 0 ? INT_MAX : c->tabOrder(), c->serial());
        };
        return key(a) < key(b);
    });
    HWND after = HWND_TOP;
    for (Child* child : order) {
        // Each window goes right behind the one before it, so SWP_NOZORDER must stay out of these
        // flags.
        SetWindowPos(child->hwnd(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = child->hwnd();
    }
}

Child* FormWindow::childOf(HWND hwnd) const
{
    for (Child* child : children_)
        if (child->hwnd() == hwnd)
            return child;
    return nullptr;
}

void FormWindow::setActive(Child* child)
{
    if (child == active_)
        return;
    Child* previous = active_;
    // Switched before either call, so both controls already see the new state.
    active_ = child;
    if (previous)
        previous->activeChanged();
    if (child)
        child->activeChanged();
}

void FormWindow::focus(Child& child)
{
    if (!child.takesFocus())
        return;
    // SetFocus leads back to setActive() through the control's WM_SETFOCUS. Otherwise the control
    // is only remembered, and restoreFocus() gives it the focus once the form is activated.
    if (GetActiveWindow() == hwnd() && child.canTakeFocus())
        SetFocus(child.hwnd());
    else
        setActive(&child);
}

// The form itself never keeps the focus: it goes to the control that had it
// last, or to the first in the tab order.
void FormWindow::restoreFocus()
{
    Child* target = active_ && active_->canTakeFocus() ? active_ : nullptr;
    if (!target) {
        HWND first = GetNextDlgTabItem(hwnd(), nullptr, FALSE);
        target = first ? childOf(first) : nullptr;
        if (target && !target->canTakeFocus())
            target = nullptr;
    }
    if (target)
        SetFocus(target->hwnd());
}

LRESULT FormWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        // Closing asks the form; the window goes only with the form itself.
        form_.DoClose();
        // Passed on, the message would make DefWindowProcW destroy the window.
        return 0;
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(hwnd(), &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush_);
        return 1;
    }
    case WM_ACTIVATE:
        // The high word is set while the window is minimised, when no control should get the
        // focus. Returning 0 keeps DefWindowProcW from focusing the form itself.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            restoreFocus();
        return 0;
    case WM_SETFOCUS: restoreFocus(); return 0;
    // The dialog manager asks these of the window IsDialogMessage runs for.
    case DM_GETDEFID:
        // No default button: Enter presses nothing.
        return 0;
    case WM_NEXTDLGCTL: {
        // With lParam set, wParam is the window to go to; without it, a nonzero wParam means the
        // previous control.
        HWND next
            = lParam ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(hwnd(), GetFocus(), wParam != 0);
        if (Child* child = childOf(next); child && child->canTakeFocus())
            SetFocus(next);
        return 0;
    }
    case WM_COMMAND:
        // IsDialogMessage sends IDOK and IDCANCEL for Enter and Esc with the
        // focused control as the sender; buttons' ids never take those values.
        if (Child* child = childOf(reinterpret_cast<HWND>(lParam)))
            child->command(HIWORD(wParam), LOWORD(wParam));
        return 0;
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
            // Only a rectangle that setBounds() didn't set is converted back, so the layout's own
            // numbers aren't rounded again.
            if (!EqualRect(&r, &screenRect_)) {
                screenRect_ = r;
                bounds_ = {fromScreen(r.left), fromScreen(r.top), fromScreen(r.right), fromScreen(r.bottom)};
            }
        }
        // Must still be passed on: DefWindowProcW makes WM_SIZE and WM_MOVE out of this message.
        break;
    default: break;
    }
    return pass(message, wParam, lParam);
}

FormWindow& formOf(detail::NativeControl& parent)
{
    if (auto* form = dynamic_cast<FormWindow*>(&parent))
        return *form;
    std::fprintf(stderr, "tela: a control's parent must be a form\n");
    std::abort();
}

} // namespace ui::win32

namespace ui::detail {

std::unique_ptr<NativeForm> createForm(TForm& form)
{
    // The caller owns the window; the form must outlive it, since messages call back into the
    // form.
    return std::make_unique<win32::FormWindow>(form);
}

} // namespace ui::detail
