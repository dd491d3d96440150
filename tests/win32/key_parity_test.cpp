// SPDX-License-Identifier: MIT
// The table of key presses against the Windows program's own translation: each
// press posted to the real grid as the system sends it (WM_KEYDOWN, or
// WM_SYSKEYDOWN with Alt held), with the modifiers in the keyboard state, and
// run through the application's message loop, whose TranslateMessage types the
// characters. The platform text of the table is what X11 would give; Windows
// derives its own from the keyboard layout.
#include "../support/key_cases.h"

#include "ui/forms.h"
#include "ui/grids.h"
#include "ui/win32/win32_native.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class GridForm : public ui::TForm {
public:
    GridForm()
    {
        SetBounds(100, 100, 200, 150);
        grid.SetBounds(8, 8, 100, 80);
        grid.OnKeyPress = [this](ui::TObject&, char32_t& key) { typed.push_back(key); };
    }

    ui::TStringGrid grid {*this};
    std::u32string typed;
};

HWND gridWindow(const GridForm& form)
{
    const auto* window = dynamic_cast<const ui::win32::WindowObject*>(&ui::detail::nativeOf(form.grid));
    return window ? window->hwnd() : nullptr;
}

bool underWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

class KeyParity : public testing::TestWithParam<keycases::KeyCase> { };

TEST_P(KeyParity, TheSameKeysReachOnKeyPress)
{
    const keycases::KeyCase& press = GetParam();
    if (underWine() && press.key == ui::vkBack && press.shift == ui::ssCtrl)
        GTEST_SKIP() << "wine types Backspace for Ctrl+Backspace, where Windows types DEL";
    ui::TApplication application;
    application.Initialize();
    GridForm& form = application.CreateForm<GridForm>();
    form.Show();
    form.BringToFront();
    HWND grid = gridWindow(form);
    ASSERT_NE(grid, nullptr);
    SetFocus(grid);
    ASSERT_EQ(GetFocus(), grid);

    BYTE state[256] = {};
    if (press.shift & ui::ssShift)
        state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
    if (press.shift & ui::ssCtrl)
        state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
    if (press.shift & ui::ssAlt)
        state[VK_MENU] = state[VK_LMENU] = 0x80;
    ASSERT_TRUE(SetKeyboardState(state));

    const bool system = (press.shift & ui::ssAlt) && !(press.shift & ui::ssCtrl);
    const UINT scan = MapVirtualKeyW(UINT(press.key), MAPVK_VK_TO_VSC);
    const LPARAM down = LPARAM(1 | (scan << 16) | (system ? 1u << 29 : 0u));
    const LPARAM up = down | LPARAM(3u << 30);
    PostMessageW(grid, system ? WM_SYSKEYDOWN : WM_KEYDOWN, WPARAM(press.key), down);
    PostMessageW(grid, system ? WM_SYSKEYUP : WM_KEYUP, WPARAM(press.key), up);
    // The quit comes once the queue is empty, after the characters that
    // TranslateMessage posts.
    PostQuitMessage(0);
    application.Run();

    EXPECT_EQ(form.typed, std::u32string(press.typed));
}

// Keys that no key of a US layout types, and AltGr, which a US layout lacks,
// depend on the layout and are left to the other back ends.
bool onAUsKeyboard(const keycases::KeyCase& press)
{
    return press.key != 0 && press.shift != (ui::ssCtrl | ui::ssAlt);
}

std::vector<keycases::KeyCase> usKeyboardCases()
{
    std::vector<keycases::KeyCase> cases;
    for (const keycases::KeyCase& press : keycases::all)
        if (onAUsKeyboard(press))
            cases.push_back(press);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Win32, KeyParity, testing::ValuesIn(usKeyboardCases()),
    [](const testing::TestParamInfo<keycases::KeyCase>& info) { return std::string(info.param.name); });

} // namespace
