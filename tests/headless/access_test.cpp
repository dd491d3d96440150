// SPDX-License-Identifier: MIT
// What assistive technology is told: the names of controls and cells, the
// notices of one handler gathered into one, live labels that do not talk
// faster than speech, and the game's own words: the reading keys, the pause,
// the enemy beside the player and the end.
#include "headless_fixture.h"
#include "tests/support/access_cases.h"
#include "tests/support/colours.h"
#include "tests/support/fake_random.h"
#include "window/Unit1.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace headlesstest;
using Kind = hl::Notice::Kind;
using ui::detail::GridCell;

namespace {

std::vector<hl::Notice> noticesOf(Kind kind)
{
    std::vector<hl::Notice> out;
    for (const hl::Notice& n : hl::notices())
        if (n.kind == kind)
            out.push_back(n);
    return out;
}

std::vector<std::string> announced()
{
    std::vector<std::string> out;
    for (const hl::Notice& n : noticesOf(Kind::Announcement))
        out.push_back(n.text + (n.politeness == ui::TLiveSetting::Assertive ? " (assertive)" : " (polite)"));
    return out;
}

std::vector<GridCell> sorted(std::vector<GridCell> cells)
{
    std::sort(cells.begin(), cells.end(),
        [](const GridCell& a, const GridCell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    return cells;
}

} // namespace

using Access = Headless;

// Cells written and current-cell moves within one handler go out as one
// notice each, every cell once; outside a handler at once; a write that
// changes nothing says nothing.
TEST_F(Access, noticesOfOneHandlerGoOutOnce)
{
    ui::TStringGrid& grid = form.grid;
    showActive();
    hl::clearNotices();
    ui::TTimer timer;
    timer.setInterval(100);
    timer.OnTimer = [&](ui::TObject&) {
        timer.setEnabled(false);
        grid.setCells(1, 1, "a");
        grid.setCells(2, 1, "b");
        grid.setCells(1, 1, "c");
        grid.setCol(3);
        grid.setRow(2);
    };
    hl::advance(100);
    ASSERT_EQ(hl::notices().size(), 2u);
    EXPECT_EQ(hl::notices()[0].kind, Kind::CellsChanged);
    EXPECT_EQ(hl::notices()[0].cells, (std::vector<GridCell> {{1, 1}, {2, 1}}));
    EXPECT_EQ(hl::notices()[1].kind, Kind::CurrentCellMoved);
    EXPECT_EQ(hl::accessibleShape(grid).current, (GridCell {3, 2}));
    EXPECT_EQ((hl::accessibleShape(grid).cols), 6);
    EXPECT_EQ((hl::accessibleShape(grid).rows), 5);

    hl::clearNotices();
    grid.setCells(4, 4, "d");
    grid.setCells(4, 4, "d");
    ASSERT_EQ(hl::notices().size(), 1u);
    EXPECT_EQ(hl::notices()[0].cells, (std::vector<GridCell> {{4, 4}}));

    // The arrows move the current cell, which a reader then reads; at the
    // edge there is nowhere to go and nothing to tell.
    hl::clearNotices();
    grid.SetFocus();
    hl::typeKey(form, ui::vkRight);
    EXPECT_EQ(noticesOf(Kind::CurrentCellMoved).size(), 1u);
    hl::typeKey(form, ui::vkRight);
    hl::typeKey(form, ui::vkRight);
    hl::clearNotices();
    hl::typeKey(form, ui::vkRight);
    EXPECT_TRUE(noticesOf(Kind::CurrentCellMoved).empty());
}

// A cell's name is its text unless the form says more; names and
// descriptions reach the platform. A grid whose form gives no words for a
// cell's place tells none.
TEST_F(Access, namesReachThePlatform)
{
    ui::TStringGrid& grid = form.grid;
    grid.setCells(2, 3, "X");
    EXPECT_EQ(hl::accessibleCellName(grid, 2, 3), "X");
    grid.OnAccessibleCellName = [&](int c, int r) { return "cell " + std::string(grid.Cells(c, r)); };
    EXPECT_EQ(hl::accessibleCellName(grid, 2, 3), "cell X");
    EXPECT_EQ(hl::accessibleCellPlace(grid, grid.Col(), grid.Row()), "");

    form.button.setAccessibleDescription("presses");
    grid.setAccessibleName("board");
    form.setAccessibleDescription("a form");
    EXPECT_EQ(hl::accessibleDescription(form.button), "presses");
    EXPECT_EQ(hl::accessibleName(grid), "board");
    EXPECT_EQ(hl::accessibleDescription(form), "a form");
}

// A key handler that takes a key keeps the grid from acting on it.
TEST_F(Access, aKeyTakenByTheHandlerDoesNotMoveTheGrid)
{
    ui::TStringGrid& grid = form.grid;
    showActive();
    grid.OnKeyDown = [](ui::TObject&, int& key, ui::TShiftState) {
        if (key == ui::vkDown)
            key = 0;
    };
    hl::typeKey(form, ui::vkDown);
    EXPECT_EQ(grid.Row(), 0);
    hl::typeKey(form, ui::vkRight);
    EXPECT_EQ(grid.Col(), 1);
}

// A live label's changes are announced as they come, but never sooner than
// LiveInterval after the last; an unchanged text, or a label that is not
// live, says nothing.
TEST_F(Access, aLiveLabelDoesNotTalkFasterThanSpeech)
{
    ui::TLabel& label = form.label;
    label.setCaption("0");
    EXPECT_TRUE(noticesOf(Kind::LiveChange).empty());
    label.setLiveSetting(ui::TLiveSetting::Polite);
    EXPECT_EQ(hl::liveSetting(label), ui::TLiveSetting::Polite);
    const auto live = [] {
        std::vector<std::string> out;
        for (const hl::Notice& n : noticesOf(Kind::LiveChange))
            out.push_back(n.text);
        return out;
    };
    label.setCaption("1");
    hl::advance(1000);
    label.setCaption("2");
    hl::advance(ui::TLabel::LiveInterval - 1000);
    label.setCaption("3");
    label.setCaption("3");
    hl::advance(ui::TLabel::LiveInterval);
    label.setAccessibleName("score 4");
    EXPECT_EQ(live(), (std::vector<std::string> {"1", "3", "score 4"}));
}

// What every mapping translates is decided here: a cell's number and its
// reverse, the cell at a point, its states and its place in words.
TEST_F(Access, theGridDecidesWhatAMappingTranslates)
{
    ui::TStringGrid& grid = form.grid;
    const ui::detail::GridShape shape = hl::accessibleShape(grid);
    ASSERT_EQ(shape.count(), 30);
    for (int index = 0; index < shape.count(); ++index) {
        const auto cell = shape.cellAt(index);
        ASSERT_TRUE(cell);
        EXPECT_EQ(shape.indexOf(*cell), index);
        EXPECT_EQ(*cell, (GridCell {index % 6, index / 6}));
    }
    for (const GridCell outside : {GridCell {-1, 0}, GridCell {6, 0}, GridCell {0, 5}, GridCell {0, -1}})
        EXPECT_EQ(shape.indexOf(outside), -1) << outside.col << "," << outside.row;
    EXPECT_FALSE(shape.cellAt(-1));
    EXPECT_FALSE(shape.cellAt(30));

    // The middle of each cell finds it; a grid line or beyond finds none.
    const struct {
        int x, y;
        std::optional<GridCell> cell;
    } points[] = {
        {centreX(0), centreY(0), GridCell {0, 0}},
        {centreX(5), centreY(4), GridCell {5, 4}},
        {18, centreY(1), std::nullopt},
        {centreX(2), 37, std::nullopt},
        {centreX(6), centreY(0), std::nullopt},
        {-1, centreY(0), std::nullopt},
    };
    for (const auto& p : points)
        EXPECT_EQ(hl::accessibleCellAt(grid, p.x, p.y), p.cell) << p.x << "," << p.y;

    // The place is the form's to say, whole for any cell; outside the table
    // there is none.
    EXPECT_EQ(hl::accessibleCellPosition(grid, 2, 1), "");
    grid.OnAccessibleCellPlace = [](int c, int r, bool newCol, bool newRow) {
        return std::to_string(c) + "/" + std::to_string(r) + (newCol && newRow ? " whole" : " part");
    };
    EXPECT_EQ(hl::accessibleCellPosition(grid, 2, 1), "2/1 whole");
    EXPECT_EQ(hl::accessibleCellPosition(grid, 6, 1), "");
    EXPECT_EQ(hl::accessibleCellName(grid, 6, 1), "");

    // Current, focused while the grid has the platform's focus, and out of
    // view while the form is hidden or the cell lies past the client area.
    using States = ui::detail::CellStates;
    grid.setCol(1);
    grid.setRow(1);
    EXPECT_EQ(hl::accessibleCellStates(grid, 1, 1), (States {true, false, true}));
    showActive();
    grid.SetFocus();
    EXPECT_EQ(hl::accessibleCellStates(grid, 1, 1), (States {true, true, false}));
    EXPECT_EQ(hl::accessibleCellStates(grid, 2, 1), (States {false, false, false}));
    form.button.SetFocus();
    EXPECT_EQ(hl::accessibleCellStates(grid, 1, 1), (States {true, false, false}));
    grid.setRowCount(7);
    EXPECT_EQ(hl::accessibleCellStates(grid, 0, 4), (States {false, false, false}));
    EXPECT_EQ(hl::accessibleCellStates(grid, 0, 5), (States {false, false, true}));
    grid.setVisible(false);
    EXPECT_EQ(hl::accessibleCellStates(grid, 0, 0), (States {false, false, true}));
}

// A live label says its name, else its caption; one that falls silent says
// nothing.
TEST_F(Access, aLiveLabelSaysItsNameElseItsCaption)
{
    ui::TLabel& label = form.label;
    label.setLiveSetting(ui::TLiveSetting::Assertive);
    EXPECT_EQ(label.SpokenText(), "label");
    label.setAccessibleName("named");
    EXPECT_EQ(label.SpokenText(), "named");
    hl::advance(ui::TLabel::LiveInterval);
    label.setAccessibleName("");
    hl::advance(ui::TLabel::LiveInterval);
    label.setCaption("");
    const std::vector<hl::Notice> live = noticesOf(Kind::LiveChange);
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].text, "named");
    EXPECT_EQ(live[0].politeness, ui::TLiveSetting::Assertive);
    EXPECT_EQ(live[1].text, "label");
}

TEST_F(Access, theFormAnnounces)
{
    showActive();
    form.Announce("polite words");
    form.Announce("urgent words", ui::TLiveSetting::Assertive);
    form.Announce("", ui::TLiveSetting::Assertive);
    form.Announce("nothing", ui::TLiveSetting::Off);
    EXPECT_EQ(announced(), (std::vector<std::string> {"polite words (polite)", "urgent words (assertive)"}));
}

// The game's form, the enemy standing still unless a test moves it.
class GameAccess : public ::testing::Test {
protected:
    GameAccess() { app.Initialize(); }

    Ttela& started(std::initializer_list<tela::testing::Step> steps = {{0, 0}})
    {
        Ttela& form = app.CreateForm<Ttela>(tela::testing::ScriptedRandom::repeating(steps));
        form.Show();
        hl::processPending();
        hl::clearNotices();
        return form;
    }

    ui::TApplication app;
};

// Each reading key's answer on the start board, and none of them stops or
// steers the player.
TEST_F(GameAccess, readingKeysSayTheBoard)
{
    Ttela& form = started();
    hl::typeKey(form, 'D');
    const struct {
        int key;
        ui::TShiftState shift;
        const char* said;
    } cases[] = {
        {ui::vkF1 + 1, 0, "column 11, row 1; left dot, right dot, up edge, down wall"},
        {ui::vkF1 + 1, ui::ssShift, "score 0; enemy 7 right, 7 down"},
        {ui::vkF1 + 3, 0, "row 1: 5 dots, wall, 4 dots, you, 4 dots, wall, 4 dots"},
        {ui::vkF1 + 3, ui::ssShift,
            "column 11: you, wall, dot, wall, dot, wall, dot, wall, dot, wall, dot, wall, dot, wall, dot, "
            "wall, dot, wall"},
    };
    for (const auto& c : cases) {
        hl::clearNotices();
        hl::typeKey(form, c.key, c.shift);
        EXPECT_EQ(announced(), (std::vector<std::string> {std::string(c.said) + " (assertive)"})) << c.said;
        EXPECT_EQ(form.game().state.direction, tela::dir::right) << c.said;
    }
}

// The shared table of what a reader must find, read off what the layer tells
// the headless back end.
class HeadlessReader final : public accesscases::Reader {
public:
    explicit HeadlessReader(ui::TApplication& app)
        : app_(app)
    {
    }
    Ttela& start(std::unique_ptr<tela::testing::ScriptedRandom> dice) override
    {
        form_ = &app_.CreateForm<Ttela>(std::move(dice));
        form_->Show();
        hl::processPending();
        hl::clearNotices();
        return *form_;
    }
    accesscases::Shown control(const ui::TControl& control) override
    {
        using accesscases::Role;
        Role role = Role::other;
        if (dynamic_cast<const ui::TForm*>(&control))
            role = Role::window;
        else if (dynamic_cast<const ui::TStringGrid*>(&control))
            role = Role::table;
        else if (dynamic_cast<const ui::TLabel*>(&control))
            role = Role::text;
        else if (dynamic_cast<const ui::TButton*>(&control))
            role = Role::button;
        // As a platform does, the caption names what has no name of its own.
        const std::string& name = hl::accessibleName(control);
        return {role, name.empty() ? hl::caption(control) : name, hl::accessibleDescription(control)};
    }
    accesscases::TableShown table(const ui::TStringGrid& grid) override
    {
        const ui::detail::GridShape shape = hl::accessibleShape(grid);
        return {shape.cols, shape.rows, shape.count()};
    }
    accesscases::CellShown cell(const ui::TStringGrid& grid, int col, int row) override
    {
        if (!hl::accessibleShape(grid).contains({col, row}))
            return {};
        const ui::detail::CellStates states = hl::accessibleCellStates(grid, col, row);
        return {true, accesscases::Role::cell, hl::accessibleCellName(grid, col, row), std::nullopt,
            hl::accessibleCellPosition(grid, col, row), states.current, states.focused, true,
            states.invisible};
    }
    std::optional<GridCell> cellAtMiddleOf(const ui::TStringGrid& grid, int col, int row) override
    {
        const ui::TRect r = grid.CellRect(col, row);
        return hl::accessibleCellAt(grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    std::optional<GridCell> focusedCell(const ui::TStringGrid& grid) override
    {
        if (!hl::hasFocus(grid))
            return std::nullopt;
        return hl::accessibleShape(grid).current;
    }
    void type(int virtualKey, ui::TShiftState shift) override { hl::typeKey(*form_, virtualKey, shift); }
    void tick() override { hl::advance(form_->Kronos.Interval()); }
    std::vector<accesscases::Heard> heard() override
    {
        using accesscases::Heard;
        std::vector<Heard> out;
        for (const hl::Notice& n : hl::notices())
            switch (n.kind) {
            case Kind::CurrentCellMoved:
                out.push_back({Heard::Kind::focus, focusedCell(form_->mat), {}});
                break;
            case Kind::CellsChanged:
                for (const GridCell& c : n.cells)
                    out.push_back(
                        {Heard::Kind::renamed, c, hl::accessibleCellName(form_->mat, c.col, c.row)});
                break;
            case Kind::Announcement:
            case Kind::LiveChange: out.push_back({Heard::Kind::said, std::nullopt, n.text}); break;
            }
        hl::clearNotices();
        return out;
    }

private:
    ui::TApplication& app_;
    Ttela* form_ = nullptr;
};

TEST_F(GameAccess, theStartIsWhatAReaderMustFind)
{
    HeadlessReader reader(app);
    for (const std::string& fault : accesscases::readStart(reader))
        ADD_FAILURE() << fault;
}

TEST_F(GameAccess, thePlayIsWhatAReaderMustHear)
{
    HeadlessReader reader(app);
    for (const std::string& fault : accesscases::readEvents(reader))
        ADD_FAILURE() << fault;
}

// Every text the rules write has its word, through the form's own naming.
TEST_F(GameAccess, eachCellIsNamedByWhatItHolds)
{
    Ttela& form = started();
    for (const accesscases::CellWord& word : accesscases::cellWords) {
        form.mat.setCells(3, 3, word.text);
        EXPECT_EQ(hl::accessibleCellName(form.mat, 3, 3), word.name) << word.text;
    }
}

// One tick: the cells the player and the enemy left and entered, in one
// notice; the score named as a score, and never announced by itself.
TEST_F(GameAccess, aTickTellsItsCellsAndTheScoreIsQuiet)
{
    // The enemy steps left once, then stands.
    Ttela& form = started({{-1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
    hl::typeKey(form, 'A');
    hl::advance(300);
    const std::vector<hl::Notice> changed = noticesOf(Kind::CellsChanged);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(sorted(changed[0].cells), (std::vector<GridCell> {{9, 0}, {10, 0}, {16, 7}, {17, 7}}));
    EXPECT_EQ(form.score.AccessibleName(), "score 1");

    // The player walks to the wall and back for a while: the score changes
    // and is renamed, but nothing is said of it.
    hl::advance(3 * ui::TLabel::LiveInterval);
    hl::typeKey(form, 'D');
    hl::advance(3 * ui::TLabel::LiveInterval);
    EXPECT_NE(form.score.Caption(), "1");
    EXPECT_EQ(form.score.AccessibleName(), "score " + form.score.Caption());
    EXPECT_EQ(hl::liveSetting(form.score), ui::TLiveSetting::Off);
    EXPECT_TRUE(noticesOf(Kind::LiveChange).empty());
    // How to play, with the first tick, and nothing after it.
    ASSERT_EQ(announced().size(), 1u);
    EXPECT_EQ(announced()[0].rfind("Steer with a, s, d and w.", 0), 0u) << announced()[0];
}

// The reading cursor's place, in the form's words, as far as each move
// changed it; Ctrl+F2 brings the cursor to the player, steering nothing.
// Arriving at the grid again tells the whole place.
TEST_F(GameAccess, theCursorsPlaceIsToldAsItChanges)
{
    Ttela& form = started();
    hl::typeKey(form, 'D');
    EXPECT_EQ(hl::accessibleCellPlace(form.mat, 0, 0), "column 1, row 1");
    const struct {
        int key;
        ui::TShiftState shift;
        GridCell to;
        const char* place;
    } moves[] = {
        {ui::vkRight, 0, {1, 0}, "column 2"},
        {ui::vkDown, 0, {1, 1}, "row 2"},
        {ui::vkF1 + 1, ui::ssCtrl, {10, 0}, "column 11, row 1"},
        {ui::vkF1 + 1, ui::ssCtrl, {10, 0}, "column 11, row 1"},
        {ui::vkLeft, 0, {9, 0}, "column 10"},
        {ui::vkDown, 0, {9, 1}, "row 2"},
    };
    for (const auto& m : moves) {
        hl::clearNotices();
        hl::typeKey(form, m.key, m.shift);
        EXPECT_EQ(hl::accessibleShape(form.mat).current, m.to) << m.place;
        EXPECT_EQ(hl::accessibleCellPlace(form.mat, m.to.col, m.to.row), m.place);
        // Only the current cell has a place to tell.
        EXPECT_EQ(hl::accessibleCellPlace(form.mat, 0, 0), "") << m.place;
        EXPECT_TRUE(announced().empty()) << m.place;
        EXPECT_EQ(form.game().state.direction, tela::dir::right) << m.place;
    }
    form.Button1.SetFocus();
    form.mat.SetFocus();
    EXPECT_EQ(hl::accessibleCellPlace(form.mat, 9, 1), "column 10, row 2");
}

// The enemy coming beside the player is announced once, assertively, and not
// again while it stays; the end of the game says the score before the box.
TEST_F(GameAccess, theEnemyBesideAndTheEndAreAnnounced)
{
    // One step left, beside the player, then standing still.
    Ttela& form = started({{-1, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
    form.mat.setCells(17, 7, "*");
    form.mat.setCells(12, 0, "F");
    hl::advance(300);
    // After how to play, which the first tick says.
    ASSERT_EQ(announced().size(), 2u);
    EXPECT_EQ(announced()[1], "enemy right (assertive)");
    hl::advance(600);
    EXPECT_EQ(announced().size(), 2u);

    std::vector<std::string> atTheBox;
    std::string endText;
    hl::answerBoxes([&](const hl::Box&) {
        atTheBox = announced();
        endText = hl::endText(form);
    });
    hl::typeKey(form, 'D');
    hl::schedule(1000, [&] { app.Terminate(); });
    app.Run();
    ASSERT_EQ(hl::boxes().size(), 1u);
    ASSERT_EQ(atTheBox.size(), 3u);
    EXPECT_EQ(atTheBox[2], "game over, score " + form.score.Caption() + " (assertive)");
    // The box is told it, to say again once it shows.
    EXPECT_EQ(hl::boxes()[0].said, "game over, score " + form.score.Caption());
    // What a page says once the game is gone, given before the box opens.
    EXPECT_EQ(endText, "The game is over. Final score: " + form.score.Caption() + ".");
}

// The game's own words and facts, which a back end only maps: the close
// button's language, how to play said once as the game starts, and the end
// line, before any tick and after one.
TEST_F(GameAccess, theGameGivesItsWordsToTheLayer)
{
    Ttela& form = started();
    EXPECT_EQ(hl::language(form.Button1), "pt");
    EXPECT_EQ(hl::language(form.mat), "");
    EXPECT_EQ(hl::restartCaption(form), "Play again");
    EXPECT_EQ(hl::endText(form), "The game is over.");
    // Nothing as the form shows: a reader is still taking the window in.
    EXPECT_TRUE(announced().empty());
    hl::advance(3 * 300);
    const std::vector<std::string> said = announced();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0],
        "Steer with a, s, d and w. F2 and F4 read the board, Shift with them more; F8 pauses. (polite)");
    hl::click(form.Button1, 5, 5);
    EXPECT_EQ(hl::endText(form), "The game is over. Final score: " + form.score.Caption() + ".");
}

// A box carries what the handler that opens it has just said; words said by
// an earlier handler, or none, go with no box.
TEST_F(Access, aBoxCarriesWhatItsHandlerHasJustSaid)
{
    showActive();
    hl::answerBoxes([](const hl::Box&) {});
    ui::TTimer timer;
    timer.setInterval(100);
    int tick = 0;
    timer.OnTimer = [&](ui::TObject&) {
        switch (tick++) {
        case 0:
            form.Announce("first");
            form.Announce("last", ui::TLiveSetting::Assertive);
            app.MessageBox("a", "with words", ui::MB_OK);
            break;
        case 1: form.Announce("before"); break;
        case 2: app.MessageBox("b", "after another handler", ui::MB_OK); break;
        default: timer.setEnabled(false);
        }
    };
    hl::advance(400);
    ASSERT_EQ(hl::boxes().size(), 2u);
    EXPECT_EQ(hl::boxes()[0].said, "last");
    EXPECT_EQ(hl::boxes()[1].said, "");
}

// F8, or the Pause key, stands the game still and starts it again; the log
// says so, and so does the form. A key typed meanwhile still steers.
TEST_F(GameAccess, thePauseStandsTheGameStill)
{
    Ttela& form = started({{-1, 0}});
    hl::typeKey(form, 'A');
    hl::advance(300);
    const std::vector<std::string> before = testforms::rowsOf(form.mat);
    const int lines = form.log.Lines().Count();
    hl::typeKey(form, ui::vkF1 + 7);
    EXPECT_FALSE(form.Kronos.Enabled());
    EXPECT_EQ(form.log.Lines()[lines], "paused");
    hl::advance(3000);
    EXPECT_EQ(testforms::rowsOf(form.mat), before);
    EXPECT_EQ(form.log.Lines().Count(), lines + 1);
    hl::typeKey(form, 'D');
    hl::typeKey(form, ui::vkPause);
    EXPECT_EQ(form.log.Lines()[lines + 1], "resumed");
    hl::advance(300);
    EXPECT_EQ(form.game().state.playerCol, 10);
    // How to play is said once with the first tick (checked with the quiet
    // score); here only what the pause said counts.
    std::vector<std::string> said = announced();
    std::erase_if(
        said, [](const std::string& line) { return line.starts_with("Steer with a, s, d and w."); });
    EXPECT_EQ(said, (std::vector<std::string> {"paused (assertive)", "playing (assertive)"}));
}

// Under high contrast the grid's lines and the enemy's square take system
// colours, so that the platform's scheme shows them; turning it on or off
// repaints the board. The classic look is untouched otherwise.
TEST_F(GameAccess, highContrastDrawsInSystemColours)
{
    Ttela& form = started();
    const ui::TRect enemy = form.mat.CellRect(17, 7);
    const auto lineAndEnemy = [&] {
        const hl::Picture& screen = hl::screen(form.mat);
        return std::pair {screen.at(enemy.Right, enemy.Top + 5), screen.at(enemy.Left + 9, enemy.Top + 9)};
    };
    EXPECT_EQ(lineAndEnemy(), (std::pair {ui::clSilver, testforms::enemyColour}));
    hl::setHighContrast(true);
    hl::processPending();
    EXPECT_EQ(
        lineAndEnemy(), (std::pair {ui::ClassicColor(ui::clWindowText), ui::ClassicColor(ui::clHighlight)}));
    hl::setHighContrast(false);
    hl::processPending();
    EXPECT_EQ(lineAndEnemy(), (std::pair {ui::clSilver, testforms::enemyColour}));
}
