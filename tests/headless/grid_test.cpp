// SPDX-License-Identifier: MIT
// The string grid: what it paints, what it asks to repaint, and how its
// current cell and selection follow the mouse and the arrows.
#include "headless_fixture.h"
#include "tests/support/colours.h"
#include "tests/support/paint_cases.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace headlesstest;

namespace {

const ui::TColor window = ui::ClassicColor(ui::clWindow);
const ui::TColor windowText = ui::ClassicColor(ui::clWindowText);
constexpr ui::TColor enemy = testforms::enemyColour;

// The colour of a cell's background, right of where its one-letter text lies.
ui::TColor background(const hl::Picture& picture, const ui::TRect& cell)
{
    return picture.at(cell.Left + 14, cell.Top + 9);
}

} // namespace

// The shared paint cases on this back end: its pictures are exact, text too.
class HeadlessPainter final : public paintcases::Painter {
public:
    HeadlessPainter(ui::TApplication& app, SampleForm& form)
        : app_(app)
        , form_(form)
        , driver_(form)
    {
    }
    samplecases::Driver& driver() override { return driver_; }
    paintcases::Pixels grab() override { return pixels(hl::grab(form_.grid)); }
    paintcases::Pixels grabWhole() override { return pixels(hl::grabWhole(form_.grid)); }
    paintcases::Pixels screen() override
    {
        hl::processPending();
        return pixels(hl::screen(form_.grid));
    }
    ui::TColor resolve(ui::TColor colour) override { return ui::ClassicColor(colour); }
    int textTolerance() override { return 0; }
    bool waitFor(const std::function<bool()>& done) override
    {
        hl::processPending();
        return done();
    }
    void showAnother() override
    {
        SampleForm& other = app_.CreateForm<SampleForm>();
        other.Show();
        hl::processPending();
        EXPECT_TRUE(hl::isActive(other));
        EXPECT_FALSE(hl::isActive(form_));
    }
    ui::TRect clientArea() override
    {
        const hl::Picture picture = hl::grab(form_.grid);
        return {0, 0, picture.width, picture.height};
    }

private:
    static paintcases::Pixels pixels(hl::Picture picture)
    {
        auto held = std::make_shared<const hl::Picture>(std::move(picture));
        return [held](int x, int y) { return held->at(x, y); };
    }

    ui::TApplication& app_;
    SampleForm& form_;
    HeadlessDriver driver_;
};

class GridPaint : public Headless {
protected:
    HeadlessPainter painter {app, form};
};

// The shared paint cases (tests/support/paint_cases.h).
TEST_F(GridPaint, sunkenEdge)
{
    const std::vector<std::string> wrong = paintcases::sunkenEdge(painter);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    // Here the scheme is the classic one: its greys, as values.
    const hl::Picture whole = hl::grabWhole(form.grid);
    EXPECT_EQ(whole.at(0, 0), ui::RGBColor(128, 128, 128));
    EXPECT_EQ(whole.at(1, 1), ui::RGBColor(64, 64, 64));
    EXPECT_EQ(whole.at(128, 108), ui::RGBColor(212, 208, 200));
    EXPECT_EQ(whole.at(129, 109), ui::RGBColor(255, 255, 255));
    EXPECT_EQ(std::count(whole.pixels.begin(), whole.pixels.end(), hl::unpainted), 0);
}

TEST_F(GridPaint, linesTextAndBackground)
{
    const std::vector<std::string> wrong = paintcases::linesTextAndBackground(painter);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

TEST_F(GridPaint, selectionColoursWithTheFocusOnTheGrid)
{
    const std::vector<std::string> wrong = paintcases::selectionColours(painter, true);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

TEST_F(GridPaint, selectionColoursWithTheFocusOnTheButton)
{
    const std::vector<std::string> wrong = paintcases::selectionColours(painter, false);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

TEST_F(GridPaint, drawCellComesBetweenTheCellAndItsFocusFrame)
{
    const std::vector<std::string> wrong = paintcases::drawCellBetweenTheCellAndItsFrame(painter);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

TEST_F(GridPaint, screenShowsWhatWasAskedToRepaint)
{
    const std::vector<std::string> wrong = paintcases::screenShowsWhatWasAskedToRepaint(painter);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    EXPECT_EQ(hl::screen(form.grid).pixels, hl::grab(form.grid).pixels);
}

// What this back end alone records: the picture is the client area inside the
// sunken edge, every pixel of it painted, and each text drawn exactly 2 px in
// from its cell's left and top edges, in the window-text colour, its glyph's
// box and nothing outside it.
TEST_F(GridPaint, textIsDrawnExactlyTwoPixelsIn)
{
    ui::TStringGrid& grid = form.grid;
    grid.setCells(1, 1, "X");
    showActive();
    form.button.SetFocus();

    const hl::Picture picture = hl::grab(grid);
    ASSERT_EQ(picture.width, 130 - 2 * hl::gridEdge);
    ASSERT_EQ(picture.height, 110 - 2 * hl::gridEdge);
    EXPECT_EQ(std::count(picture.pixels.begin(), picture.pixels.end(), hl::unpainted), 0);

    const ui::TRect cell = grid.CellRect(1, 1);
    const hl::TextDraw* x = picture.drawOf("X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(*x, (hl::TextDraw {cell.Left + 2, cell.Top + 2, "X", windowText}));
    EXPECT_EQ(picture.at(cell.Left + 2, cell.Top + 2), windowText);
    const int right = cell.Left + 2 + hl::glyphWidth(grid.Font());
    const int bottom = cell.Top + 2 + hl::em(grid.Font());
    ASSERT_LE(bottom, cell.Bottom);
    EXPECT_EQ(picture.at(right - 1, bottom - 1), windowText);
    EXPECT_EQ(picture.at(right, bottom - 1), window);
    EXPECT_EQ(picture.at(right - 1, bottom), window);
}

// What the handler would paint shows on a fresh grab, but not on the screen,
// until something asks for that cell: the screen here is exactly what was
// asked to repaint.
TEST_F(GridPaint, theScreenWaitsForARequestToRepaint)
{
    ui::TStringGrid& grid = form.grid;
    bool purple = false;
    grid.OnDrawCell = [&](ui::TObject&, int col, int row, const ui::TRect& rect, ui::TGridDrawState) {
        if (purple && col == 4 && row == 4) {
            grid.Canvas().Brush().setColor(enemy);
            grid.Canvas().FillRect(rect);
        }
    };
    showActive();
    ASSERT_EQ(hl::screen(grid).pixels, hl::grab(grid).pixels);

    purple = true;
    hl::processPending();
    const ui::TRect corner = grid.CellRect(4, 4);
    EXPECT_EQ(background(hl::grab(grid), corner), enemy);
    EXPECT_EQ(background(hl::screen(grid), corner), window);
    grid.setCells(4, 4, "*");
    hl::processPending();
    EXPECT_EQ(background(hl::screen(grid), corner), enemy);
}

// A handler that writes many cells asks for one repaint when it is done;
// outside any handler each write asks at once.
TEST_F(GridPaint, oneRepaintRequestPerHandler)
{
    ui::TStringGrid& grid = form.grid;
    ui::TTimer timer;
    timer.setInterval(100);
    timer.OnTimer = [&](ui::TObject&) {
        for (int c = 0; c < 4; ++c)
            grid.setCells(c, 3, "X");
    };
    showActive();

    int before = hl::repaintRequests(grid);
    hl::advance(100);
    EXPECT_EQ(hl::repaintRequests(grid), before + 1);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(hl::screen(grid).at(grid.CellRect(c, 3).Left + 3, grid.CellRect(c, 3).Top + 5), windowText)
            << "column " << c;

    // Writing what a cell already holds asks for nothing.
    before = hl::repaintRequests(grid);
    hl::advance(100);
    EXPECT_EQ(hl::repaintRequests(grid), before);

    timer.setEnabled(false);
    before = hl::repaintRequests(grid);
    grid.setCells(0, 0, "a");
    grid.setCells(1, 0, "b");
    EXPECT_EQ(hl::repaintRequests(grid), before + 2);
    before = hl::repaintRequests(grid);
    hl::typeKey(form, ui::vkDown, ui::ssShift);
    EXPECT_EQ(hl::repaintRequests(grid), before + 1);
}

// The rectangles a handler's writes ask to repaint may be joined before they
// go out; whatever they were, every cell it wrote shows on the screen, and
// the screen is what a fresh paint would be.
TEST_F(GridPaint, everyCellAHandlerWroteShows)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> cells;
    };
    const Case cases[] = {
        {"side by side in a row", {{3, 2}, {4, 2}}},
        {"side by side, right to left", {{4, 5}, {3, 5}}},
        {"one above the other", {{6, 1}, {6, 2}}},
        {"diagonal", {{2, 7}, {3, 8}}},
        {"the same cell twice", {{9, 9}, {9, 9}}},
        {"far apart", {{0, 0}, {19, 17}}},
        {"a run down a column", {{12, 3}, {12, 4}, {12, 5}, {12, 6}}},
        {"a row, then a cell beside its first", {{1, 12}, {2, 12}, {1, 13}}},
    };
    ui::TStringGrid& grid = form.grid;
    // The game's board.
    grid.SetBounds(8, 0, 401, 369);
    grid.setColCount(20);
    grid.setRowCount(18);
    grid.setDefaultColWidth(18);
    grid.setDefaultRowHeight(18);
    ui::TTimer timer;
    timer.setInterval(100);
    const Case* writing = nullptr;
    std::string text = "a";
    timer.OnTimer = [&](ui::TObject&) {
        for (const auto& [col, row] : writing->cells)
            grid.setCells(col, row, text);
    };
    showActive();
    for (const Case& c : cases) {
        writing = &c;
        text = text == "a" ? "X" : "a";
        hl::advance(100);
        for (const auto& [col, row] : c.cells) {
            const ui::TRect cell = grid.CellRect(col, row);
            EXPECT_EQ(hl::screen(grid).at(cell.Left + 3, cell.Top + 5), windowText)
                << c.name << ": column " << col << ", row " << row;
        }
        EXPECT_EQ(hl::screen(grid).pixels, hl::grab(grid).pixels) << c.name;
    }
}

using GridSelection = SharedCase<samplecases::SelectionCase>;

// The table every back end runs: the current cell and the selection follow
// the mouse and the arrows.
TEST_P(GridSelection, followsTheMouseAndTheArrows)
{
    play();
}

INSTANTIATE_TEST_SUITE_P(
    Table, GridSelection, ::testing::ValuesIn(samplecases::selectionCases()), SharedCaseName());
