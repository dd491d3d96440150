// SPDX-License-Identifier: MIT
// The game's form on the headless back end, played as a user would: keys into
// the window, the tick timer on the virtual clock, the game-over box answered.
#include "headless_fixture.h"
#include "tests/support/colours.h"
#include "tests/support/fake_random.h"
#include "tests/support/form_cases.h"
#include "tests/support/start_board.h"
#include "window/Unit1.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace headlesstest;
using tela::testing::ScriptedRandom;
using tela::testing::startPicture;
using tela::testing::with;
using testforms::enemyColour;

namespace {

constexpr int tick = 300;

std::vector<std::string> board(const Ttela& form)
{
    return testforms::rowsOf(form.mat);
}

// The shared form cases on this back end: keys typed into the window, each
// tick one interval of the virtual clock.
class HeadlessPlayer final : public formcases::Player {
public:
    explicit HeadlessPlayer(ui::TApplication& app)
        : app_(app)
    {
    }
    Ttela& start(std::unique_ptr<ScriptedRandom> dice) override
    {
        form_ = &app_.CreateForm<Ttela>(std::unique_ptr<tela::Random>(std::move(dice)));
        form_->Show();
        hl::processPending();
        return *form_;
    }
    void type(int virtualKey) override { hl::typeKey(*form_, virtualKey); }
    void tick() override { hl::advance(form_->Kronos.Interval()); }
    void hideAndShow() override
    {
        form_->Hide();
        form_->Show();
        hl::processPending();
    }

private:
    ui::TApplication& app_;
    Ttela* form_ = nullptr;
};

} // namespace

class Game : public ::testing::Test {
protected:
    Game() { app.Initialize(); }

    Ttela& create(int dx, int dy)
    {
        return app.CreateForm<Ttela>(std::unique_ptr<tela::Random>(ScriptedRandom::repeating({{dx, dy}})));
    }

    // Shows the form and lets the loop activate it, as the program's start does.
    Ttela& started(int dx = 0, int dy = 0)
    {
        Ttela& form = create(dx, dy);
        form.Show();
        hl::processPending();
        return form;
    }

    // Runs the program's loop; `script` is scheduled first, each step after
    // its delay from the start.
    void run(const std::vector<std::pair<int, std::function<void()>>>& script)
    {
        for (const auto& [at, step] : script)
            hl::schedule(at, step);
        app.Run();
    }

    ui::TApplication app;
};

class FormCases : public Game, public ::testing::WithParamInterface<formcases::FormCase> { };

TEST_P(FormCases, playAsTheTableSays)
{
    HeadlessPlayer player(app);
    const std::vector<std::string> wrong = formcases::play(GetParam(), player);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

INSTANTIATE_TEST_SUITE_P(Table, FormCases, ::testing::ValuesIn(formcases::all()),
    [](const ::testing::TestParamInfo<formcases::FormCase>& info) {
        std::string name;
        for (char c : info.param.name)
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// The player walks right along the top, down the gap beside the post, and
// onto the enemy's square; the tick that takes it ends the game with the box,
// and once the box is dismissed the program ends.
TEST_F(Game, aScriptedGameEndsWithTheBox)
{
    Ttela& form = create(0, 0);
    std::vector<std::vector<std::string>> seen;
    struct AtTheBox {
        bool timerEnabled = true;
        long long at = 0;
        std::vector<std::string> board;
        std::size_t logLines = 0;
    } atTheBox;
    int ticksAfterTheBox = -1;
    hl::answerBoxes([&](const hl::Box&) {
        atTheBox = {form.Kronos.Enabled(), hl::now(), board(form), std::size_t(form.log.Lines().Count())};
        const int lines = form.log.Lines().Count();
        hl::advance(3 * tick);
        ticksAfterTheBox = form.log.Lines().Count() - lines;
    });
    const long long start = hl::now();
    run({
        {tick / 2, [&] { hl::typeKey(form, 'D'); }},
        {4 * tick + tick / 2,
            [&] {
                seen.push_back(board(form));
                hl::typeKey(form, 'S');
            }},
        {11 * tick + tick / 2,
            [&] {
                seen.push_back(board(form));
                hl::typeKey(form, 'D');
            }},
    });

    ASSERT_EQ(seen.size(), 2u);
    const std::vector<std::string> afterFourTicks
        = with(startPicture, {{10, 0, '.'}, {11, 0, '.'}, {12, 0, '.'}, {13, 0, '.'}, {14, 0, 'P'}});
    EXPECT_EQ(seen[0], afterFourTicks);
    std::vector<std::string> afterElevenTicks = afterFourTicks;
    afterElevenTicks[0][14] = '.';
    for (int r = 1; r < 7; ++r)
        afterElevenTicks[std::size_t(r)][14] = '.';
    afterElevenTicks[7][14] = 'P';
    EXPECT_EQ(seen[1], afterElevenTicks);

    ASSERT_EQ(hl::boxes().size(), 1u);
    EXPECT_EQ(hl::boxes()[0].caption, ":/");
    EXPECT_EQ(hl::boxes()[0].text, "Game Over");
    EXPECT_FALSE(atTheBox.timerEnabled);
    EXPECT_EQ(atTheBox.at - start, 14 * tick);
    EXPECT_EQ(atTheBox.board[7].substr(13), "X...P**");
    EXPECT_EQ(ticksAfterTheBox, 0);
    // "log" and one line for each enemy step.
    EXPECT_EQ(atTheBox.logLines, 1u + 14);
    EXPECT_EQ(form.score.Caption(), "14");
    EXPECT_TRUE(app.Terminated());
}

// The form's controls hand their natives what the form set up.
TEST_F(Game, nativeControlsShowTheLayout)
{
    Ttela& form = started();
    EXPECT_EQ(hl::caption(form), "tela");
    EXPECT_EQ(hl::caption(form.Button1), "fechar");
    EXPECT_TRUE(hl::showing(form.Button1));
    EXPECT_EQ(hl::caption(form.score), "score");
    // Each native stands where the layer placed its control (the form's own
    // test holds the numbers); the label is as wide as its caption.
    for (const ui::TControl* control :
        std::initializer_list<const ui::TControl*> {&form, &form.mat, &form.score, &form.log, &form.Button1})
        EXPECT_EQ(ui::detail::nativeOf(*control).bounds(), control->BoundsRect());
    EXPECT_EQ(form.score.Width(), hl::textWidth("score", form.score.Font()));
    EXPECT_EQ(form.score.Height(), hl::em(form.score.Font()));
    EXPECT_TRUE(hl::verticalScrollBar(form.log));
    EXPECT_TRUE(hl::doubleBuffered(form.mat));
    EXPECT_TRUE(hl::hasFocus(form.mat));
    // The log's first line came while it still showed; since it was hidden,
    // its native memo is given none of the lines the ticks add.
    EXPECT_FALSE(hl::showing(form.log));
    hl::advance(2 * tick);
    EXPECT_EQ(form.log.Lines().Count(), 3);
    EXPECT_EQ(hl::lines(form.log), std::vector<std::string> {"log"});

    // Every cell fits the grid's client area: nothing scrolls, the last line
    // is drawn, and the window colour shows past it.
    const hl::Picture picture = hl::grab(form.mat);
    EXPECT_EQ(std::count(picture.pixels.begin(), picture.pixels.end(), hl::unpainted), 0);
    const ui::TRect last = form.mat.CellRect(19, 17);
    ASSERT_LT(last.Right, picture.width);
    ASSERT_LT(last.Bottom, picture.height);
    EXPECT_EQ(picture.at(last.Right, last.Top), ui::clSilver);
    EXPECT_EQ(picture.at(last.Left, last.Bottom), ui::clSilver);
}

// The enemy is a solid square over its cell; the cell it has just left shows
// its "~" as plain text.
TEST_F(Game, enemyShowsAsASquareAndLeavesATrail)
{
    Ttela& form = started(+1, 0);
    ui::TRect cell = form.mat.CellRect(17, 7);
    hl::Picture picture = hl::grab(form.mat);
    for (int y = cell.Top; y < cell.Bottom; ++y)
        for (int x = cell.Left; x < cell.Right; ++x)
            ASSERT_EQ(picture.at(x, y), enemyColour) << x << "," << y;

    hl::advance(tick);
    ASSERT_EQ(form.mat.Cells(17, 7), "~");
    ASSERT_EQ(form.mat.Cells(18, 7), "F");
    picture = hl::screen(form.mat);
    const hl::TextDraw* trail = picture.drawOf("~");
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(*trail, (hl::TextDraw {cell.Left + 2, cell.Top + 2, "~", ui::ClassicColor(ui::clWindowText)}));
    EXPECT_EQ(picture.at(cell.Left + 14, cell.Top + 9), ui::ClassicColor(ui::clWindow));
    cell = form.mat.CellRect(18, 7);
    EXPECT_EQ(picture.at(cell.Left + 9, cell.Top + 9), enemyColour);
}

// The player's step comes with the timer's tick, an interval after the show
// and not a moment before.
TEST_F(Game, theFirstTickComesOneIntervalAfterTheShow)
{
    Ttela& form = started();
    const auto before = board(form);
    hl::typeKey(form, 'A');
    hl::advance(tick - 1);
    EXPECT_EQ(board(form), before);
    EXPECT_EQ(form.log.Lines().Count(), 1);
    hl::advance(1);
    EXPECT_EQ(form.mat.Cells(9, 0), "P");
    EXPECT_EQ(form.log.Lines().Count(), 2);
}

// Tab takes the focus to the button, where letters no longer steer and Space
// ends the program.
TEST_F(Game, keysAndTheButton)
{
    Ttela& form = started();
    hl::typeKey(form, 'D');

    bool onButton = false;
    char direction = 0;
    run({{tick / 2, [&] {
              hl::typeKey(form, ui::vkTab);
              onButton = hl::hasFocus(form.Button1);
              hl::typeKey(form, 'A');
              direction = form.game().state.direction;
              hl::typeKey(form, ui::vkSpace);
          }}});
    EXPECT_TRUE(onButton);
    EXPECT_EQ(direction, 'r');
    EXPECT_TRUE(app.Terminated());
    EXPECT_TRUE(hl::boxes().empty());
}

TEST_F(Game, theCloseButtonEndsWithoutABox)
{
    Ttela& form = started();
    run({{2 * tick + 1, [&] { hl::click(form.Button1, 10, 10); }}});
    EXPECT_TRUE(app.Terminated());
    EXPECT_TRUE(hl::boxes().empty());
    EXPECT_EQ(form.log.Lines().Count(), 1 + 2);
}

// Shown again, the window gives the grid the focus back and shows the board
// as it was; the game itself is the table's case.
TEST_F(Game, hidingAndShowingKeepsTheFocusAndThePicture)
{
    Ttela& form = started(+1, 0);
    hl::typeKey(form, 'D');
    hl::advance(2 * tick);

    form.Hide();
    form.Show();
    hl::processPending();
    EXPECT_TRUE(hl::hasFocus(form.mat));
    EXPECT_EQ(hl::screen(form.mat).pixels, hl::grab(form.mat).pixels);
}
