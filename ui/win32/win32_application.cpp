// SPDX-License-Identifier: MIT
// The message loop, the message box and the timer.
#include "ui/win32/win32_native.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <utility>

namespace ui::win32 {

namespace {

// A timer on a message-only window of its own.
class TimerWindow final : public detail::NativeTimer, public WindowObject {
public:
    explicit TimerWindow(detail::TimerEvents& timer)
        : timer_(timer)
    {
        create(0, timerClass, 0, HWND_MESSAGE, nullptr);
    }
    ~TimerWindow() override { KillTimer(hwnd(), timerId); }

    void arm(int delayMs) override
    {
        // The system rounds a timer up to its own tick of some 16 ms; the layer
        // measures each wait from when the tick was due, so the cadence holds.
        armed_ = true;
        SetTimer(hwnd(), timerId, UINT(std::max(delayMs, int(USER_TIMER_MINIMUM))), nullptr);
    }

    void cancel() override
    {
        armed_ = false;
        KillTimer(hwnd(), timerId);
    }

private:
    static constexpr UINT_PTR timerId = 1;

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_TIMER || wParam != timerId)
            return pass(message, wParam, lParam);
        // A Win32 timer repeats; this one rings once.
        KillTimer(hwnd(), timerId);
        if (std::exchange(armed_, false))
            timer_.Timer();
        return 0;
    }

    detail::TimerEvents& timer_;
    bool armed_ = false;
};

// Windows groups a window on the taskbar by the program's id, or else by the
// path of the exe. Windows 7 has the call, Vista not: it is looked up, so that
// the program still starts there. An id the taskbar would not take only
// leaves it grouping by path.
void declareDesktopId(const std::string& id)
{
    using SetId = HRESULT(WINAPI*)(const wchar_t*);
    HMODULE shell = id.empty() ? nullptr : LoadLibraryW(L"shell32.dll");
    if (FARPROC set = shell ? GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID") : nullptr)
        (void)std::bit_cast<SetId>(set)(widen(id).c_str());
}

class Application final : public detail::NativeApplication {
public:
    explicit Application(detail::ApplicationEvents& events) { setContrastListener(&events); }
    ~Application() override { setContrastListener(nullptr); }

    // Windows always has a desktop to show the window on.
    void initialize() override
    {
        declareDesktopId(detail::desktopId());
        prepareProcess();
    }

    void run() override
    {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            dispatch(msg);
    }

    // The quit message waits in the queue until the running handler returns.
    void quit() override { PostQuitMessage(0); }

    int messageBox(std::string_view text, std::string_view caption, detail::NativeForm* owner) override
    {
        return messageBoxAfter(text, caption, owner, {});
    }
    int messageBoxAfter(std::string_view text, std::string_view caption, detail::NativeForm* owner,
        std::string_view said) override
    {
        return messageBoxSaying(owner ? formOf(*owner).hwnd() : nullptr, text, caption, said);
    }

    bool highContrast() const override { return systemHighContrast(); }

private:
    // The dialog manager moves the focus with Tab and the arrow keys on the
    // form's controls; each control says through WM_GETDLGCODE which keys it
    // keeps for itself.
    static void dispatch(MSG& msg)
    {
        HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        if (root && isFormWindow(root) && IsDialogMessageW(root, &msg))
            return;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
};

} // namespace

} // namespace ui::win32

namespace ui::detail {

std::unique_ptr<NativeApplication> createApplication(ApplicationEvents& application)
{
    return std::make_unique<win32::Application>(application);
}

std::unique_ptr<NativeTimer> createTimer(TimerEvents& timer)
{
    return std::make_unique<win32::TimerWindow>(timer);
}

long long monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace ui::detail
