// SPDX-License-Identifier: MIT
// The string grid: what it paints, what it asks to repaint, and how its
// current cell and selection follow the mouse and the arrows.
#include "headless_fixture.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string_view>

using namespace headlesstest;

namespace {

const ui::TColor window = ui::ClassicColor(ui::clWindow);
const ui::TColor windowText = ui::ClassicColor(ui::clWindowText);
const ui::TColor highlight = ui::ClassicColor(ui::clHighlight);
const ui::TColor highlightText = ui::ClassicColor(ui::clHighlightText);
constexpr ui::TColor enemy = ui::RGBColor(75, 10, 148);

constexpr ui::TColor inverted(ui::TColor c)
{
    return c ^ 0xFFFFFF;
}

// The colour of a cell's background, right of where its one-letter text lies.
ui::TColor background(const hl::Picture& picture, const ui::TRect& cell)
{
    return picture.at(cell.Left + 14, cell.Top + 9);
}

// The first pixel of a cell's top edge that a focus frame inverts.
ui::TColor frameDot(const hl::Picture& picture, const ui::TRect& cell)
{
    return picture.at(cell.Left + (cell.Left + cell.Top) % 2, cell.Top);
}

} // namespace

using GridPaint = Headless;

// The sunken edge around the client area, two pixels wide, in the classic
// scheme's greys: shadow over dark shadow at the top left, highlight over
// light at the bottom right.
TEST_F(GridPaint, sunkenEdge)
{
    ui::TStringGrid& grid = form.grid;
    showActive();
    const hl::Picture whole = hl::grabWhole(grid);
    ASSERT_EQ(whole.width, 130);
    ASSERT_EQ(whole.height, 110);
    const ui::TColor shadow = ui::RGBColor(128, 128, 128);
    const ui::TColor darkShadow = ui::RGBColor(64, 64, 64);
    const ui::TColor light = ui::RGBColor(212, 208, 200);
    const struct {
        int x, y;
        ui::TColor colour;
    } pixels[] = {
        {0, 0, shadow}, {128, 0, shadow}, {0, 108, shadow}, {1, 1, darkShadow}, {126, 1, darkShadow},
        {1, 106, darkShadow}, {129, 0, ui::clWhite}, {0, 109, ui::clWhite}, {129, 109, ui::clWhite},
        {128, 108, light}, {2 + 18, 60, ui::clSilver}, {2 + 14, 2 + 19 + 9, window},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(whole.at(p.x, p.y), p.colour) << p.x << ", " << p.y;
    EXPECT_EQ(std::count(whole.pixels.begin(), whole.pixels.end(), hl::unpainted), 0);
}

TEST_F(GridPaint, linesTextAndBackground)
{
    ui::TStringGrid& grid = form.grid;
    grid.setCells(1, 1, "X");
    grid.setCells(3, 2, "*");
    showActive();
    form.button.SetFocus();

    const hl::Picture picture = hl::grab(grid);
    ASSERT_EQ(picture.width, 130 - 2 * hl::gridEdge);
    ASSERT_EQ(picture.height, 110 - 2 * hl::gridEdge);
    EXPECT_EQ(std::count(picture.pixels.begin(), picture.pixels.end(), hl::unpainted), 0);

    // A one-pixel silver line after each 18-pixel cell; the window colour past
    // the last line.
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(picture.at(c * 19 + 18, 40), ui::clSilver) << "column " << c;
        EXPECT_EQ(picture.at(c * 19 + 17, 40), window) << "column " << c;
    }
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(picture.at(50, r * 19 + 18), ui::clSilver) << "row " << r;
    EXPECT_EQ(picture.at(6 * 19 + 3, 10), window);
    EXPECT_EQ(picture.at(10, 5 * 19 + 3), window);
    EXPECT_EQ(picture.at(picture.width - 1, picture.height - 1), window);

    // The text starts exactly 2 px in from the cell's left and top edges, in
    // the window-text colour, and nothing of it is drawn outside that.
    const ui::TRect cell = grid.CellRect(1, 1);
    const hl::TextDraw* x = picture.drawOf("X");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(*x, (hl::TextDraw {cell.Left + 2, cell.Top + 2, "X", windowText}));
    EXPECT_EQ(picture.at(cell.Left + 2, cell.Top + 2), windowText);
    EXPECT_EQ(picture.at(cell.Left + 1, cell.Top + 2), window);
    EXPECT_EQ(picture.at(cell.Left + 2, cell.Top + 1), window);
    const int right = cell.Left + 2 + hl::glyphWidth(grid.Font());
    const int bottom = cell.Top + 2 + hl::em(grid.Font());
    ASSERT_LE(bottom, cell.Bottom);
    EXPECT_EQ(picture.at(right - 1, bottom - 1), windowText);
    EXPECT_EQ(picture.at(right, bottom - 1), window);
    EXPECT_EQ(picture.at(right - 1, bottom), window);
    // A cell never written reads, and shows, nothing.
    EXPECT_EQ(grid.Cells(2, 1), "");
    EXPECT_EQ(background(picture, grid.CellRect(2, 1)), window);
    EXPECT_EQ(picture.at(grid.CellRect(2, 1).Left + 3, grid.CellRect(2, 1).Top + 5), window);
}

// Selected cells take the highlight colours; the current cell keeps the
// normal colours and gets the focus frame only while the grid has the focus.
TEST_F(GridPaint, selectionColoursFollowTheFocus)
{
    ui::TStringGrid& grid = form.grid;
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 5; ++r)
            grid.setCells(c, r, "X");
    showActive();
    clickCell(1, 1);
    hl::typeKey(form, ui::vkRight, ui::ssShift);
    hl::typeKey(form, ui::vkDown, ui::ssShift);
    ASSERT_EQ(grid.Selection(), (ui::TGridRect {1, 1, 2, 2}));

    for (const bool gridFocused : {true, false}) {
        SCOPED_TRACE(gridFocused ? "focus on the grid" : "focus on the button");
        if (gridFocused)
            grid.SetFocus();
        else
            form.button.SetFocus();
        const hl::Picture picture = hl::grab(grid);
        const auto textColour = [&](int c, int r) {
            const ui::TRect cell = grid.CellRect(c, r);
            return picture.at(cell.Left + 3, cell.Top + 5);
        };
        for (auto [c, r] : {std::pair {1, 1}, {2, 1}, {1, 2}}) {
            EXPECT_EQ(background(picture, grid.CellRect(c, r)), highlight) << c << "," << r;
            EXPECT_EQ(textColour(c, r), highlightText) << c << "," << r;
        }
        EXPECT_EQ(background(picture, grid.CellRect(3, 1)), window);
        EXPECT_EQ(textColour(3, 1), windowText);
        EXPECT_EQ(background(picture, grid.CellRect(0, 2)), window);

        const ui::TRect current = grid.CellRect(2, 2);
        EXPECT_EQ(background(picture, current), gridFocused ? window : highlight);
        EXPECT_EQ(frameDot(picture, current), gridFocused ? inverted(window) : highlight);
    }
}

// The handler paints after the grid's own drawing of the cell, text included,
// and the focus frame comes after the handler: every other pixel of the cell's
// inside edge inverted, nothing else.
TEST_F(GridPaint, drawCellComesBetweenTheCellAndItsFocusFrame)
{
    ui::TStringGrid& grid = form.grid;
    std::vector<ui::TGridDrawState> states(30, 99);
    grid.OnDrawCell
        = [&](ui::TObject& sender, int col, int row, const ui::TRect& rect, ui::TGridDrawState state) {
              EXPECT_EQ(&sender, static_cast<ui::TObject*>(&grid));
              EXPECT_EQ(rect, grid.CellRect(col, row));
              states[std::size_t(row * 6 + col)] = state;
              if (grid.Cells(col, row) == "F") {
                  grid.Canvas().Brush().setColor(enemy);
                  grid.Canvas().FillRect(rect);
              }
          };
    grid.setCells(3, 2, "F");
    grid.setCells(4, 2, "F");
    grid.setCol(3);
    grid.setRow(2);
    showActive();

    const hl::Picture picture = hl::grab(grid);
    const ui::TRect cell = grid.CellRect(3, 2);
    for (int y = cell.Top; y < cell.Bottom; ++y)
        for (int x = cell.Left; x < cell.Right; ++x) {
            const bool edge = x == cell.Left || x == cell.Right - 1 || y == cell.Top || y == cell.Bottom - 1;
            ASSERT_EQ(picture.at(x, y), edge && (x + y) % 2 == 0 ? inverted(enemy) : enemy) << x << "," << y;
        }
    EXPECT_EQ(picture.at(cell.Left - 1, cell.Top + 5), ui::clSilver);
    EXPECT_EQ(picture.at(cell.Right, cell.Top), ui::clSilver);
    const ui::TRect beside = grid.CellRect(4, 2);
    EXPECT_EQ(frameDot(picture, beside), enemy);
    EXPECT_EQ(states[2 * 6 + 3], ui::gdFocused);
    EXPECT_EQ(states[2 * 6 + 4], 0u);

    // With the focus elsewhere the current cell is only selected: the square
    // shows plain, with no frame, once the screen has been repainted.
    form.button.SetFocus();
    hl::processPending();
    EXPECT_EQ(states[2 * 6 + 3], ui::gdSelected);
    EXPECT_EQ(frameDot(hl::screen(grid), cell), enemy);
}

// The screen changes only where the grid asked for a repaint: written cells,
// the current cell and range as they move, the focus coming and going (also
// by the program while another window is active), a narrower grid.
TEST_F(GridPaint, screenShowsWhatWasAskedToRepaint)
{
    ui::TStringGrid& grid = form.grid;
    bool purple = false;
    grid.OnDrawCell = [&](ui::TObject&, int col, int row, const ui::TRect& rect, ui::TGridDrawState) {
        if (purple && col == 4 && row == 4) {
            grid.Canvas().Brush().setColor(enemy);
            grid.Canvas().FillRect(rect);
        }
    };
    SampleForm& other = app.CreateForm<SampleForm>();
    showActive();
    ASSERT_EQ(hl::screen(grid).pixels, hl::grab(grid).pixels);

    // What the handler would paint now shows on a fresh grab, but not on the
    // screen, until something asks for that cell.
    purple = true;
    hl::processPending();
    const ui::TRect corner = grid.CellRect(4, 4);
    EXPECT_EQ(background(hl::grab(grid), corner), enemy);
    EXPECT_EQ(background(hl::screen(grid), corner), window);
    grid.setCells(4, 4, "*");
    hl::processPending();
    EXPECT_EQ(background(hl::screen(grid), corner), enemy);

    const auto look = [&](int c, int r) {
        hl::processPending();
        const ui::TRect cell = grid.CellRect(c, r);
        return std::pair {frameDot(hl::screen(grid), cell), background(hl::screen(grid), cell)};
    };
    const std::pair framed {inverted(window), window};
    const std::pair plain {window, window};
    const std::pair selected {highlight, highlight};

    EXPECT_EQ(look(0, 0), framed);
    hl::typeKey(form, ui::vkRight);
    EXPECT_EQ(look(0, 0), plain);
    EXPECT_EQ(look(1, 0), framed);
    hl::typeKey(form, ui::vkDown, ui::ssShift);
    EXPECT_EQ(look(1, 0), selected);
    EXPECT_EQ(look(1, 1), framed);
    hl::typeKey(form, ui::vkDown);
    EXPECT_EQ(look(1, 0), plain);

    form.button.SetFocus();
    EXPECT_EQ(look(1, 2), selected);

    showActive(other);
    ASSERT_FALSE(hl::isActive(form));
    grid.SetFocus();
    EXPECT_EQ(look(1, 2), framed);
    form.button.SetFocus();
    EXPECT_EQ(look(1, 2), selected);

    grid.setColCount(3);
    EXPECT_EQ(look(4, 0), plain);
    EXPECT_EQ(hl::screen(grid).at(3 * 19 + 5, 5), window);
    EXPECT_EQ(hl::screen(grid).pixels, hl::grab(grid).pixels);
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

namespace {

// A script of mouse and key actions on the grid, in cells: "click c r",
// "shift-click c r", "drag c r c r", "click-line" (between two cells),
// "click-past" (beyond the last column), and the arrows, "shift+" extending.
struct SelectionCase {
    std::string_view name;
    std::vector<std::string> actions;
    int col = 0;
    int row = 0;
    ui::TGridRect selection;
};

const SelectionCase selectionCases[] = {
    {"start", {}, 0, 0, {0, 0, 0, 0}},
    {"arrows", {"right", "right", "down"}, 2, 1, {2, 1, 2, 1}},
    {"arrows stop at the edges", {"left", "up", "down", "down", "down", "down", "down", "down"}, 0, 4,
        {0, 4, 0, 4}},
    {"shift with arrows extends", {"right", "shift+right", "shift+down", "shift+down"}, 2, 2, {1, 0, 2, 2}},
    {"extending back past the anchor", {"right", "right", "shift+left", "shift+left"}, 0, 0, {0, 0, 2, 0}},
    {"a plain arrow drops the range", {"shift+right", "shift+down", "right"}, 2, 1, {2, 1, 2, 1}},
    {"click", {"click 3 2"}, 3, 2, {3, 2, 3, 2}},
    {"shift-click extends from the last click", {"click 1 1", "shift-click 3 2"}, 3, 2, {1, 1, 3, 2}},
    {"drag", {"drag 1 1 4 3"}, 4, 3, {1, 1, 4, 3}},
    {"drag up and left", {"drag 4 3 2 0"}, 2, 0, {2, 0, 4, 3}},
    {"a click on a grid line changes nothing", {"click 2 2", "click-line"}, 2, 2, {2, 2, 2, 2}},
    {"a click past the cells changes nothing", {"click 2 2", "click-past"}, 2, 2, {2, 2, 2, 2}},
    {"arrows go on from a click", {"click 4 1", "shift+down"}, 4, 2, {4, 1, 4, 2}},
    {"a move with the button up drags nothing", {"click 1 1", "hover 3 3"}, 1, 1, {1, 1, 1, 1}},
};

} // namespace

using GridSelection = Headless;

TEST_F(GridSelection, followsTheMouseAndTheArrows)
{
    ui::TStringGrid& grid = form.grid;
    const std::map<std::string, int> arrows {
        {"left", ui::vkLeft}, {"right", ui::vkRight}, {"up", ui::vkUp}, {"down", ui::vkDown}};
    for (const SelectionCase& test : selectionCases) {
        SCOPED_TRACE(test.name);
        showActive();
        grid.setCol(0);
        grid.setRow(0);
        for (const std::string& action : test.actions) {
            std::istringstream words(action);
            std::string verb;
            int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
            words >> verb >> c1 >> r1 >> c2 >> r2;
            if (verb == "click") {
                clickCell(c1, r1);
            } else if (verb == "shift-click") {
                clickCell(c1, r1, ui::ssShift);
            } else if (verb == "drag") {
                hl::mouseDown(grid, centreX(c1), centreY(r1));
                hl::mouseMove(grid, (centreX(c1) + centreX(c2)) / 2, (centreY(r1) + centreY(r2)) / 2);
                hl::mouseMove(grid, centreX(c2), centreY(r2));
                hl::mouseUp(grid, centreX(c2), centreY(r2));
            } else if (verb == "hover") {
                hl::mouseMove(grid, centreX(c1), centreY(r1));
            } else if (verb == "click-line") {
                hl::click(grid, 2 * 19 + 18, 30);
            } else if (verb == "click-past") {
                hl::click(grid, 6 * 19 + 5, 30);
            } else if (verb.starts_with("shift+")) {
                hl::typeKey(form, arrows.at(verb.substr(6)), ui::ssShift);
            } else {
                hl::typeKey(form, arrows.at(verb));
            }
        }
        EXPECT_EQ(grid.Col(), test.col);
        EXPECT_EQ(grid.Row(), test.row);
        EXPECT_EQ(grid.Selection(), test.selection);
        EXPECT_TRUE(form.typed.empty());
    }
}
