// SPDX-License-Identifier: MIT
// The game's window as a screen reader sees it through Microsoft Active
// Accessibility, from inside the program: the objects the system hands out
// for its windows (AccessibleObjectFromWindow), and the events a reader's
// hook (SetWinEventHook) hears while the game's own message loop runs.
// The form's headers come first: the layer's names must not meet the macros
// of <windows.h>.
#include "tests/support/access_cases.h"
#include "tests/support/fake_random.h"
#include "window/Unit1.h"
#include "window/reading.h"

#include "ui/win32/win32_native.h"

#include "tests/win32/msaa_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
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

using msaa::Accessible;
using msaa::accessibleOf;
using msaa::child;
using msaa::Heard;
using msaa::heard;
using msaa::liveRegionChanged;
using msaa::postKey;

// What the objects answer, with what a refusal reads as in a test's words.
std::string nameOf(IAccessible* object, LONG id)
{
    return msaa::nameOf(object, id).value_or("(failed)");
}
std::string descriptionOf(IAccessible* object, LONG id)
{
    return msaa::descriptionOf(object, id).value_or("(failed)");
}
LONG roleOf(IAccessible* object, LONG id)
{
    return msaa::roleOf(object, id).value_or(-1);
}
LONG stateOf(IAccessible* object, LONG id)
{
    return msaa::stateOf(object, id).value_or(-1);
}
LONG focusOf(IAccessible* object)
{
    return msaa::focusOf(object).value_or(-1);
}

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

// A length of the layout in the grid's pixels on the screen.
int onScreen(HWND grid, int length)
{
    return ui::win32::scaleOf(grid).toScreen(length);
}

// MSAA numbers the table's cells from 1, row after row.
LONG idOf(int col, int row)
{
    return LONG(row * accesscases::boardCols + col + 1);
}

std::optional<ui::detail::GridCell> cellOfId(LONG id)
{
    if (id < 1 || id > accesscases::boardCols * accesscases::boardRows)
        return std::nullopt;
    return ui::detail::GridCell {
        int((id - 1) % accesscases::boardCols), int((id - 1) / accesscases::boardCols)};
}

accesscases::Role roleWord(LONG role)
{
    using accesscases::Role;
    switch (role) {
    case ROLE_SYSTEM_WINDOW:
    case ROLE_SYSTEM_CLIENT: return Role::window;
    case ROLE_SYSTEM_TABLE: return Role::table;
    case ROLE_SYSTEM_CELL: return Role::cell;
    case ROLE_SYSTEM_STATICTEXT: return Role::text;
    case ROLE_SYSTEM_PUSHBUTTON: return Role::button;
    default: return Role::other;
    }
}

// The shared table of what a reader must find, through MSAA from inside the
// program: the objects the windows hand out, and what a reader's hook hears
// while the game's own loop runs.
class MsaaReader final : public accesscases::Reader {
public:
    MsaaReader(ui::TApplication& application, Ttela& form)
        : application_(application)
        , form_(form)
    {
    }
    // The fixture's form is made before the reader: it rolls the fixture's dice.
    Ttela& start(std::unique_ptr<tela::testing::ScriptedRandom>) override
    {
        runFor(application_, 50);
        // Only the reader's ticks count: the form's own timer runs, too slowly
        // to ring.
        form_.Kronos.setInterval(1 << 30);
        ::heard.clear();
        return form_;
    }
    accesscases::Shown control(const ui::TControl& control) override
    {
        Accessible object;
        const HWND hwnd = dynamic_cast<const ui::TForm*>(&control)
            ? hwndOf(static_cast<const ui::TForm&>(control))
            : hwndOf(control);
        if (!accessibleOf(hwnd, object))
            return {};
        const LONG role = roleOf(object.object, CHILDID_SELF);
        accesscases::Role word = roleWord(role);
        // A label's and a button's role is the system's own for a static
        // text and a push button, which wine calls a client.
        const bool label = dynamic_cast<const ui::TLabel*>(&control) != nullptr;
        if (label || dynamic_cast<const ui::TButton*>(&control)) {
            IAccessible* standard = nullptr;
            if (SUCCEEDED(CreateStdAccessibleObject(
                    hwnd, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&standard)))) {
                const bool systems = roleOf(standard, CHILDID_SELF) == role;
                word = !systems ? accesscases::Role::other
                    : label     ? accesscases::Role::text
                                : accesscases::Role::button;
                standard->Release();
            }
        }
        return {word, nameOf(object.object, CHILDID_SELF), descriptionOf(object.object, CHILDID_SELF)};
    }
    accesscases::TableShown table(const ui::TStringGrid& grid) override
    {
        Accessible object;
        LONG count = 0;
        if (!accessibleOf(hwndOf(grid), object) || object->get_accChildCount(&count) != S_OK)
            return {};
        // MSAA counts no rows or columns: a reader walks them from the first
        // cell, right and down, to the edge.
        const auto walk = [&](LONG direction) {
            int cells = 1;
            VARIANT at = child(1);
            VARIANT next;
            VariantInit(&next);
            while (cells <= count && object->accNavigate(direction, at, &next) == S_OK && next.vt == VT_I4) {
                at = next;
                ++cells;
            }
            return cells;
        };
        return {walk(NAVDIR_RIGHT), walk(NAVDIR_DOWN), int(count)};
    }
    accesscases::CellShown cell(const ui::TStringGrid& grid, int col, int row) override
    {
        Accessible object;
        if (!accessibleOf(hwndOf(grid), object))
            return {};
        const LONG id = idOf(col, row);
        const LONG state = stateOf(object.object, id);
        if (state < 0)
            return {};
        return {true, roleWord(roleOf(object.object, id)), nameOf(object.object, id), std::nullopt,
            descriptionOf(object.object, id), (state & STATE_SYSTEM_SELECTED) != 0,
            (state & STATE_SYSTEM_FOCUSED) != 0, (state & STATE_SYSTEM_FOCUSABLE) != 0,
            (state & STATE_SYSTEM_INVISIBLE) != 0};
    }
    std::optional<ui::detail::GridCell> cellAtMiddleOf(const ui::TStringGrid& grid, int col, int row) override
    {
        Accessible object;
        if (!accessibleOf(hwndOf(grid), object))
            return std::nullopt;
        const ui::TRect r = grid.CellRect(col, row);
        POINT at {
            onScreen(hwndOf(grid), (r.Left + r.Right) / 2), onScreen(hwndOf(grid), (r.Top + r.Bottom) / 2)};
        ClientToScreen(hwndOf(grid), &at);
        VARIANT hit;
        VariantInit(&hit);
        if (object->accHitTest(at.x, at.y, &hit) != S_OK || hit.vt != VT_I4)
            return std::nullopt;
        return cellOfId(hit.lVal);
    }
    std::optional<ui::detail::GridCell> focusedCell(const ui::TStringGrid& grid) override
    {
        Accessible object;
        if (!accessibleOf(hwndOf(grid), object))
            return std::nullopt;
        return cellOfId(focusOf(object.object));
    }
    void type(int virtualKey, ui::TShiftState shift) override
    {
        // The grid reads Shift off the thread's keyboard state, which a posted
        // key does not change: it is held there while the key is handled.
        BYTE keyboard[256] = {};
        GetKeyboardState(keyboard);
        const BYTE shiftBefore = keyboard[VK_SHIFT];
        if (shift & ui::ssShift) {
            keyboard[VK_SHIFT] = 0x80;
            SetKeyboardState(keyboard);
        }
        postKey(hwndOf(form_.mat), virtualKey);
        runFor(application_, 100);
        keyboard[VK_SHIFT] = shiftBefore;
        SetKeyboardState(keyboard);
    }
    void tick() override
    {
        form_.KronosTimer(form_);
        // The hook hears the tick's events once the thread waits again.
        runFor(application_, 50);
    }
    std::vector<accesscases::Heard> heard() override;

private:
    ui::TApplication& application_;
    Ttela& form_;
};

std::vector<accesscases::Heard> MsaaReader::heard()
{
    using Kind = accesscases::Heard::Kind;
    std::vector<accesscases::Heard> out;
    const HWND grid = hwndOf(form_.mat);
    Accessible table;
    const bool haveTable = accessibleOf(grid, table);
    for (const Heard& h : ::heard) {
        if (h.object != OBJID_CLIENT)
            continue;
        if (h.hwnd == grid && h.event == EVENT_OBJECT_FOCUS)
            out.push_back({Kind::focus, cellOfId(h.child), {}});
        else if (h.hwnd == grid && h.event == EVENT_OBJECT_NAMECHANGE && haveTable)
            out.push_back({Kind::renamed, cellOfId(h.child), nameOf(table.object, h.child)});
        else if (h.event == liveRegionChanged) {
            Accessible region;
            if (accessibleOf(h.hwnd, region))
                out.push_back({Kind::said, std::nullopt, nameOf(region.object, CHILDID_SELF)});
        }
    }
    ::heard.clear();
    return out;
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
        hook = msaa::listen(GetCurrentProcessId());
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

TEST_F(Access, theStartIsWhatAReaderMustFind)
{
    ASSERT_NE(grid, nullptr);
    MsaaReader reader(application, *form);
    for (const std::string& fault : accesscases::readStart(reader))
        ADD_FAILURE() << fault;
}

TEST_F(Access, thePlayIsWhatAReaderMustHear)
{
    ASSERT_NE(grid, nullptr);
    MsaaReader reader(application, *form);
    for (const std::string& fault : accesscases::readEvents(reader))
        ADD_FAILURE() << fault;
}

// MSAA's own ways to the cells: simple children with no objects of their own,
// ids past the last refused, each placed on the screen where the layer paints
// it, and the neighbours a reader navigates to.
TEST_F(Access, theCellsAreSimpleChildren)
{
    ASSERT_NE(grid, nullptr);
    runFor(application, 50);
    Accessible table;
    ASSERT_TRUE(accessibleOf(grid, table));
    IDispatch* cell = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(table->get_accChild(child(1), &cell), S_FALSE);
    EXPECT_EQ(cell, nullptr);
    EXPECT_EQ(nameOf(table.object, idOf(0, accesscases::boardRows)), "(failed)");
    EXPECT_EQ(nameOf(table.object, 0 - 1), "(failed)");

    POINT origin {0, 0};
    ClientToScreen(grid, &origin);
    for (const ui::detail::GridCell at :
        {ui::detail::GridCell {0, 0}, ui::detail::GridCell {3, 2}, ui::detail::GridCell {19, 17}}) {
        const ui::TRect painted = form->mat.CellRect(at.col, at.row);
        LONG x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(table->accLocation(&x, &y, &w, &h, child(idOf(at.col, at.row))), S_OK);
        EXPECT_EQ(x, origin.x + onScreen(grid, painted.Left));
        EXPECT_EQ(y, origin.y + onScreen(grid, painted.Top));
        EXPECT_EQ(w, onScreen(grid, painted.Right) - onScreen(grid, painted.Left));
        EXPECT_EQ(h, onScreen(grid, painted.Bottom) - onScreen(grid, painted.Top));
    }
    // Between two cells lies the table itself.
    const ui::TRect first = form->mat.CellRect(0, 0);
    VARIANT hit;
    VariantInit(&hit);
    ASSERT_EQ(table->accHitTest(
                  origin.x + onScreen(grid, first.Right), origin.y + onScreen(grid, first.Top + 5), &hit),
        S_OK);
    EXPECT_EQ(hit.lVal, CHILDID_SELF);

    const struct {
        LONG from;
        LONG direction;
        HRESULT result;
        LONG to;
    } moves[] = {
        {idOf(0, 0), NAVDIR_DOWN, S_OK, idOf(0, 1)},
        {idOf(0, 0), NAVDIR_UP, S_FALSE, 0},
        {idOf(19, 0), NAVDIR_RIGHT, S_FALSE, 0},
        {idOf(19, 0), NAVDIR_NEXT, S_OK, idOf(0, 1)},
        {idOf(0, 0), NAVDIR_PREVIOUS, S_FALSE, 0},
        {idOf(19, 17), NAVDIR_NEXT, S_FALSE, 0},
        {CHILDID_SELF, NAVDIR_FIRSTCHILD, S_OK, idOf(0, 0)},
        {CHILDID_SELF, NAVDIR_LASTCHILD, S_OK, idOf(19, 17)},
    };
    for (const auto& move : moves) {
        VARIANT to;
        VariantInit(&to);
        EXPECT_EQ(table->accNavigate(move.direction, child(move.from), &to), move.result)
            << move.from << " " << move.direction;
        if (move.result == S_OK) {
            EXPECT_EQ(to.lVal, move.to) << move.from << " " << move.direction;
        }
    }
}

// The score says what it is, and its name changes as it does, for a reader
// that reviews the window; it is no live region, so nothing is said of it
// while the game runs. The other controls and the form carry their names and
// descriptions, the system's object saying the rest.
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
    EXPECT_TRUE(heardOf(liveRegionChanged, label).empty());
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

BOOL CALLBACK findBox(HWND hwnd, LPARAM out)
{
    wchar_t name[16] = {};
    if (GetClassNameW(hwnd, name, 16) && std::wstring_view(name) == L"#32770" && IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(out) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The message box the thread has open, if any.
HWND openBox()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

HWND dismissedBox = nullptr;

void CALLBACK dismissBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    if (const HWND box = openBox()) {
        KillTimer(nullptr, timer);
        dismissedBox = box;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
}

// The end of the game: the form says it and the score, and the box opens,
// taking the focus, which a reader follows and reads. The same words come
// again from inside the box once it has the focus, so that they are heard
// with it, not cut off by it.
TEST_F(Access, theEndAndTheScoreAreSaidAsTheBoxOpens)
{
    runFor(application, 50);
    // No enemy left on the board: the next tick ends the game.
    form->mat.setCells(17, 7, "");
    dismissedBox = nullptr;
    heard.clear();
    const UINT_PTR dismiss = SetTimer(nullptr, 0, 400, dismissBox);
    runFor(application, 3000);
    KillTimer(nullptr, dismiss);
    ASSERT_NE(dismissedBox, nullptr) << "no box opened";
    ASSERT_TRUE(application.Terminated());
    const std::string words = "game over, score " + form->score.Caption();

    // Where the box took the focus, and where the words came from it.
    std::size_t focused = heard.size();
    std::size_t saidInBox = heard.size();
    bool saidBefore = false;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const Heard& h = heard[i];
        if (h.event == EVENT_OBJECT_FOCUS && h.root == dismissedBox && focused == heard.size())
            focused = i;
        if (h.event == liveRegionChanged && h.text == words) {
            if (h.root == dismissedBox && saidInBox == heard.size())
                saidInBox = i;
            else if (h.root == hwndOf(*form))
                saidBefore = true;
        }
    }
    EXPECT_TRUE(saidBefore) << "the form did not say \"" << words << "\" before the box";
    ASSERT_LT(focused, heard.size()) << "the box never took the focus";
    ASSERT_LT(saidInBox, heard.size()) << "the box never said \"" << words << "\"";
    EXPECT_GT(saidInBox, focused) << "the box said the words before it took the focus";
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
