// SPDX-License-Identifier: MIT
// The game's window told by the system that its resolution changed, as when
// it is dragged to a monitor of another scale or the user picks another scale
// while it runs (WM_DPICHANGED with the rectangle the system suggests): read
// back through its own pixels and through the layer, at each scale Windows
// offers, with the game going on as it was; and the frames' metrics changed
// while it runs.
// The form's headers come first: the layer's names must not meet the macros
// of <windows.h>.
#include "tests/support/fake_random.h"
#include "window/Unit1.h"

#include "ui/win32/win32_native.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

HWND hwndOf(const ui::TControl& control)
{
    const auto* window = dynamic_cast<const ui::win32::WindowObject*>(&ui::detail::nativeOf(control));
    return window ? window->hwnd() : nullptr;
}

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

// The client area of a window as the screen shows it, pixel by pixel.
class Pixels {
public:
    explicit Pixels(HWND hwnd)
    {
        UpdateWindow(hwnd);
        RECT client;
        GetClientRect(hwnd, &client);
        width_ = client.right;
        height_ = client.bottom;
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width_;
        info.bmiHeader.biHeight = -height_;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC dc = GetDC(hwnd);
        HDC memory = CreateCompatibleDC(dc);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ saved = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, width_, height_, dc, 0, 0, SRCCOPY);
        GdiFlush();
        const auto* words = static_cast<const DWORD*>(bits);
        pixels_.assign(words, words + std::size_t(width_) * std::size_t(height_));
        SelectObject(memory, saved);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(hwnd, dc);
    }

    int width() const { return width_; }
    int height() const { return height_; }
    COLORREF at(int x, int y) const
    {
        const DWORD p = pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // The smallest rectangle holding every dark pixel (text, not the 3-D
    // edges' greys) inside `within`; empty where there is none.
    RECT inkWithin(const RECT& within) const
    {
        RECT ink {within.right, within.bottom, within.left, within.top};
        for (int y = int(within.top); y < int(within.bottom); ++y)
            for (int x = int(within.left); x < int(within.right); ++x) {
                const COLORREF c = at(x, y);
                if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 48) {
                    ink.left = std::min<LONG>(ink.left, x);
                    ink.top = std::min<LONG>(ink.top, y);
                    ink.right = std::max<LONG>(ink.right, x + 1);
                    ink.bottom = std::max<LONG>(ink.bottom, y + 1);
                }
            }
        return ink;
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<DWORD> pixels_;
};

// A child window's place in its form's client area, in device pixels.
RECT placeOf(HWND child)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string describe(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x"
        + std::to_string(r.bottom - r.top);
}

std::string describe(const ui::TRect& r)
{
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width()) + "x"
        + std::to_string(r.Height());
}

// What the player sees of the game, as the rules and the form hold it.
struct Game {
    std::vector<std::string> cells;
    std::string score;
    bool gridFocused = false;
    friend bool operator==(const Game&, const Game&) = default;
};

Game gameOf(const Ttela& form)
{
    Game game;
    for (int row = 0; row < 18; ++row)
        for (int col = 0; col < 20; ++col)
            game.cells.emplace_back(form.game().readCell(col, row));
    game.score = form.score.Caption();
    game.gridFocused = GetFocus() == hwndOf(form.mat) && form.mat.Focused();
    return game;
}

constexpr COLORREF silver = RGB(192, 192, 192);
constexpr COLORREF enemyColour = RGB(75, 10, 148);

// Every grid line is one device pixel of silver between cells that show
// none; the enemy's square fills its cell exactly in its colour.
void expectBoardDrawnAt(const Ttela& form, const ui::win32::Scale& scale, const char* when)
{
    const Pixels board(hwndOf(form.mat));
    ASSERT_GE(board.width(), scale.toScreen(380));
    ASSERT_GE(board.height(), scale.toScreen(342));
    int wrongLines = 0, thickLines = 0;
    for (int c = 0; c < 20; ++c) {
        const int x = scale.toScreen(19 * c + 19) - 1;
        for (int r = 0; r < 18; ++r) {
            const int y = scale.toScreen(19 * r + 9);
            wrongLines += board.at(x, y) != silver;
            thickLines += board.at(x - 1, y) == silver || (c < 19 && board.at(x + 1, y) == silver);
        }
    }
    for (int r = 0; r < 18; ++r) {
        const int y = scale.toScreen(19 * r + 19) - 1;
        for (int c = 0; c < 20; ++c) {
            const int x = scale.toScreen(19 * c + 9);
            wrongLines += board.at(x, y) != silver;
            thickLines += board.at(x, y - 1) == silver || (r < 17 && board.at(x, y + 1) == silver);
        }
    }
    EXPECT_EQ(wrongLines, 0) << "grid-line pixels that are not silver, " << when;
    EXPECT_EQ(thickLines, 0) << "grid lines wider than one device pixel, " << when;

    // Every pixel of the enemy's colour lies in its cell, and fills it.
    int enemyCol = -1, enemyRow = -1;
    for (int row = 0; row < 18; ++row)
        for (int col = 0; col < 20; ++col)
            if (form.game().readCell(col, row) == tela::cell::enemy) {
                enemyCol = col;
                enemyRow = row;
            }
    ASSERT_GE(enemyCol, 0);
    const int left = scale.toScreen(19 * enemyCol), right = scale.toScreen(19 * enemyCol + 19) - 1;
    const int top = scale.toScreen(19 * enemyRow), bottom = scale.toScreen(19 * enemyRow + 19) - 1;
    int notEnemy = 0, stray = 0;
    for (int y = 0; y < scale.toScreen(342); ++y)
        for (int x = 0; x < scale.toScreen(380); ++x) {
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            const bool purple = board.at(x, y) == enemyColour;
            notEnemy += inside && !purple;
            stray += !inside && purple;
        }
    EXPECT_EQ(notEnemy, 0) << "pixels of the enemy's cell (" << enemyCol << "," << enemyRow
                           << ") that are not (75,10,148), " << when;
    EXPECT_EQ(stray, 0) << "pixels of the enemy's colour outside its cell, " << when;
}

class Rescaled : public testing::TestWithParam<int> {
protected:
    Rescaled()
    {
        application.Initialize();
        // The enemy walks one step right and back, for ever: the board changes
        // at every tick, and it never reaches the player.
        form = &application.CreateForm<Ttela>(tela::testing::ScriptedRandom::repeating({{1, 0}, {-1, 0}}));
        form->Show();
        form->BringToFront();
        runFor(application, 50);
    }

    // Tells the window its resolution is now `dpi`, with the rectangle a
    // system would suggest: the same place, the frame scaled.
    RECT rescale(int dpi)
    {
        HWND window = hwndOf(*form);
        RECT now;
        GetWindowRect(window, &now);
        const int from = ui::win32::scaleOf(window).dpi();
        const RECT suggested {
            8, 8, 8 + MulDiv(now.right - now.left, dpi, from), 8 + MulDiv(now.bottom - now.top, dpi, from)};
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        return suggested;
    }

    ui::TApplication application;
    Ttela* form = nullptr;
};

// The fonts, the controls and the window itself follow the new scale; the
// layer's numbers stay the layout's; the game is what it was, and goes on.
TEST_P(Rescaled, theFormIsLaidOutAgainAtTheNewScale)
{
    const int dpi = GetParam();
    const ui::win32::Scale scale(dpi);
    HWND window = hwndOf(*form);
    HWND grid = hwndOf(form->mat);
    HWND button = hwndOf(form->Button1);
    HWND label = hwndOf(form->score);
    ASSERT_EQ(ui::win32::scaleOf(window).dpi(), 96) << "the test's prefix runs at 96 ppi";
    const Pixels score96(label), button96(button);
    const RECT labelInk96 = score96.inkWithin({0, 0, score96.width(), score96.height()});
    const RECT buttonInk96 = button96.inkWithin({3, 3, button96.width() - 3, button96.height() - 3});
    const ui::TRect gridBounds = form->mat.BoundsRect();
    const ui::TRect buttonBounds = form->Button1.BoundsRect();
    const ui::TRect labelBounds = form->score.BoundsRect();
    const Game before = gameOf(*form);
    ASSERT_TRUE(before.gridFocused);

    const RECT suggested = rescale(dpi);

    EXPECT_EQ(gameOf(*form), before) << "the board, the score or the focus changed with the scale";
    RECT now;
    GetWindowRect(window, &now);
    EXPECT_TRUE(EqualRect(&now, &suggested))
        << describe(now) << " is not the suggested " << describe(suggested);
    EXPECT_EQ(ui::win32::scaleOf(grid).dpi(), dpi);
    // The layer's numbers: the form's place on the screen is the suggested
    // one in layout pixels, its size and its controls' places unchanged.
    const ui::TRect formBounds = form->BoundsRect();
    EXPECT_EQ(formBounds.Left, scale.fromScreen(suggested.left));
    EXPECT_EQ(formBounds.Top, scale.fromScreen(suggested.top));
    EXPECT_EQ(formBounds.Width(), 490) << describe(formBounds);
    EXPECT_EQ(formBounds.Height(), 466) << describe(formBounds);
    EXPECT_EQ(form->mat.BoundsRect(), gridBounds);
    EXPECT_EQ(form->Button1.BoundsRect(), buttonBounds);
    EXPECT_EQ(form->score.Left(), labelBounds.Left);
    EXPECT_EQ(form->score.Top(), labelBounds.Top);
    // The native controls stand where the layout says, at the new scale.
    for (const auto& [hwnd, bounds] : {std::pair(grid, gridBounds), std::pair(button, buttonBounds)}) {
        const RECT expected = scale.toScreen(bounds);
        const RECT placed = placeOf(hwnd);
        EXPECT_TRUE(EqualRect(&placed, &expected)) << describe(placed) << " is not " << describe(expected);
    }

    expectBoardDrawnAt(*form, scale, "just after the change");

    // The score's and the button's text, in fonts of the new size, lie whole
    // inside their controls: the label as wide and high as its text in its
    // font, the caption clear of the button's edges.
    const Pixels score(label);
    const RECT scoreInk = score.inkWithin({0, 0, score.width(), score.height()});
    EXPECT_LT(scoreInk.left, scoreInk.right) << "the score shows nothing";
    // Where the 96-ppi face is a raster one, another scale draws its outline
    // twin, whose letters may stand taller: they grow at least with the scale.
    EXPECT_GE(scoreInk.bottom - scoreInk.top, MulDiv(labelInk96.bottom - labelInk96.top, dpi, 96) - 1)
        << "the score's text does not follow the scale: " << describe(scoreInk) << " at " << dpi << ", "
        << describe(labelInk96) << " at 96 in " << score.width() << "x" << score.height();
    {
        wchar_t text[64] = {};
        const int length = GetWindowTextW(label, text, 64);
        HDC dc = GetDC(label);
        HGDIOBJ saved = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
        SIZE extent {};
        GetTextExtentPoint32W(dc, text, length, &extent);
        SelectObject(dc, saved);
        ReleaseDC(label, dc);
        EXPECT_GT(length, 0);
        EXPECT_LE(extent.cx, score.width()) << "the score is cut on the right";
        EXPECT_LE(extent.cy, score.height()) << "the score is cut below";
    }
    const Pixels fechar(button);
    const int edge = 3;
    const RECT inside {edge, edge, fechar.width() - edge, fechar.height() - edge};
    const RECT captionInk = fechar.inkWithin(inside);
    EXPECT_LT(captionInk.left, captionInk.right) << "the button shows no caption";
    EXPECT_TRUE(captionInk.left > inside.left && captionInk.right < inside.right
        && captionInk.top > inside.top && captionInk.bottom < inside.bottom)
        << "the caption, at " << describe(captionInk) << ", reaches the button's edges";
    EXPECT_GE(captionInk.bottom - captionInk.top, MulDiv(buttonInk96.bottom - buttonInk96.top, dpi, 96) - 1)
        << "the caption does not follow the scale: " << describe(captionInk) << " at " << dpi << ", "
        << describe(buttonInk96) << " at 96";

    // The game goes on at its cadence: the enemy walks at the next ticks.
    const std::vector<std::string> cells = gameOf(*form).cells;
    runFor(application, 700);
    EXPECT_NE(gameOf(*form).cells, cells) << "the game stopped with the change of scale";
    expectBoardDrawnAt(*form, scale, "after the enemy moved");
    EXPECT_EQ(form->Kronos.Interval(), 300);
}

INSTANTIATE_TEST_SUITE_P(
    Win32, Rescaled, testing::Values(96, 120, 144, 192), [](const testing::TestParamInfo<int>& info) {
        return std::to_string(info.param * 100 / 96) + "percent";
    });

// The frames' metrics changed while the game runs (a wider border, a taller
// caption): the window keeps its outer size and place, its client area takes
// what the new frame leaves, and the controls keep their places in it.
class FrameMetrics : public testing::Test {
protected:
    FrameMetrics()
    {
        application.Initialize();
        form = &application.CreateForm<Ttela>(tela::testing::ScriptedRandom::repeating({{1, 0}, {-1, 0}}));
        form->Show();
        form->BringToFront();
        runFor(application, 50);
    }

    ui::TApplication application;
    Ttela* form = nullptr;
};

TEST_F(FrameMetrics, aChangeKeepsTheLayout)
{
    HWND window = hwndOf(*form);
    NONCLIENTMETRICSW metrics {};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    NONCLIENTMETRICSW original = metrics;
    RECT outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const RECT gridPlace = placeOf(hwndOf(form->mat));
    const Game before = gameOf(*form);

    metrics.iBorderWidth += 4;
    metrics.iCaptionHeight += 6;
    if (!SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof metrics, &metrics, SPIF_SENDCHANGE))
        GTEST_SKIP() << "this system does not let a program change the frames' metrics";
    // The change is broadcast to every top-level window; this one hears it now.
    SendMessageW(window, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
    RECT outerAfter, clientAfter;
    GetWindowRect(window, &outerAfter);
    GetClientRect(window, &clientAfter);
    const RECT gridAfter = placeOf(hwndOf(form->mat));
    const Game after = gameOf(*form);
    SystemParametersInfoW(SPI_SETNONCLIENTMETRICS, sizeof original, &original, SPIF_SENDCHANGE);
    SendMessageW(window, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);

    EXPECT_TRUE(EqualRect(&outerAfter, &outer)) << describe(outerAfter) << " is not " << describe(outer);
    EXPECT_LT(clientAfter.bottom, client.bottom)
        << "the client area did not make room for the taller caption";
    EXPECT_TRUE(EqualRect(&gridAfter, &gridPlace))
        << describe(gridAfter) << " is not " << describe(gridPlace);
    EXPECT_EQ(after, before);
    EXPECT_EQ(form->BoundsRect().Width(), 490);
    RECT restored;
    GetClientRect(window, &restored);
    EXPECT_TRUE(EqualRect(&restored, &client)) << describe(restored) << " is not " << describe(client);
}

} // namespace
