// SPDX-License-Identifier: MIT
// The game's form as assistive technology must find it, one table for every
// back end with an accessibility API: the controls' roles, names and
// descriptions, the board as a table of named cells with their places and
// states, the focus, and what a reader hears as the player types and the game
// ticks. A back end's suite supplies a Reader that answers through its own
// API (AT-SPI's interfaces through Qt, MSAA, the headless back end's record);
// the checks here say what differed, in words, for the suite's own framework
// to report. The page's test reads the words of this file too.
#pragma once

#include "tests/support/fake_random.h"
#include "ui/keys.h"
#include "ui/native.h"
#include "window/Unit1.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace accesscases {

using ui::detail::GridCell;

// The word a reader hears for each text the rules write in a cell.
struct CellWord {
    std::string_view text;
    std::string_view name;
};
inline constexpr CellWord cellWords[] = {
    {"*", "dot"},
    {"X", "wall"},
    {"P", "you"},
    {"F", "enemy"},
    {"~", "trail"},
    {"", "empty"},
};

// The word for a text the rules write; one they never write is read as it is.
inline std::string nameOfText(std::string_view text)
{
    for (const CellWord& word : cellWords)
        if (word.text == text)
            return std::string(word.name);
    return std::string(text);
}

inline constexpr int boardCols = 20;
inline constexpr int boardRows = 18;

enum class Role { window, table, cell, text, button, other };

inline const char* roleWord(Role role)
{
    switch (role) {
    case Role::window: return "window";
    case Role::table: return "table";
    case Role::cell: return "cell";
    case Role::text: return "text";
    case Role::button: return "button";
    case Role::other: break;
    }
    return "something else";
}

// A control of the form as a reader finds it at the start. A description
// may say a lot: `described` is a part it must hold, empty where any will do.
struct ControlCase {
    const char* what;
    const ui::TControl& (*of)(const Ttela& form);
    Role role;
    std::string_view name;
    std::string_view described;
};
inline constexpr ControlCase controlCases[] = {
    {"the window", [](const Ttela& f) -> const ui::TControl& { return f; }, Role::window, "tela", ""},
    {"the board", [](const Ttela& f) -> const ui::TControl& { return f.mat; }, Role::table, "board",
        "20 columns by 18 rows"},
    {"the button", [](const Ttela& f) -> const ui::TControl& { return f.Button1; }, Role::button, "fechar",
        "ends the game"},
    // Before the first tick the label shows only its caption.
    {"the score", [](const Ttela& f) -> const ui::TControl& { return f.score; }, Role::text, "score", ""},
};

// Cells of the start board, by what a reader calls them and where it says
// they lie.
struct CellCase {
    int col;
    int row;
    std::string_view name;
    std::string_view place;
};
inline constexpr CellCase startCells[] = {
    {10, 0, "you", "column 11, row 1"},
    {5, 0, "wall", "column 6, row 1"},
    {0, 0, "dot", "column 1, row 1"},
    {17, 7, "enemy", "column 18, row 8"},
    {19, 17, "dot", "column 20, row 18"},
};

// What the platform shows of a control.
struct Shown {
    Role role = Role::other;
    std::string name;
    std::string description;
};

// What the platform shows of a cell; found is false where it has none.
struct CellShown {
    bool found = false;
    Role role = Role::other;
    std::string name;
    // Where the platform says the cell lies: by its table's column and row,
    // or in words where its table has no numbers of its own.
    std::optional<GridCell> index;
    std::string place;
    bool selected = false;
    bool focused = false;
    bool focusable = false;
    bool invisible = false;
};

// The table's size as the platform counts it.
struct TableShown {
    int cols = 0;
    int rows = 0;
    int children = 0;
};

// One thing a reader heard: the focus on a cell, a cell renamed, words said.
struct Heard {
    enum class Kind { focus, renamed, said } kind = Kind::said;
    std::optional<GridCell> cell;
    std::string text;
};

class Reader {
public:
    virtual ~Reader() = default;
    // The game's form, shown as the active window with the board focused, its
    // enemy rolling `dice`; nothing heard yet.
    virtual Ttela& start(std::unique_ptr<tela::testing::ScriptedRandom> dice) = 0;
    virtual Shown control(const ui::TControl& control) = 0;
    virtual TableShown table(const ui::TStringGrid& grid) = 0;
    virtual CellShown cell(const ui::TStringGrid& grid, int col, int row) = 0;
    // The cell the platform finds at the middle of where a cell is painted.
    virtual std::optional<GridCell> cellAtMiddleOf(const ui::TStringGrid& grid, int col, int row) = 0;
    // The cell the platform says has the focus.
    virtual std::optional<GridCell> focusedCell(const ui::TStringGrid& grid) = 0;
    // A key typed as the platform delivers it, by its virtual-key code ('A'
    // types an "a"), and its effects heard.
    virtual void type(int virtualKey, ui::TShiftState shift = 0) = 0;
    // One tick of the form's timer, and its effects heard.
    virtual void tick() = 0;
    // What was heard since the last call, in order.
    virtual std::vector<Heard> heard() = 0;
};

namespace detail {

inline std::string at(int col, int row)
{
    std::string out(1, '(');
    out += std::to_string(col);
    out += ", ";
    out += std::to_string(row);
    out += ')';
    return out;
}

inline std::vector<Heard> only(const std::vector<Heard>& heard, Heard::Kind kind)
{
    std::vector<Heard> out;
    for (const Heard& h : heard)
        if (h.kind == kind)
            out.push_back(h);
    return out;
}

} // namespace detail

// The start: every control by role, name and description; the table's size;
// each cell's role, name and states, and a few by place and by hit-testing;
// the focus on the current cell.
inline std::vector<std::string> readStart(Reader& reader)
{
    std::vector<std::string> faults;
    const auto fault = [&](std::string what) { faults.push_back(std::move(what)); };
    const Ttela& form = reader.start(tela::testing::ScriptedRandom::repeating({{0, 0}}));

    for (const ControlCase& c : controlCases) {
        const Shown shown = reader.control(c.of(form));
        if (shown.role != c.role)
            fault(std::string(c.what) + " is a " + roleWord(shown.role) + ", not a " + roleWord(c.role));
        if (shown.name != c.name)
            fault(std::string(c.what) + " is called \"" + shown.name + "\", not \"" + std::string(c.name)
                + "\"");
        if (shown.description.find(c.described) == std::string::npos)
            fault(std::string(c.what) + " is described \"" + shown.description + "\", without \""
                + std::string(c.described) + "\"");
    }

    const ui::TStringGrid& grid = form.mat;
    const TableShown size = reader.table(grid);
    if (size.cols != boardCols || size.rows != boardRows || size.children != boardCols * boardRows)
        fault("the table has " + std::to_string(size.cols) + " columns, " + std::to_string(size.rows)
            + " rows and " + std::to_string(size.children) + " children");

    const GridCell current {grid.Col(), grid.Row()};
    // The current cell's name may say where it lies too.
    const auto namedAs = [&](const CellShown& cell, const std::string& name, GridCell at) {
        return cell.name == name || (at == current && cell.name.rfind(name + ", ", 0) == 0);
    };
    for (int row = 0; row < boardRows; ++row)
        for (int col = 0; col < boardCols; ++col) {
            const CellShown cell = reader.cell(grid, col, row);
            const std::string where = "the cell at " + detail::at(col, row);
            if (!cell.found) {
                fault(where + " is missing");
                continue;
            }
            const std::string name = nameOfText(grid.Cells(col, row));
            if (cell.role != Role::cell)
                fault(where + " is a " + roleWord(cell.role));
            if (!namedAs(cell, name, {col, row}))
                fault(where + " is called \"" + cell.name + "\", not \"" + name + "\"");
            if (cell.index && *cell.index != GridCell {col, row})
                fault(where + " says it is at " + detail::at(cell.index->col, cell.index->row));
            const bool isCurrent = GridCell {col, row} == current;
            if (cell.selected != isCurrent || cell.focused != isCurrent)
                fault(where
                    + (isCurrent ? " is current but not both selected and focused"
                                 : " is selected or focused but not current"));
            if (!cell.focusable || cell.invisible)
                fault(where + " is not focusable, or is out of view");
        }
    for (const CellCase& c : startCells) {
        const CellShown cell = reader.cell(grid, c.col, c.row);
        const std::string where = "the cell at " + detail::at(c.col, c.row);
        if (!namedAs(cell, std::string(c.name), {c.col, c.row}))
            fault(where + " is called \"" + cell.name + "\", not \"" + std::string(c.name) + "\"");
        if (!cell.index && cell.place != c.place)
            fault(where + " says it lies at \"" + cell.place + "\", not \"" + std::string(c.place) + "\"");
        if (reader.cellAtMiddleOf(grid, c.col, c.row) != GridCell {c.col, c.row})
            fault("the platform finds another cell at the middle of " + where);
    }
    if (reader.focusedCell(grid) != current)
        fault("the focus is not on the current cell " + detail::at(current.col, current.row));
    return faults;
}

// As the game runs: an arrow moves the focus to the cell it moved to; a tick
// renames the cells it changed, and only those; a reading key's answer and
// the pause are said; the score is not said by itself while the game runs.
inline std::vector<std::string> readEvents(Reader& reader)
{
    std::vector<std::string> faults;
    const auto fault = [&](std::string what) { faults.push_back(std::move(what)); };
    // The enemy walks right and back, for ever, never reaching the player.
    Ttela& form = reader.start(tela::testing::ScriptedRandom::repeating({{1, 0}, {-1, 0}}));
    const ui::TStringGrid& grid = form.mat;
    using Kind = Heard::Kind;

    const struct {
        int key;
        int dc;
        int dr;
    } arrows[] = {{ui::vkRight, 1, 0}, {ui::vkDown, 0, 1}, {ui::vkLeft, -1, 0}, {ui::vkUp, 0, -1}};
    for (const auto& arrow : arrows) {
        const GridCell to {grid.Col() + arrow.dc, grid.Row() + arrow.dr};
        reader.type(arrow.key);
        const std::vector<Heard> focus = detail::only(reader.heard(), Kind::focus);
        if (focus.empty() || focus.back().cell != to)
            fault("an arrow to " + detail::at(to.col, to.row) + " is not heard as the focus there");
        if (reader.focusedCell(grid) != to)
            fault("after an arrow the focus is not on " + detail::at(to.col, to.row));
        const CellShown now = reader.cell(grid, to.col, to.row);
        if (!now.focused || !now.selected)
            fault("the cell an arrow moved to is not focused and selected");
    }

    // What is said from the first step on, besides the answers asked for.
    std::vector<Heard> saidByItself;
    const auto keepSaid = [&](const std::vector<Heard>& heard) {
        for (const Heard& h : detail::only(heard, Kind::said))
            saidByItself.push_back(h);
        return heard;
    };
    reader.type('A');
    keepSaid(reader.heard());
    for (int tick = 0; tick < 3; ++tick) {
        const std::vector<std::string> before(grid.CellTexts());
        reader.tick();
        const std::vector<Heard> renamed = detail::only(keepSaid(reader.heard()), Kind::renamed);
        std::vector<GridCell> heardCells;
        for (const Heard& h : renamed) {
            if (!h.cell)
                continue;
            for (const GridCell& earlier : heardCells)
                if (earlier == *h.cell)
                    fault("a tick renames " + detail::at(h.cell->col, h.cell->row) + " twice");
            heardCells.push_back(*h.cell);
            const std::string name = nameOfText(grid.Cells(h.cell->col, h.cell->row));
            if (h.text != name)
                fault("a renamed cell is heard as \"" + h.text + "\", not \"" + name + "\"");
        }
        for (int row = 0; row < boardRows; ++row)
            for (int col = 0; col < boardCols; ++col) {
                const bool changed = before[std::size_t(row * boardCols + col)] != grid.Cells(col, row);
                bool told = false;
                for (const GridCell& cell : heardCells)
                    told = told || cell == GridCell {col, row};
                if (changed != told)
                    fault("the cell at " + detail::at(col, row)
                        + (changed ? " changed unheard" : " is renamed unchanged"));
            }
    }

    // The player walks the dots of its row one way and back, for longer
    // than a live label waits between two changes: the score changes all the
    // while, and nobody says so.
    const std::string scoreBefore = form.score.Caption();
    for (int tick = 0; tick < 40; ++tick) {
        if (tick == 10)
            reader.type('D');
        reader.tick();
        keepSaid(reader.heard());
    }
    if (form.score.Caption() == scoreBefore)
        fault("the score stood still: the play shows nothing of what is said of it");
    for (const Heard& h : saidByItself)
        if (h.text.rfind("score", 0) == 0)
            fault("the score is said by itself: \"" + h.text + "\"");

    const struct {
        int key;
        ui::TShiftState shift;
        std::string_view begins;
    } spoken[] = {
        {ui::vkF1 + 1, ui::ssShift, "score "},
        {ui::vkF1 + 7, 0, "paused"},
        {ui::vkF1 + 1, 0, "column "},
        {ui::vkF1 + 7, 0, "playing"},
    };
    for (const auto& s : spoken) {
        reader.type(s.key, s.shift);
        const std::vector<Heard> said = detail::only(reader.heard(), Kind::said);
        if (said.size() != 1 || said[0].text.rfind(s.begins, 0) != 0)
            fault("a reading key is not answered once with \"" + std::string(s.begins) + "...\"");
    }
    return faults;
}

} // namespace accesscases
