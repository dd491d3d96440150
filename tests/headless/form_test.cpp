// SPDX-License-Identifier: MIT
// The form's life and the application's loop, the message box, the timer,
// the memo and the label.
#include "headless_fixture.h"
#include "tests/support/life_cases.h"

#include <string>
#include <vector>

using namespace headlesstest;

using FormLife = Headless;

// The form's life as every back end lives it, on the headless one.
class HeadlessLife final : public lifecases::Driver {
public:
    HeadlessLife(ui::TApplication& app, SampleForm& form)
        : app_(app)
        , form_(form)
    {
    }
    ui::TApplication& application() override { return app_; }
    SampleForm& form() override { return form_; }
    bool showActive(ui::TForm& form) override
    {
        form.Show();
        hl::processPending();
        return hl::isActive(form);
    }
    void hideAndShowAgain(ui::TForm& form) override
    {
        form.Hide();
        form.Show();
    }
    void settle() override { hl::processPending(); }
    void requestClose(ui::TForm& form) override { hl::requestClose(form); }
    void answerBoxes(std::function<void()> inside) override
    {
        hl::answerBoxes([inside](const hl::Box&) { inside(); });
    }
    bool run(std::function<void()> act) override
    {
        hl::schedule(0, std::move(act));
        app_.Run();
        return app_.Terminated();
    }

private:
    ui::TApplication& app_;
    SampleForm& form_;
};

TEST(FormLifeTable, runsOnTheHeadlessBackEnd)
{
    for (const lifecases::LifeCase& c : lifecases::all) {
        ui::TApplication app;
        app.Initialize();
        HeadlessLife life(app, app.CreateForm<SampleForm>());
        for (const std::string& fault : c.check(life))
            ADD_FAILURE() << c.name << ": " << fault;
    }
}

// Terminate from inside a handler ends the loop as soon as the handler has
// returned: no time passes after it.
TEST_F(FormLife, terminateInsideAHandlerEndsTheLoopAtOnce)
{
    ui::TTimer timer;
    timer.setInterval(10);
    timer.OnTimer = [&](ui::TObject&) { ui::Application().Terminate(); };
    const long long start = hl::now();
    app.Run();
    EXPECT_EQ(hl::now() - start, 10);
}

// OnShow runs before the native window shows; hidden and shown again, the
// native window follows the form.
TEST_F(FormLife, theNativeWindowShowsAfterOnShow)
{
    bool nativeShownInHandler = true;
    form.OnShow = [&](ui::TObject&) { nativeShownInHandler = hl::showing(form); };
    showActive();
    EXPECT_FALSE(nativeShownInHandler);
    EXPECT_TRUE(hl::showing(form));
    form.Hide();
    EXPECT_FALSE(hl::showing(form));
    form.Show();
    hl::processPending();
    EXPECT_TRUE(hl::showing(form));
}

// The form hands its native window its starting caption, colour and font at
// once, and every change after.
TEST_F(FormLife, nativeWindowFollowsTheFormsProperties)
{
    EXPECT_EQ(hl::caption(form), "sample");
    EXPECT_EQ(hl::color(form), ui::clBtnFace);
    EXPECT_EQ(hl::font(form), ui::TFont {});
    EXPECT_EQ(form.BoundsRect(), (ui::TRect {100, 80, 400, 280}));
    form.setColor(ui::clWindow);
    form.setFont({"MS Sans Serif", -21, ui::clHighlight});
    EXPECT_EQ(hl::color(form), ui::clWindow);
    EXPECT_EQ(hl::font(form).Height, -21);
    EXPECT_EQ(hl::caption(form.button), "press");
}

// The system's request to end (SIGTERM on Linux) ends the loop as Terminate
// does, once the handler it came in has returned.
TEST_F(FormLife, theSystemsRequestToEndEndsTheLoop)
{
    bool terminatedInHandler = true;
    hl::schedule(10, [&] {
        hl::requestEnd();
        terminatedInHandler = !app.Terminated();
    });
    app.Run();
    EXPECT_FALSE(terminatedInHandler);
    EXPECT_TRUE(app.Terminated());
}

// A window another program destroyed ends the program as a close does.
TEST_F(FormLife, aDestroyedMainWindowEndsTheLoop)
{
    hl::schedule(10, [&] { hl::destroyWindow(form); });
    app.Run();
    EXPECT_TRUE(app.Terminated());
}

// On show, the form keeps its place where it fits the screen's work area and
// is moved, never resized, where it does not: as much of it as can be on the
// screen, its top left first.
TEST_F(FormLife, showingPlacesTheFormInTheWorkArea)
{
    struct Case {
        const char* name;
        ui::TRect area;
        ui::TRect shown;
    };
    const Case cases[] = {
        {"fits", {0, 0, 1280, 1024}, {100, 80, 400, 280}},
        {"past the right and bottom", {0, 0, 350, 250}, {50, 50, 350, 250}},
        {"smaller than the form", {20, 10, 220, 110}, {20, 10, 320, 210}},
    };
    for (const Case& c : cases) {
        SampleForm& shown = app.CreateForm<SampleForm>();
        hl::setWorkArea(c.area);
        shown.Show();
        EXPECT_EQ(shown.BoundsRect(), c.shown) << c.name;
    }
}

// A loop that would wait for ever, or run on with nothing to end it, and a box
// that nobody answers, fail the test instead of hanging it.
TEST_F(FormLife, whatWouldHangFailsInstead)
{
    EXPECT_THROW(app.Run(), hl::Failure);

    ui::TTimer timer;
    timer.setInterval(1000);
    hl::setRunLimit(60 * 1000);
    EXPECT_THROW(app.Run(), hl::Failure);

    EXPECT_THROW(app.MessageBox("Game Over", ":/", ui::MB_OK), hl::Failure);
    EXPECT_FALSE(app.InModalBox());
}

using MessageBox = Headless;

// The box is modal to the whole program: keys and clicks meant for the form
// go nowhere, while timers go on running in the box's own loop.
TEST_F(MessageBox, isModalAndRunsTheLoopMeanwhile)
{
    ui::TTimer timer;
    timer.setInterval(100);
    int ticks = 0;
    timer.OnTimer = [&](ui::TObject&) { ++ticks; };
    showActive();
    bool inModal = false;
    hl::answerBoxes([&](const hl::Box&) {
        inModal = app.InModalBox() && hl::boxOpen();
        hl::typeKey(form, 'A');
        hl::click(form.button, 5, 5);
        hl::advance(250);
    });
    const long long before = hl::now();
    EXPECT_EQ(app.MessageBox("the text & <b>more</b>", "Game Over", ui::MB_OK), ui::IDOK);
    ASSERT_EQ(hl::boxes().size(), 1u);
    EXPECT_EQ(hl::boxes()[0].text, "the text & <b>more</b>");
    EXPECT_EQ(hl::boxes()[0].caption, "Game Over");
    EXPECT_EQ(hl::boxes()[0].owner, &ui::detail::nativeOf(form));
    EXPECT_TRUE(inModal);
    EXPECT_FALSE(app.InModalBox());
    EXPECT_TRUE(form.typed.empty());
    EXPECT_EQ(form.clicks, 0);
    EXPECT_EQ(hl::now() - before, 250);
    EXPECT_EQ(ticks, 2);
}

// A handler that writes a cell and opens a box: the box shows over the picture
// as the handler left it, and what the box's own loop handles repaints at once
// instead of waiting for the handler to end.
TEST_F(MessageBox, showsOverThePictureTheHandlerLeft)
{
    ui::TStringGrid& grid = form.grid;
    ui::TTimer inBox;
    inBox.setEnabled(false);
    inBox.setInterval(50);
    inBox.OnTimer = [&](ui::TObject&) {
        inBox.setEnabled(false);
        grid.setCells(4, 4, "b");
    };
    showActive();
    bool firstShown = false;
    bool secondShown = false;
    hl::answerBoxes([&](const hl::Box&) {
        hl::processPending();
        firstShown = hl::screen(grid).drawOf("a") != nullptr;
        inBox.setEnabled(true);
        hl::advance(50);
        hl::processPending();
        secondShown = hl::screen(grid).drawOf("b") != nullptr;
    });
    // A tick, as the game's ends with its box.
    ui::TTimer tick;
    tick.setInterval(10);
    tick.OnTimer = [&](ui::TObject&) {
        tick.setEnabled(false);
        grid.setCells(1, 1, "a");
        app.MessageBox("Game Over", ":/", ui::MB_OK);
        app.Terminate();
    };
    app.Run();
    EXPECT_TRUE(firstShown);
    EXPECT_TRUE(secondShown);
}

using Timer = Headless;

// Ticks come only while enabled, every Interval; a new interval or a restart
// begins the wait afresh.
TEST_F(Timer, firesEveryIntervalWhileEnabled)
{
    ui::TTimer timer;
    std::vector<long long> ticks;
    timer.OnTimer = [&](ui::TObject&) { ticks.push_back(hl::now()); };
    timer.setEnabled(false);
    timer.setInterval(20);
    const long long start = hl::now();
    const auto since = [&] {
        std::vector<long long> relative;
        for (long long t : ticks)
            relative.push_back(t - start);
        return relative;
    };
    hl::advance(100);
    EXPECT_TRUE(ticks.empty());
    EXPECT_FALSE(hl::nextDue());

    timer.setEnabled(true);
    hl::advance(50);
    EXPECT_EQ(since(), (std::vector<long long> {120, 140}));
    timer.setInterval(100);
    hl::advance(150);
    EXPECT_EQ(since(), (std::vector<long long> {120, 140, 250}));
    timer.setEnabled(false);
    hl::advance(500);
    EXPECT_EQ(ticks.size(), 3u);
    timer.setEnabled(true);
    hl::advance(99);
    EXPECT_EQ(ticks.size(), 3u);
    hl::advance(1);
    EXPECT_EQ(since().back(), 900);
}

// The cadence holds however long a tick's handler takes: each tick is due an
// interval after the last one was due, not after it was handled.
TEST_F(Timer, keepsItsCadenceFromDueTimes)
{
    ui::TTimer timer;
    timer.setInterval(300);
    std::vector<long long> ticks;
    const long long start = hl::now();
    timer.OnTimer = [&](ui::TObject&) {
        ticks.push_back(hl::now() - start);
        if (ticks.size() == 1)
            hl::advance(120); // a handler that takes its time, as a box does
    };
    hl::advance(900);
    EXPECT_EQ(ticks, (std::vector<long long> {300, 600, 900}));
}

// A timer does not fire inside its own handler, even where the handler runs
// the loop (as a box does) past the next due times; once it returns, the next
// tick keeps the cadence of the start: the ticks missed are skipped, with no
// burst to catch up.
TEST_F(Timer, skipsWhatFellDueInsideItsOwnHandler)
{
    ui::TTimer timer;
    timer.setInterval(300);
    std::vector<long long> ticks;
    int depth = 0;
    int deepest = 0;
    const long long start = hl::now();
    timer.OnTimer = [&](ui::TObject&) {
        deepest = std::max(deepest, ++depth);
        ticks.push_back(hl::now() - start);
        if (ticks.size() == 1)
            hl::advance(700);
        --depth;
    };
    hl::advance(1600);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(ticks, (std::vector<long long> {300, 1200, 1500}));
}

// A tick that an earlier handler of the same round disabled is not delivered.
TEST_F(Timer, aTimerDisabledByAnotherDueAtOnceDoesNotFire)
{
    ui::TTimer first;
    ui::TTimer second;
    first.setInterval(100);
    second.setInterval(100);
    int secondTicks = 0;
    first.OnTimer = [&](ui::TObject&) { second.setEnabled(false); };
    second.OnTimer = [&](ui::TObject&) { ++secondTicks; };
    hl::advance(300);
    EXPECT_EQ(secondTicks, 0);
}

using Memo = Headless;

TEST_F(Memo, keepsItsLines)
{
    ui::TStrings& lines = form.memo.Lines();
    EXPECT_EQ(lines.Count(), 0);
    lines.Add("log");
    for (int i = 0; i < 40; ++i)
        lines.Add(std::to_string(i));
    lines.Add("");
    EXPECT_EQ(lines.Count(), 42);
    EXPECT_EQ(lines[0], "log");
    EXPECT_EQ(lines[40], "39");
    EXPECT_EQ(lines[41], "");
    EXPECT_EQ(lines[42], "");
    EXPECT_EQ(lines[-1], "");
    lines.Clear();
    EXPECT_EQ(lines.Count(), 0);
    lines.Add("");
    EXPECT_EQ(lines.Count(), 1);
}

// A hidden memo keeps its lines to itself; shown, the native memo gets them
// all, and lines added while it shows follow at once; Clear clears both.
TEST_F(Memo, nativeMemoIsGivenTheLinesOnlyWhileItShows)
{
    ui::TMemo& memo = form.memo;
    using Lines = std::vector<std::string>;
    memo.setVisible(false);
    showActive();
    memo.Lines().Add("log");
    memo.Lines().Add("-1");
    memo.Lines().Add("");
    EXPECT_EQ(hl::lines(memo), Lines {});
    memo.setVisible(true);
    EXPECT_EQ(hl::lines(memo), (Lines {"log", "-1", ""}));
    memo.Lines().Add("1");
    EXPECT_EQ(hl::lines(memo), (Lines {"log", "-1", "", "1"}));
    memo.setVisible(false);
    memo.Lines().Add("0");
    EXPECT_EQ(hl::lines(memo), (Lines {"log", "-1", "", "1"}));
    memo.setVisible(true);
    EXPECT_EQ(hl::lines(memo), (Lines {"log", "-1", "", "1", "0"}));
    memo.Lines().Clear();
    EXPECT_EQ(hl::lines(memo), Lines {});
    memo.Lines().Add("again");
    EXPECT_EQ(hl::lines(memo), Lines {"again"});

    EXPECT_FALSE(hl::verticalScrollBar(memo));
    memo.setScrollBars(ui::TScrollStyle::ssVertical);
    EXPECT_TRUE(hl::verticalScrollBar(memo));
}

using Label = Headless;

// The label's size follows its caption and font; its place stays where it was
// put, and moving it keeps the size.
TEST_F(Label, followsItsCaption)
{
    ui::TLabel& label = form.label;
    for (const char* caption : {"score", "-123", "", "a much longer caption"}) {
        SCOPED_TRACE(caption);
        const ui::TFont font {"MS Sans Serif", -21, ui::clWindowText};
        label.SetBounds(416, 8, 48, 25);
        label.setFont(font);
        label.setCaption(caption);
        EXPECT_EQ(label.BoundsRect(), (ui::TRect {416, 8, 416 + hl::textWidth(caption, font), 8 + 21}));
        EXPECT_EQ(hl::caption(label), caption);
        label.SetBounds(20, 30, 200, 100);
        EXPECT_EQ(label.BoundsRect(), (ui::TRect {20, 30, 20 + hl::textWidth(caption, font), 30 + 21}));
    }
}
