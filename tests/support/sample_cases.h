// SPDX-License-Identifier: MIT
// The sample form's controls driven as a user drives them, one set of tables
// for every back end: how the grid's current cell and selection follow the
// mouse and the arrows, the focus chain that Tab walks, and the keys that press
// the button. A back end's suite supplies a Driver that shows the form and
// sends keys and mouse events through its own platform; the `play` functions
// run one case on it and say what differed, in words, for the suite's own
// framework to report.
#pragma once

#include "tests/support/sample_form.h"
#include "ui/keys.h"

#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace samplecases {

using testforms::SampleForm;

class Driver {
public:
    virtual ~Driver() = default;
    // A fresh sample form, `prepare` run on it, shown as the active window.
    virtual SampleForm& start(const std::function<void(SampleForm&)>& prepare) = 0;
    // A key pressed and released on the form's window.
    virtual void key(int virtualKey, ui::TShiftState shift = 0) = 0;
    // The left button, in the grid's client coordinates.
    virtual void mouseDown(int x, int y, ui::TShiftState shift = 0) = 0;
    virtual void mouseMove(int x, int y) = 0;
    virtual void mouseUp(int x, int y) = 0;
    virtual void click(int x, int y, ui::TShiftState shift = 0)
    {
        mouseDown(x, y, shift);
        mouseUp(x, y);
    }
    // A click of the right button; false where the platform under test has none.
    virtual bool rightClick(int /*x*/, int /*y*/) { return false; }
    // The control the platform's focus is on: "grid", "memo", "button" or "none".
    virtual std::string focus() = 0;
};

// Says what a case found wrong; `skipped` names what the driver could not do.
struct Outcome {
    std::vector<std::string> wrong;
    std::string skipped;
};

// --- The grid's current cell and selection ------------------------------------

// A script of mouse and key actions on the grid, in cells: "click c r",
// "shift-click c r", "right-click c r", "drag c r c r", "hover c r" (a move with
// no button held), "click-line" (between two cells), "click-past" (beyond the
// last column), "tab" (the focus moves on to the next control), and the
// arrows, "shift+" extending.
struct SelectionCase {
    std::string_view name;
    std::vector<std::string> actions;
    int col = 0;
    int row = 0;
    ui::TGridRect selection;
};

inline const std::vector<SelectionCase>& selectionCases()
{
    static const std::vector<SelectionCase> cases = {
        {"start", {}, 0, 0, {0, 0, 0, 0}},
        {"arrows", {"right", "right", "down"}, 2, 1, {2, 1, 2, 1}},
        {"arrows stop at the edges", {"left", "up", "down", "down", "down", "down", "down", "down"}, 0, 4,
            {0, 4, 0, 4}},
        {"shift with arrows extends", {"right", "shift+right", "shift+down", "shift+down"}, 2, 2,
            {1, 0, 2, 2}},
        {"extending back past the anchor", {"right", "right", "shift+left", "shift+left"}, 0, 0,
            {0, 0, 2, 0}},
        {"a plain arrow drops the range", {"shift+right", "shift+down", "right"}, 2, 1, {2, 1, 2, 1}},
        {"click", {"click 3 2"}, 3, 2, {3, 2, 3, 2}},
        {"shift-click extends from the last click", {"click 1 1", "shift-click 3 2"}, 3, 2, {1, 1, 3, 2}},
        {"drag", {"drag 1 1 4 3"}, 4, 3, {1, 1, 4, 3}},
        {"drag up and left", {"drag 4 3 2 0"}, 2, 0, {2, 0, 4, 3}},
        {"a click on a grid line changes nothing", {"click 2 2", "click-line"}, 2, 2, {2, 2, 2, 2}},
        {"a click past the cells changes nothing", {"click 2 2", "click-past"}, 2, 2, {2, 2, 2, 2}},
        {"a right click selects nothing", {"click 2 2", "right-click 4 4"}, 2, 2, {2, 2, 2, 2}},
        {"arrows go on from a click", {"click 4 1", "shift+down"}, 4, 2, {4, 1, 4, 2}},
        {"a move with the button up drags nothing", {"click 1 1", "hover 3 3"}, 1, 1, {1, 1, 1, 1}},
        {"after tab the arrows are not the grid's", {"tab", "right"}, 0, 0, {0, 0, 0, 0}},
        {"after tab a click gives the grid the keys back", {"tab", "click 1 1", "right"}, 2, 1, {2, 1, 2, 1}},
    };
    return cases;
}

inline std::string describe(const ui::TGridRect& r)
{
    return "[" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + ","
        + std::to_string(r.Bottom) + "]";
}

inline Outcome play(const SelectionCase& test, Driver& driver)
{
    Outcome out;
    SampleForm& form = driver.start([](SampleForm&) {});
    const ui::TStringGrid& grid = form.grid;
    // The middle of a cell, in the grid's client area.
    const auto x = [&](int col) { return grid.CellRect(col, 0).Left + 9; };
    const auto y = [&](int row) { return grid.CellRect(0, row).Top + 9; };
    const std::map<std::string, int> arrows {
        {"left", ui::vkLeft}, {"right", ui::vkRight}, {"up", ui::vkUp}, {"down", ui::vkDown}};
    for (const std::string& action : test.actions) {
        std::istringstream words(action);
        std::string verb;
        int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
        words >> verb >> c1 >> r1 >> c2 >> r2;
        if (verb == "click") {
            driver.click(x(c1), y(r1));
        } else if (verb == "shift-click") {
            driver.click(x(c1), y(r1), ui::ssShift);
        } else if (verb == "right-click") {
            if (!driver.rightClick(x(c1), y(r1))) {
                out.skipped = "no right button here";
                return out;
            }
        } else if (verb == "drag") {
            driver.mouseDown(x(c1), y(r1));
            driver.mouseMove((x(c1) + x(c2)) / 2, (y(r1) + y(r2)) / 2);
            driver.mouseMove(x(c2), y(r2));
            driver.mouseUp(x(c2), y(r2));
        } else if (verb == "hover") {
            driver.mouseMove(x(c1), y(r1));
        } else if (verb == "click-line") {
            driver.click(2 * 19 + 18, 30);
        } else if (verb == "click-past") {
            driver.click(6 * 19 + 5, 30);
        } else if (verb == "tab") {
            driver.key(ui::vkTab);
        } else if (verb.starts_with("shift+")) {
            driver.key(arrows.at(verb.substr(6)), ui::ssShift);
        } else {
            driver.key(arrows.at(verb));
        }
    }
    if (grid.Col() != test.col || grid.Row() != test.row)
        out.wrong.push_back("the current cell is (" + std::to_string(grid.Col()) + ","
            + std::to_string(grid.Row()) + "), not (" + std::to_string(test.col) + ","
            + std::to_string(test.row) + ")");
    if (!(grid.Selection() == test.selection))
        out.wrong.push_back(
            "the selection is " + describe(grid.Selection()) + ", not " + describe(test.selection));
    if (!form.typed.empty())
        out.wrong.push_back("keys reached OnKeyPress");
    return out;
}

// --- The focus chain -----------------------------------------------------------

// The focus starts on the first control in the tab order (grid, memo, button);
// Tab follows the order round the end, skips hidden controls and those without
// a tab stop; Shift+Tab goes back. `path` is where the focus is after each press.
struct TabCase {
    std::string_view name;
    bool memoVisible = true;
    bool buttonStops = true;
    bool backwards = false;
    std::vector<std::string> path;
};

inline const std::vector<TabCase>& tabCases()
{
    static const std::vector<TabCase> cases = {
        {"hidden memo skipped", false, true, false, {"button", "grid", "button"}},
        {"visible memo reached", true, true, false, {"memo", "button", "grid", "memo"}},
        {"backwards", true, true, true, {"button", "memo", "grid", "button"}},
        {"backwards, hidden memo skipped", false, true, true, {"button", "grid"}},
        {"no tab stop", true, false, false, {"memo", "grid", "memo"}},
    };
    return cases;
}

inline std::string joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : " ") + name;
    return out;
}

inline Outcome play(const TabCase& test, Driver& driver)
{
    Outcome out;
    SampleForm& form = driver.start([&](SampleForm& f) {
        f.memo.setVisible(test.memoVisible);
        f.button.setTabStop(test.buttonStops);
    });
    if (driver.focus() != "grid" || !form.grid.Focused())
        out.wrong.push_back("the focus starts on " + driver.focus() + ", not the grid");
    std::vector<std::string> walked;
    for (std::size_t i = 0; i < test.path.size(); ++i) {
        driver.key(ui::vkTab, test.backwards ? ui::ssShift : 0);
        walked.push_back(driver.focus());
        const bool onGrid = walked.back() == "grid";
        if (onGrid != form.grid.Focused())
            out.wrong.push_back(
                "the platform's focus and the form's disagree after press " + std::to_string(i + 1));
    }
    if (walked != test.path)
        out.wrong.push_back("Tab walked " + joined(walked) + ", not " + joined(test.path));
    if (!form.typed.empty())
        out.wrong.push_back("Tab was typed into the grid");
    if (form.memo.Lines().Count() != 0)
        out.wrong.push_back("Tab was typed into the memo");
    return out;
}

// --- The button's keys --------------------------------------------------------

// The button is neither default nor cancel: only keys on itself press it, and
// of those only Space and Enter.
struct ButtonKeyCase {
    std::string_view name;
    bool onButton = false;
    int key = 0;
    ui::TShiftState shift = 0;
    int clicks = 0;
};

inline const std::vector<ButtonKeyCase>& buttonKeyCases()
{
    static const std::vector<ButtonKeyCase> cases = {
        {"space on the button", true, ui::vkSpace, 0, 1},
        {"enter on the button", true, ui::vkReturn, 0, 1},
        {"a letter on the button", true, 'A', 0, 0},
        {"space in the grid", false, ui::vkSpace, 0, 0},
        {"enter in the grid", false, ui::vkReturn, 0, 0},
        {"escape in the grid", false, ui::vkEscape, 0, 0},
    };
    return cases;
}

inline Outcome play(const ButtonKeyCase& test, Driver& driver)
{
    Outcome out;
    SampleForm& form = driver.start([](SampleForm&) {});
    if (test.onButton)
        form.button.SetFocus();
    const std::string where = test.onButton ? "button" : "grid";
    if (driver.focus() != where)
        out.wrong.push_back("the focus is on " + driver.focus() + ", not the " + where);
    driver.key(test.key, test.shift);
    if (form.clicks != test.clicks)
        out.wrong.push_back(std::to_string(form.clicks) + " clicks, not " + std::to_string(test.clicks));
    return out;
}

// Names a case in a test's output.
inline void PrintTo(const SelectionCase& test, std::ostream* out)
{
    *out << test.name;
}
inline void PrintTo(const TabCase& test, std::ostream* out)
{
    *out << test.name;
}
inline void PrintTo(const ButtonKeyCase& test, std::ostream* out)
{
    *out << test.name;
}

// A case's name as a test's name: letters, digits and underscores.
inline std::string testName(std::string_view name)
{
    std::string out;
    for (char c : name)
        out += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
    return out;
}

} // namespace samplecases
