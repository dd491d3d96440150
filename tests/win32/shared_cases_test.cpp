// SPDX-License-Identifier: MIT
// The shared tables on the Windows back end: of the sample form
// (tests/support/sample_cases.h) the grid's selection, the focus chain and the
// button's keys, the form's life (tests/support/life_cases.h), and the game's
// form played (tests/support/form_cases.h), with
// the window messages the system sends. Keys are posted to the
// window with the focus, with their modifiers in the keyboard state, and mouse
// messages to the grid in its client coordinates (inside its own sunken edge);
// each event is handled in the application's message loop, whose dialog manager
// moves the focus with Tab.
#include "tests/support/form_cases.h"
#include "tests/support/life_cases.h"
#include "tests/support/sample_cases.h"

#include "ui/forms.h"
#include "ui/win32/win32_native.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using samplecases::SampleForm;

HWND hwndOf(const ui::TControl& control)
{
    const auto* window = dynamic_cast<const ui::win32::WindowObject*>(&ui::detail::nativeOf(control));
    return window ? window->hwnd() : nullptr;
}

// A key pressed and released on the window with the focus, as the system posts it.
void postKey(HWND fallback, int virtualKey, ui::TShiftState shift);

// Handles everything posted so far: the quit comes once the queue is empty,
// after the characters that TranslateMessage posts.
void pump()
{
    PostQuitMessage(0);
    ui::Application().Run();
}

void holdModifiers(ui::TShiftState shift)
{
    BYTE state[256] = {};
    if (shift & ui::ssShift)
        state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
    if (shift & ui::ssCtrl)
        state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
    if (shift & ui::ssAlt)
        state[VK_MENU] = state[VK_LMENU] = 0x80;
    SetKeyboardState(state);
}

LPARAM point(int x, int y)
{
    return MAKELPARAM(x, y);
}

void postKey(HWND fallback, int virtualKey, ui::TShiftState shift)
{
    HWND target = GetFocus() ? GetFocus() : fallback;
    holdModifiers(shift);
    const UINT scan = MapVirtualKeyW(UINT(virtualKey), MAPVK_VK_TO_VSC);
    const LPARAM down = LPARAM(1 | (scan << 16));
    PostMessageW(target, WM_KEYDOWN, WPARAM(virtualKey), down);
    PostMessageW(target, WM_KEYUP, WPARAM(virtualKey), down | LPARAM(3u << 30));
    pump();
    holdModifiers(0);
}

class Win32Driver final : public samplecases::Driver {
public:
    explicit Win32Driver(SampleForm& form)
        : form_(form)
    {
    }
    SampleForm& start(const std::function<void(SampleForm&)>& prepare) override
    {
        prepare(form_);
        form_.Show();
        form_.BringToFront();
        pump();
        return form_;
    }
    void key(int virtualKey, ui::TShiftState shift) override { postKey(hwndOf(form_), virtualKey, shift); }
    void mouseDown(int x, int y, ui::TShiftState shift) override
    {
        held_ = shift & ui::ssShift ? MK_SHIFT : 0;
        mouse(WM_LBUTTONDOWN, MK_LBUTTON | held_, x, y);
    }
    void mouseMove(int x, int y) override
    {
        mouse(WM_MOUSEMOVE, GetCapture() == grid() ? MK_LBUTTON | held_ : 0, x, y);
    }
    void mouseUp(int x, int y) override { mouse(WM_LBUTTONUP, held_, x, y); }
    bool rightClick(int x, int y) override
    {
        mouse(WM_RBUTTONDOWN, MK_RBUTTON, x, y);
        mouse(WM_RBUTTONUP, 0, x, y);
        return true;
    }
    std::string focus() override
    {
        const HWND focused = GetFocus();
        if (focused == nullptr)
            return "none";
        if (focused == hwndOf(form_.grid))
            return "grid";
        if (focused == hwndOf(form_.memo))
            return "memo";
        if (focused == hwndOf(form_.button))
            return "button";
        return "none";
    }

private:
    HWND grid() const { return hwndOf(form_.grid); }
    void mouse(UINT message, WPARAM keys, int x, int y)
    {
        PostMessageW(grid(), message, keys, point(x, y));
        pump();
    }

    SampleForm& form_;
    WPARAM held_ = 0;
};

template <class Case> class Shared : public ::testing::TestWithParam<Case> {
protected:
    void play()
    {
        ui::TApplication application;
        application.Initialize();
        SampleForm& form = application.CreateForm<SampleForm>();
        Win32Driver driver(form);
        const samplecases::Outcome outcome = samplecases::play(this->GetParam(), driver);
        EXPECT_TRUE(outcome.skipped.empty()) << outcome.skipped;
        EXPECT_TRUE(outcome.wrong.empty()) << ::testing::PrintToString(outcome.wrong);
    }
};

struct CaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return samplecases::testName(info.param.name);
    }
};

using GridSelection = Shared<samplecases::SelectionCase>;
TEST_P(GridSelection, FollowsTheMouseAndTheArrows)
{
    play();
}
INSTANTIATE_TEST_SUITE_P(
    Win32, GridSelection, ::testing::ValuesIn(samplecases::selectionCases()), CaseName());

using TabOrder = Shared<samplecases::TabCase>;
TEST_P(TabOrder, FollowsTheTabOrder)
{
    play();
}
INSTANTIATE_TEST_SUITE_P(Win32, TabOrder, ::testing::ValuesIn(samplecases::tabCases()), CaseName());

using ButtonKeys = Shared<samplecases::ButtonKeyCase>;
TEST_P(ButtonKeys, PressTheButtonOnlyOnItself)
{
    play();
}
INSTANTIATE_TEST_SUITE_P(Win32, ButtonKeys, ::testing::ValuesIn(samplecases::buttonKeyCases()), CaseName());

// The game's form: its timer stopped once it shows, so that the table's ticks
// are the only ones; hidden, shown, minimised and restored by the window's own
// calls.
class Win32Player final : public formcases::Player {
public:
    explicit Win32Player(ui::TApplication& application)
        : application_(application)
    {
    }
    Ttela& start(std::unique_ptr<tela::testing::ScriptedRandom> dice) override
    {
        form_ = &application_.CreateForm<Ttela>(std::unique_ptr<tela::Random>(std::move(dice)));
        form_->Show();
        form_->BringToFront();
        pump();
        form_->Kronos.setEnabled(false);
        return *form_;
    }
    void type(int virtualKey) override { postKey(hwndOf(*form_), virtualKey, 0); }
    void tick() override { form_->KronosTimer(*form_); }
    void hideAndShow() override
    {
        form_->Hide();
        form_->Show();
        ShowWindow(hwndOf(*form_), SW_MINIMIZE);
        ShowWindow(hwndOf(*form_), SW_RESTORE);
        pump();
    }

private:
    ui::TApplication& application_;
    Ttela* form_ = nullptr;
};

class FormCases : public ::testing::TestWithParam<formcases::FormCase> { };

TEST_P(FormCases, PlayAsTheTableSays)
{
    ui::TApplication application;
    application.Initialize();
    Win32Player player(application);
    const std::vector<std::string> wrong = formcases::play(GetParam(), player);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}
INSTANTIATE_TEST_SUITE_P(Win32, FormCases, ::testing::ValuesIn(formcases::all()), CaseName());

// The form's life: the title bar's close button as the window manager sends
// it, the system's message box answered from a timer of the thread, and the
// loop guarded by another.
class Win32Life final : public lifecases::Driver {
public:
    Win32Life(ui::TApplication& application, SampleForm& form)
        : application_(application)
        , form_(form)
    {
        current = this;
    }
    ~Win32Life() override
    {
        KillTimer(nullptr, boxTimer_);
        current = nullptr;
    }
    ui::TApplication& application() override { return application_; }
    SampleForm& form() override { return form_; }
    bool showActive(ui::TForm& form) override
    {
        form.Show();
        form.BringToFront();
        pump();
        return GetActiveWindow() == hwndOf(form);
    }
    void hideAndShowAgain(ui::TForm& form) override
    {
        form.Hide();
        form.Show();
        ShowWindow(hwndOf(form), SW_MINIMIZE);
        ShowWindow(hwndOf(form), SW_RESTORE);
    }
    // Not through the application's loop, which would show the main form.
    void settle() override
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    void requestClose(ui::TForm& form) override { SendMessageW(hwndOf(form), WM_SYSCOMMAND, SC_CLOSE, 0); }
    void answerBoxes(std::function<void()> inside) override
    {
        inside_ = std::move(inside);
        boxTimer_ = SetTimer(nullptr, 0, 20, answerBox);
    }
    bool run(std::function<void()> act) override
    {
        act_ = std::move(act);
        guardFired_ = false;
        const UINT_PTR start = SetTimer(nullptr, 0, 0, startAct);
        const UINT_PTR guard = SetTimer(nullptr, 0, 5000, endRun);
        application_.Run();
        KillTimer(nullptr, start);
        KillTimer(nullptr, guard);
        return !guardFired_;
    }

private:
    static inline Win32Life* current = nullptr;

    static void CALLBACK startAct(HWND, UINT, UINT_PTR timer, DWORD)
    {
        KillTimer(nullptr, timer);
        if (current && current->act_)
            std::exchange(current->act_, {})();
    }
    static void CALLBACK endRun(HWND, UINT, UINT_PTR timer, DWORD)
    {
        KillTimer(nullptr, timer);
        if (current)
            current->guardFired_ = true;
        PostQuitMessage(1);
    }
    static BOOL CALLBACK findBox(HWND hwnd, LPARAM out)
    {
        wchar_t name[16] = {};
        if (GetClassNameW(hwnd, name, 16) && std::wstring_view(name) == L"#32770" && IsWindowVisible(hwnd)) {
            *reinterpret_cast<HWND*>(out) = hwnd;
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK answerBox(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND box = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), findBox, reinterpret_cast<LPARAM>(&box));
        if (!box || !current || current->answering_ || box == current->answered_)
            return;
        current->answered_ = box;
        current->answering_ = true;
        if (current->inside_)
            current->inside_();
        current->answering_ = false;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }

    ui::TApplication& application_;
    SampleForm& form_;
    std::function<void()> act_;
    std::function<void()> inside_;
    UINT_PTR boxTimer_ = 0;
    HWND answered_ = nullptr;
    bool answering_ = false;
    bool guardFired_ = false;
};

class FormLife : public ::testing::TestWithParam<lifecases::LifeCase> { };

TEST_P(FormLife, LivesAsTheTableSays)
{
    ui::TApplication application;
    application.Initialize();
    Win32Life life(application, application.CreateForm<SampleForm>());
    const std::vector<std::string> wrong = GetParam().check(life);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}
INSTANTIATE_TEST_SUITE_P(Win32, FormLife, ::testing::ValuesIn(lifecases::all), CaseName());

} // namespace
