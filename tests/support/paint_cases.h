// SPDX-License-Identifier: MIT
// What the string grid paints, one set of cases for every back end: the lines
// and the window colour, the text's colour, the selection's colours as the
// focus comes and goes, the order of the grid's own drawing, the OnDrawCell
// handler and the focus frame, and the screen repainted where the grid asked.
// Each case reads pixels in the grid's client coordinates (96-ppi pixels inside
// the sunken edge), of a fresh rendering or of what the screen shows; colours
// are the system colours the back end resolves, so the cases hold whatever the
// scheme makes them. A back end's own suite keeps what only it can show: the
// text's exact ink, the sunken edge, scaling.
#pragma once

#include "tests/support/colours.h"
#include "tests/support/sample_cases.h"
#include "ui/graphics.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace paintcases {

using samplecases::SampleForm;

// A picture of the grid's client area: the colour of a pixel, as RGB.
using Pixels = std::function<ui::TColor(int x, int y)>;

class Painter {
public:
    virtual ~Painter() = default;
    // Shows the form and types into it.
    virtual samplecases::Driver& driver() = 0;
    // The whole grid painted afresh.
    virtual Pixels grab() = 0;
    // The same with its sunken edge, in the grid's own coordinates.
    virtual Pixels grabWhole() = 0;
    // What the screen shows of the grid once the pending repaints are done.
    virtual Pixels screen() = 0;
    // A colour as RGB: system colours as the back end shows them.
    virtual ui::TColor resolve(ui::TColor colour) = 0;
    // How far, in each channel, the strongest pixel of a text may lie from its
    // colour: antialiased text reaches it only nearly.
    virtual int textTolerance() = 0;
    // Lets the platform handle what is pending until `done` holds, or for a
    // while; says whether it held.
    virtual bool waitFor(const std::function<bool()>& done) = 0;
    // Another sample form, shown as the active window.
    virtual void showAnother() = 0;
    // The size of the grid's client area, inside its sunken edge.
    virtual ui::TRect clientArea() = 0;
};

inline constexpr ui::TColor inverted(ui::TColor c)
{
    return c ^ 0xFFFFFF;
}

inline std::string hex(ui::TColor c)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "#";
    for (int shift : {0, 8, 16})
        for (int nibble : {4, 0})
            out += digits[(c >> (shift + nibble)) & 0xF];
    return out;
}

// Collects what a case found wrong.
class Findings {
public:
    void expect(bool ok, const std::string& what)
    {
        if (!ok)
            wrong.push_back(what);
    }
    void expectColour(ui::TColor seen, ui::TColor expected, const std::string& where)
    {
        expect(seen == expected, where + ": " + hex(seen) + ", not " + hex(expected));
    }
    std::vector<std::string> wrong;
};

inline std::string at(int x, int y)
{
    return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}
inline std::string cellName(int col, int row)
{
    return "cell " + at(col, row);
}

// The colour of a cell's background, right of where its one-letter text lies.
inline ui::TColor background(const Pixels& pixels, const ui::TRect& cell)
{
    return pixels(cell.Left + 14, cell.Top + 9);
}
// The first pixel of a cell's top edge that a focus frame inverts.
inline ui::TColor frameDot(const Pixels& pixels, const ui::TRect& cell)
{
    return pixels(cell.Left + (cell.Left + cell.Top) % 2, cell.Top);
}
// The pixel of a cell that differs most from its background, and whether any does.
inline std::pair<ui::TColor, bool> strongest(const Pixels& pixels, const ui::TRect& cell, ui::TColor on)
{
    ui::TColor found = on;
    int most = 0;
    for (int y = cell.Top; y < cell.Bottom; ++y)
        for (int x = cell.Left; x < cell.Right; ++x) {
            const ui::TColor c = pixels(x, y);
            const int distance = std::abs(ui::RedOf(c) - ui::RedOf(on))
                + std::abs(ui::GreenOf(c) - ui::GreenOf(on)) + std::abs(ui::BlueOf(c) - ui::BlueOf(on));
            if (distance > most) {
                most = distance;
                found = c;
            }
        }
    return {found, most > 0};
}
inline bool near(ui::TColor a, ui::TColor b, int tolerance)
{
    return std::abs(ui::RedOf(a) - ui::RedOf(b)) <= tolerance
        && std::abs(ui::GreenOf(a) - ui::GreenOf(b)) <= tolerance
        && std::abs(ui::BlueOf(a) - ui::BlueOf(b)) <= tolerance;
}

// A text in the cell, in `colour` on `on`.
inline void expectText(Findings& findings, Painter& painter, const Pixels& pixels, const ui::TRect& cell,
    ui::TColor colour, ui::TColor on, const std::string& where)
{
    const auto [ink, any] = strongest(pixels, cell, on);
    findings.expect(any, where + ": no text");
    findings.expect(
        near(ink, colour, painter.textTolerance()), where + ": text in " + hex(ink) + ", not " + hex(colour));
}

// A one-pixel silver line after each 18-pixel cell, the window colour past the
// last line and in a cell never written; the text in the window-text colour,
// none of it left of or above the 2 px the cell keeps free.
inline std::vector<std::string> linesTextAndBackground(Painter& painter)
{
    Findings findings;
    SampleForm& form = painter.driver().start([](SampleForm& f) {
        f.grid.setCells(1, 1, "X");
        f.grid.setCells(3, 2, "*");
    });
    form.button.SetFocus();
    const ui::TStringGrid& grid = form.grid;
    const ui::TColor window = painter.resolve(ui::clWindow);
    const Pixels picture = painter.grab();
    for (int c = 0; c < grid.ColCount(); ++c) {
        findings.expectColour(
            picture(c * 19 + 18, 40), ui::clSilver, "the line after column " + std::to_string(c));
        findings.expectColour(
            picture(c * 19 + 17, 40), window, "the last pixel of column " + std::to_string(c));
    }
    for (int r = 0; r < grid.RowCount(); ++r)
        findings.expectColour(
            picture(50, r * 19 + 18), ui::clSilver, "the line after row " + std::to_string(r));
    findings.expectColour(picture(6 * 19 + 3, 10), window, "past the last column");
    findings.expectColour(picture(10, 5 * 19 + 3), window, "past the last row");
    const ui::TRect client = painter.clientArea();
    findings.expectColour(
        picture(client.Right - 1, client.Bottom - 1), window, "the client area's last pixel");

    const ui::TRect cell = grid.CellRect(1, 1);
    expectText(findings, painter, picture, cell, painter.resolve(ui::clWindowText), window, cellName(1, 1));
    for (int y = cell.Top; y < cell.Bottom; ++y)
        for (int x = cell.Left; x < cell.Right; ++x)
            if (x < cell.Left + 2 || y < cell.Top + 2)
                findings.expectColour(picture(x, y), window, cellName(1, 1) + " at " + at(x, y));
    findings.expect(grid.Cells(2, 1).empty(), "a cell never written reads a text");
    findings.expect(
        !strongest(picture, grid.CellRect(2, 1), window).second, "a cell never written shows ink");
    return findings.wrong;
}

// The sunken edge around the client area, two pixels wide, in the scheme's
// greys: shadow over dark shadow at the top left, highlight over light at the
// bottom right; the client area starts inside it.
inline std::vector<std::string> sunkenEdge(Painter& painter)
{
    Findings findings;
    SampleForm& form = painter.driver().start([](SampleForm&) {});
    findings.expect(
        form.grid.Width() == 130 && form.grid.Height() == 110, "the sample's grid is not 130 x 110");
    const ui::TColor shadow = painter.resolve(ui::clBtnShadow);
    const ui::TColor darkShadow = painter.resolve(ui::cl3DDkShadow);
    const ui::TColor light = painter.resolve(ui::cl3DLight);
    const ui::TColor highlight = painter.resolve(ui::clBtnHighlight);
    const struct {
        int x, y;
        ui::TColor colour;
    } pixels[] = {
        {0, 0, shadow},
        {128, 0, shadow},
        {0, 108, shadow},
        {1, 1, darkShadow},
        {126, 1, darkShadow},
        {1, 106, darkShadow},
        {129, 0, highlight},
        {0, 109, highlight},
        {129, 109, highlight},
        {128, 108, light},
        {2 + 18, 60, ui::clSilver},
        {2 + 14, 2 + 19 + 9, painter.resolve(ui::clWindow)},
    };
    const Pixels whole = painter.grabWhole();
    for (const auto& p : pixels)
        findings.expectColour(whole(p.x, p.y), p.colour, "the grid at " + at(p.x, p.y));
    const ui::TRect client = painter.clientArea();
    findings.expect(client.Width() == 130 - 4 && client.Height() == 110 - 4,
        "the client area is not 2 px inside the edge");
    return findings.wrong;
}

// Selected cells take the highlight colours; the current cell keeps the normal
// colours and gets the focus frame only while the grid has the focus.
inline std::vector<std::string> selectionColours(Painter& painter, bool gridFocused)
{
    Findings findings;
    SampleForm& form = painter.driver().start([](SampleForm& f) {
        for (int c = 0; c < 6; ++c)
            for (int r = 0; r < 5; ++r)
                f.grid.setCells(c, r, "X");
    });
    ui::TStringGrid& grid = form.grid;
    grid.setCol(1);
    grid.setRow(1);
    painter.driver().key(ui::vkRight, ui::ssShift);
    painter.driver().key(ui::vkDown, ui::ssShift);
    findings.expect(grid.Selection() == ui::TGridRect {1, 1, 2, 2},
        "the selection is " + samplecases::describe(grid.Selection()));
    if (gridFocused)
        grid.SetFocus();
    else
        form.button.SetFocus();
    findings.expect(grid.Focused() == gridFocused, "the grid's focus");

    const ui::TColor window = painter.resolve(ui::clWindow);
    const ui::TColor highlight = painter.resolve(ui::clHighlight);
    const Pixels picture = painter.grab();
    for (auto [c, r] : {std::pair {1, 1}, {2, 1}, {1, 2}}) {
        findings.expectColour(background(picture, grid.CellRect(c, r)), highlight, cellName(c, r));
        expectText(findings, painter, picture, grid.CellRect(c, r), painter.resolve(ui::clHighlightText),
            highlight, cellName(c, r));
    }
    findings.expectColour(background(picture, grid.CellRect(3, 1)), window, cellName(3, 1));
    expectText(findings, painter, picture, grid.CellRect(3, 1), painter.resolve(ui::clWindowText), window,
        cellName(3, 1));
    findings.expectColour(background(picture, grid.CellRect(0, 2)), window, cellName(0, 2));

    const ui::TRect current = grid.CellRect(2, 2);
    findings.expectColour(background(picture, current), gridFocused ? window : highlight, "the current cell");
    findings.expectColour(
        frameDot(picture, current), gridFocused ? inverted(window) : highlight, "the current cell's frame");
    return findings.wrong;
}

// The handler paints after the grid's own drawing of the cell, text included,
// and the focus frame comes after the handler: every other pixel of the cell's
// inside edge inverted, one pixel wide, nothing else. With the focus elsewhere
// the current cell is only selected: the square shows plain, with no frame,
// once the screen has been repainted.
inline std::vector<std::string> drawCellBetweenTheCellAndItsFrame(Painter& painter)
{
    Findings findings;
    std::vector<ui::TGridDrawState> states(30, 99);
    const ui::TColor enemy = testforms::enemyColour;
    SampleForm& form = painter.driver().start([&](SampleForm& f) {
        ui::TStringGrid& grid = f.grid;
        grid.OnDrawCell = [&](ui::TObject& sender, int col, int row, const ui::TRect& rect,
                              ui::TGridDrawState state) {
            findings.expect(
                &sender == static_cast<ui::TObject*>(&grid), "OnDrawCell's sender is not the grid");
            findings.expect(rect == grid.CellRect(col, row), "OnDrawCell's rectangle is not the cell's");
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
    });
    ui::TStringGrid& grid = form.grid;
    const Pixels picture = painter.grab();
    const ui::TRect cell = grid.CellRect(3, 2);
    int off = 0;
    for (int y = cell.Top; y < cell.Bottom; ++y)
        for (int x = cell.Left; x < cell.Right; ++x) {
            const bool edge = x == cell.Left || x == cell.Right - 1 || y == cell.Top || y == cell.Bottom - 1;
            const ui::TColor expected = edge && (x + y) % 2 == 0 ? inverted(enemy) : enemy;
            if (picture(x, y) != expected && off++ < 4)
                findings.expectColour(picture(x, y), expected, "the current square at " + at(x, y));
        }
    findings.expect(off == 0, std::to_string(off) + " pixels of the current square wrong");
    findings.expectColour(picture(cell.Left - 1, cell.Top + 5), ui::clSilver, "the line left of the square");
    findings.expectColour(picture(cell.Right, cell.Top), ui::clSilver, "the line right of the square");
    const ui::TRect beside = grid.CellRect(4, 2);
    findings.expect(!strongest(picture, beside, enemy).second, "the square beside it is not plain");
    findings.expect(
        states[2 * 6 + 3] == ui::gdFocused, "the current cell drew as " + std::to_string(states[2 * 6 + 3]));
    findings.expect(states[2 * 6 + 4] == 0, "the cell beside drew as " + std::to_string(states[2 * 6 + 4]));

    form.button.SetFocus();
    findings.expect(painter.waitFor([&] { return states[2 * 6 + 3] == ui::gdSelected; }),
        "with the focus elsewhere the current cell drew as " + std::to_string(states[2 * 6 + 3]));
    findings.expect(
        !strongest(painter.screen(), cell, enemy).second, "the square still shows a frame on the screen");
    // The handler's records end here; the form may paint on.
    grid.OnDrawCell = nullptr;
    return findings.wrong;
}

// The screen changes only where the grid asked for a repaint: written cells,
// the current cell and range as they move, the focus coming and going (also by
// the program while another window is active), a narrower grid.
inline std::vector<std::string> screenShowsWhatWasAskedToRepaint(Painter& painter)
{
    Findings findings;
    SampleForm& form = painter.driver().start([](SampleForm&) {});
    ui::TStringGrid& grid = form.grid;
    const ui::TColor window = painter.resolve(ui::clWindow);
    const ui::TColor highlight = painter.resolve(ui::clHighlight);
    const auto look = [&](int c, int r) {
        const Pixels screen = painter.screen();
        const ui::TRect cell = grid.CellRect(c, r);
        return std::pair {frameDot(screen, cell), background(screen, cell)};
    };
    const std::pair framed {inverted(window), window};
    const std::pair plain {window, window};
    const std::pair selected {highlight, highlight};
    const auto expectLook = [&](int c, int r, std::pair<ui::TColor, ui::TColor> expected, const char* what) {
        const auto seen = look(c, r);
        findings.expect(seen == expected,
            cellName(c, r) + " " + what + ": frame " + hex(seen.first) + ", background " + hex(seen.second));
    };

    expectLook(0, 0, framed, "framed at the start");
    grid.setCells(2, 2, "X");
    findings.expect(
        strongest(painter.screen(), grid.CellRect(2, 2), window).second, "a written cell shows nothing");
    painter.driver().key(ui::vkRight);
    expectLook(0, 0, plain, "plain once left");
    expectLook(1, 0, framed, "framed as the current cell");
    painter.driver().key(ui::vkDown, ui::ssShift);
    expectLook(1, 0, selected, "selected");
    expectLook(1, 1, framed, "framed as the current cell");
    painter.driver().key(ui::vkDown);
    expectLook(1, 0, plain, "plain once the range dropped");

    form.button.SetFocus();
    expectLook(1, 2, selected, "selected with the focus on the button");

    painter.showAnother();
    grid.SetFocus();
    expectLook(1, 2, framed, "framed with the grid's focus set while another window is active");
    form.button.SetFocus();
    expectLook(1, 2, selected, "selected with the focus set to the button meanwhile");

    grid.setColCount(3);
    expectLook(4, 0, plain, "plain once the grid has three columns");
    findings.expectColour(painter.screen()(3 * 19 + 5, 5), window, "past the third column");
    return findings.wrong;
}

} // namespace paintcases
