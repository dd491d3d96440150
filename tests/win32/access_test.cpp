// SPDX-License-Identifier: MIT
// The game's window as a screen reader sees it through Microsoft Active
// Accessibility, from inside the program: the objects the system hands out
// for its windows (AccessibleObjectFromWindow), and the events a reader's
// hook (SetWinEventHook) hears while the game's own message loop runs.
// The form's headers come first: the layer's names must not meet the macros
// of <windows.h>.
#include "tests/support/fake_random.h"
#include "window/Unit1.h"
#include "window/reading.h"

#include "ui/win32/win32_native.h"

#include <ole2.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

HWND hwndOf(const ui::TControl& control)
{
    const auto* window = dynamic_cast<const ui::win32::WindowObject*>(&ui::detail::nativeOf(control));
    return window ? window->hwnd() : nullptr;
}

HWND hwndOf(const ui::TForm& form)
{
    const auto* window = dynamic_cast<const ui::win32::WindowObject*>(&ui::detail::nativeOf(form));
    return window ? window->hwnd() : nullptr;
}

// An IAccessible, released at the end of the scope.
struct Accessible {
    IAccessible* object = nullptr;
    Accessible() = default;
    Accessible(const Accessible&) = delete;
    Accessible& operator=(const Accessible&) = delete;
    ~Accessible()
    {
        if (object)
            object->Release();
    }
    IAccessible* operator->() const { return object; }
};

bool accessibleOf(HWND hwnd, Accessible& out)
{
    return SUCCEEDED(AccessibleObjectFromWindow(
               hwnd, DWORD(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&out.object)))
        && out.object;
}

VARIANT child(LONG id)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

std::string utf8(BSTR text)
{
    if (!text)
        return {};
    std::string out = ui::win32::narrow(std::wstring_view(text, SysStringLen(text)));
    SysFreeString(text);
    return out;
}

std::string nameOf(IAccessible* object, LONG id)
{
    BSTR name = nullptr;
    if (FAILED(object->get_accName(child(id), &name)))
        return "(failed)";
    return utf8(name);
}

std::string descriptionOf(IAccessible* object, LONG id)
{
    BSTR text = nullptr;
    if (FAILED(object->get_accDescription(child(id), &text)))
        return "(failed)";
    return utf8(text);
}

LONG roleOf(IAccessible* object, LONG id)
{
    VARIANT role;
    VariantInit(&role);
    if (FAILED(object->get_accRole(child(id), &role)) || role.vt != VT_I4)
        return -1;
    return role.lVal;
}

LONG stateOf(IAccessible* object, LONG id)
{
    VARIANT state;
    VariantInit(&state);
    if (FAILED(object->get_accState(child(id), &state)) || state.vt != VT_I4)
        return -1;
    return state.lVal;
}

LONG focusOf(IAccessible* object)
{
    VARIANT focus;
    VariantInit(&focus);
    if (FAILED(object->get_accFocus(&focus)) || focus.vt != VT_I4)
        return -1;
    return focus.lVal;
}

// What a reader's out-of-context hook heard: the hook runs while the thread
// waits for messages, here inside the game's own loop.
struct Heard {
    DWORD event;
    HWND hwnd;
    LONG object;
    LONG child;
};
std::vector<Heard> heard;

void CALLBACK onEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG childId, DWORD, DWORD)
{
    heard.push_back({event, hwnd, object, childId});
}

constexpr DWORD liveRegionChanged = 0x8019;

std::vector<Heard> heardOf(DWORD event, HWND hwnd)
{
    std::vector<Heard> out;
    for (const Heard& h : heard)
        if (h.event == event && h.hwnd == hwnd && h.object == OBJID_CLIENT)
            out.push_back(h);
    return out;
}

// Runs the application's loop for `ms`: the game ticks, keys posted before
// are handled, hooks hear the events.
void CALLBACK endRun(HWND, UINT, UINT_PTR, DWORD)
{
    PostQuitMessage(0);
}

void runFor(ui::TApplication& application, UINT ms)
{
    const UINT_PTR timer = SetTimer(nullptr, 0, ms, endRun);
    application.Run();
    KillTimer(nullptr, timer);
}

void postKey(HWND hwnd, int key)
{
    const UINT scan = MapVirtualKeyW(UINT(key), MAPVK_VK_TO_VSC);
    PostMessageW(hwnd, WM_KEYDOWN, WPARAM(key), LPARAM(1 | (scan << 16)));
    PostMessageW(hwnd, WM_KEYUP, WPARAM(key), LPARAM(1 | (scan << 16) | (3u << 30)));
}

class Access : public testing::Test {
protected:
    Access()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        application.Initialize();
        // The enemy walks one step right and back, for ever: cells change at
        // every tick, and it never reaches the player.
        form = &application.CreateForm<Ttela>(tela::testing::ScriptedRandom::repeating({{1, 0}, {-1, 0}}));
        form->Show();
        form->BringToFront();
        grid = hwndOf(form->mat);
        heard.clear();
        hook = SetWinEventHook(
            EVENT_MIN, EVENT_MAX, nullptr, onEvent, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    }
    ~Access() override
    {
        if (hook)
            UnhookWinEvent(hook);
    }

    ui::TApplication application;
    Ttela* form = nullptr;
    HWND grid = nullptr;
    HWINEVENTHOOK hook = nullptr;
};

// The board is a table of 18 rows of 20 cells, named by what they hold, the
// player's cell "you"; each cell says where it lies, on the screen and on
// the board; the current cell is the focused, selected one.
TEST_F(Access, theBoardIsATableOfNamedCells)
{
    ASSERT_NE(grid, nullptr);
    runFor(application, 50);
    ASSERT_EQ(GetFocus(), grid);
    Accessible table;
    ASSERT_TRUE(accessibleOf(grid, table));

    EXPECT_EQ(roleOf(table.object, CHILDID_SELF), ROLE_SYSTEM_TABLE);
    EXPECT_EQ(nameOf(table.object, CHILDID_SELF), "board");
    EXPECT_EQ(descriptionOf(table.object, CHILDID_SELF),
        "20 columns by 18 rows; the arrows move the reading cursor");
    LONG count = 0;
    ASSERT_EQ(table->get_accChildCount(&count), S_OK);
    ASSERT_EQ(count, 360);

    const tela::Game& game = form->game();
    int you = 0;
    for (int row = 0; row < 18; ++row)
        for (int col = 0; col < 20; ++col) {
            const LONG id = row * 20 + col + 1;
            const std::string name = nameOf(table.object, id);
            ASSERT_EQ(name, tela::reading::cellName(game.readCell(col, row))) << col << "," << row;
            ASSERT_EQ(roleOf(table.object, id), ROLE_SYSTEM_CELL);
            if (name == "you") {
                ++you;
                EXPECT_EQ(col, game.state.playerCol);
                EXPECT_EQ(row, game.state.playerRow);
            }
        }
    EXPECT_EQ(you, 1);
    EXPECT_EQ(descriptionOf(table.object, 2 * 20 + 5 + 1), "column 6, row 3");
    IDispatch* cell = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(table->get_accChild(child(1), &cell), S_FALSE);
    EXPECT_EQ(cell, nullptr);
    EXPECT_EQ(nameOf(table.object, 361), "(failed)");

    // The cell's place on the screen is the painted cell's: the grid's client
    // area starts there, and the cells of one row lie side by side.
    POINT origin {0, 0};
    ClientToScreen(grid, &origin);
    const ui::TRect first = form->mat.CellRect(0, 0);
    const ui::TRect other = form->mat.CellRect(3, 2);
    LONG x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(table->accLocation(&x, &y, &w, &h, child(1)), S_OK);
    EXPECT_EQ(x, origin.x + ui::win32::scaleOf(grid).toScreen(first.Left));
    EXPECT_EQ(y, origin.y + ui::win32::scaleOf(grid).toScreen(first.Top));
    EXPECT_EQ(
        w, ui::win32::scaleOf(grid).toScreen(first.Right) - ui::win32::scaleOf(grid).toScreen(first.Left));
    EXPECT_EQ(
        h, ui::win32::scaleOf(grid).toScreen(first.Bottom) - ui::win32::scaleOf(grid).toScreen(first.Top));
    ASSERT_EQ(table->accLocation(&x, &y, &w, &h, child(2 * 20 + 3 + 1)), S_OK);
    EXPECT_EQ(x, origin.x + ui::win32::scaleOf(grid).toScreen(other.Left));
    EXPECT_EQ(y, origin.y + ui::win32::scaleOf(grid).toScreen(other.Top));
    VARIANT hit;
    VariantInit(&hit);
    ASSERT_EQ(table->accHitTest(x + w / 2, y + h / 2, &hit), S_OK);
    ASSERT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, 2 * 20 + 3 + 1);

    const LONG current = form->mat.Row() * 20 + form->mat.Col() + 1;
    EXPECT_EQ(focusOf(table.object), current);
    EXPECT_TRUE(stateOf(table.object, current) & STATE_SYSTEM_FOCUSED);
    EXPECT_TRUE(stateOf(table.object, current) & STATE_SYSTEM_SELECTED);
    const LONG another = current == 1 ? 2 : 1;
    EXPECT_FALSE(stateOf(table.object, another) & (STATE_SYSTEM_FOCUSED | STATE_SYSTEM_SELECTED));
    EXPECT_TRUE(stateOf(table.object, another) & STATE_SYSTEM_FOCUSABLE);
    VARIANT right;
    VariantInit(&right);
    ASSERT_EQ(table->accNavigate(NAVDIR_DOWN, child(1), &right), S_OK);
    EXPECT_EQ(right.lVal, 21);
    EXPECT_EQ(table->accNavigate(NAVDIR_UP, child(1), &right), S_FALSE);
}

// An arrow moves the current cell and a reader hears the focus on the cell
// it moved to; a tick changes cells and the reader hears their names change,
// each cell's name then being what the board holds.
TEST_F(Access, theFocusAndChangedCellsAreHeard)
{
    ASSERT_NE(grid, nullptr);
    runFor(application, 50);
    ASSERT_EQ(GetFocus(), grid);
    const LONG before = form->mat.Row() * 20 + form->mat.Col() + 1;
    heard.clear();
    postKey(grid, VK_DOWN);
    runFor(application, 100);
    const LONG after = form->mat.Row() * 20 + form->mat.Col() + 1;
    ASSERT_EQ(after, before + 20);
    const std::vector<Heard> focus = heardOf(EVENT_OBJECT_FOCUS, grid);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().child, after);
    Accessible table;
    ASSERT_TRUE(accessibleOf(grid, table));
    EXPECT_EQ(focusOf(table.object), after);

    heard.clear();
    runFor(application, 700);
    const std::vector<Heard> changed = heardOf(EVENT_OBJECT_NAMECHANGE, grid);
    ASSERT_FALSE(changed.empty());
    for (const Heard& h : changed) {
        ASSERT_GE(h.child, 1);
        ASSERT_LE(h.child, 360);
        const int col = int((h.child - 1) % 20);
        const int row = int((h.child - 1) / 20);
        EXPECT_EQ(nameOf(table.object, h.child), tela::reading::cellName(form->game().readCell(col, row)));
    }
    // The enemy's old cell and its new one, at the least.
    const bool enemyNamed = std::any_of(changed.begin(), changed.end(),
        [&](const Heard& h) { return nameOf(table.object, h.child) == "enemy"; });
    EXPECT_TRUE(enemyNamed);
}

// The score says what it is, and is a live region that reports its change;
// the other controls and the form carry their names and descriptions, the
// system's object saying the rest.
TEST_F(Access, theControlsSayWhatTheyAre)
{
    runFor(application, 700);
    const HWND label = hwndOf(form->score);
    Accessible score;
    ASSERT_TRUE(accessibleOf(label, score));
    EXPECT_EQ(nameOf(score.object, CHILDID_SELF), "score " + form->score.Caption());
    EXPECT_NE(form->score.Caption(), "score");
    // The role is the system's own for the window (static text on Windows;
    // wine's says client).
    IAccessible* standard = nullptr;
    ASSERT_EQ(
        CreateStdAccessibleObject(label, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&standard)),
        S_OK);
    EXPECT_EQ(roleOf(score.object, CHILDID_SELF), roleOf(standard, CHILDID_SELF));
    EXPECT_NE(nameOf(standard, CHILDID_SELF), nameOf(score.object, CHILDID_SELF));
    standard->Release();
    EXPECT_FALSE(heardOf(liveRegionChanged, label).empty());
    EXPECT_FALSE(heardOf(EVENT_OBJECT_NAMECHANGE, label).empty());

    Accessible button;
    ASSERT_TRUE(accessibleOf(hwndOf(form->Button1), button));
    EXPECT_EQ(nameOf(button.object, CHILDID_SELF), "fechar");
    EXPECT_EQ(descriptionOf(button.object, CHILDID_SELF), "ends the game");

    Accessible window;
    ASSERT_TRUE(accessibleOf(hwndOf(*form), window));
    EXPECT_EQ(nameOf(window.object, CHILDID_SELF), "tela");
    EXPECT_EQ(descriptionOf(window.object, CHILDID_SELF), form->AccessibleDescription());
}

// A reading key's answer is said through a live region of the form: a text
// that shows nothing, which a reader hears change.
TEST_F(Access, aReadingKeyIsHeard)
{
    runFor(application, 50);
    ASSERT_EQ(GetFocus(), grid);
    heard.clear();
    postKey(grid, VK_F2);
    runFor(application, 100);
    const std::string said = tela::reading::whereAmI(form->game());
    HWND region = nullptr;
    for (const Heard& h : heard)
        if (h.event == liveRegionChanged && GetParent(h.hwnd) == hwndOf(*form)
            && h.hwnd != hwndOf(form->score))
            region = h.hwnd;
    ASSERT_NE(region, nullptr);
    Accessible spoken;
    ASSERT_TRUE(accessibleOf(region, spoken));
    EXPECT_EQ(nameOf(spoken.object, CHILDID_SELF), said);
    RECT r;
    GetWindowRect(region, &r);
    EXPECT_TRUE(IsRectEmpty(&r));
    // Last among the form's children: the controls keep their order.
    EXPECT_NE(GetWindow(hwndOf(*form), GW_CHILD), region);
    EXPECT_EQ(GetWindow(region, GW_HWNDNEXT), nullptr);
}

bool systemHighContrast()
{
    HIGHCONTRASTW setting {};
    setting.cbSize = sizeof setting;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof setting, &setting, 0)
        && (setting.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

bool setSystemHighContrast(bool on)
{
    HIGHCONTRASTW setting {};
    setting.cbSize = sizeof setting;
    setting.dwFlags = on ? HCF_HIGHCONTRASTON : 0;
    return SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof setting, &setting, SPIF_SENDCHANGE)
        && systemHighContrast() == on;
}

// The colour of a pixel of the grid's client area as the screen shows it.
COLORREF pixelOf(HWND hwnd, int x, int y)
{
    UpdateWindow(hwnd);
    HDC dc = GetDC(hwnd);
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return color;
}

// The system's colours changed while the game runs (a high-contrast scheme
// chosen, or another one): the whole board is drawn again in them at once,
// the cells that did not change too.
TEST_F(Access, theBoardFollowsTheSystemColours)
{
    runFor(application, 50);
    postKey(grid, VK_PAUSE);
    runFor(application, 50);
    const ui::TRect corner = form->mat.CellRect(0, 17);
    const int x = ui::win32::scaleOf(grid).toScreen(corner.Left + 1);
    const int y = ui::win32::scaleOf(grid).toScreen(corner.Top + 1);
    const COLORREF classic = GetSysColor(COLOR_WINDOW);
    ASSERT_EQ(pixelOf(grid, x, y), classic);

    const INT element = COLOR_WINDOW;
    const COLORREF dark = RGB(0, 0, 64);
    ASSERT_TRUE(SetSysColors(1, &element, &dark));
    runFor(application, 100);
    const COLORREF changed = pixelOf(grid, x, y);
    SetSysColors(1, &element, &classic);
    runFor(application, 100);
    EXPECT_EQ(changed, dark);
    EXPECT_EQ(pixelOf(grid, x, y), classic);
}

// Windows' high-contrast mode, turned on while the game runs: the program
// hears of it, and the grid's lines and the enemy's square take the scheme's
// colours; turned off, the classic look is back.
TEST_F(Access, highContrastFollowsTheSystem)
{
    // Paused, the enemy's square stays where it is seen.
    runFor(application, 50);
    postKey(grid, VK_PAUSE);
    runFor(application, 50);
    ASSERT_EQ(application.HighContrast(), systemHighContrast());
    ASSERT_FALSE(application.HighContrast()) << "the prefix starts with high contrast off";
    // A line between the first two columns, and the enemy's cell.
    const ui::TRect first = form->mat.CellRect(0, 0);
    const int lineX = ui::win32::scaleOf(grid).toScreen(first.Right);
    const int lineY = ui::win32::scaleOf(grid).toScreen(first.Top + 2);
    int enemyCol = -1, enemyRow = -1;
    for (int row = 0; row < 18; ++row)
        for (int col = 0; col < 20; ++col)
            if (form->game().readCell(col, row) == tela::cell::enemy) {
                enemyCol = col;
                enemyRow = row;
            }
    ASSERT_GE(enemyCol, 0);
    const ui::TRect enemy = form->mat.CellRect(enemyCol, enemyRow);
    const int enemyX = ui::win32::scaleOf(grid).toScreen(enemy.Left + 1);
    const int enemyY = ui::win32::scaleOf(grid).toScreen(enemy.Top + 1);
    EXPECT_EQ(pixelOf(grid, lineX, lineY), RGB(192, 192, 192));
    EXPECT_EQ(pixelOf(grid, enemyX, enemyY), RGB(75, 10, 148));

    if (!setSystemHighContrast(true))
        GTEST_SKIP() << "this system keeps no high-contrast setting that a program can turn on";
    runFor(application, 100);
    const bool on = application.HighContrast();
    const COLORREF line = pixelOf(grid, lineX, lineY);
    const COLORREF square = pixelOf(grid, enemyX, enemyY);
    setSystemHighContrast(false);
    runFor(application, 100);
    EXPECT_TRUE(on);
    EXPECT_EQ(line, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(square, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_FALSE(application.HighContrast());
    EXPECT_EQ(pixelOf(grid, lineX, lineY), RGB(192, 192, 192));
    EXPECT_EQ(pixelOf(grid, enemyX, enemyY), RGB(75, 10, 148));
}

} // namespace
