// SPDX-License-Identifier: MIT
// The fuzz target: a byte string played against the game's form, or against
// the sample form, on the headless back end, as a user, a clock and a program
// would drive them, with what the shared half promises checked after every
// step. libFuzzer calls it; so does the replay of the committed corpus.
//
// The first byte chooses the main form (bit 0: the game's, or the sample),
// whether a work area is set before anything shows (bit 1; four coordinates
// follow) and who runs the steps (bit 2): the test between them, or the
// application's own loop, from scheduled actions, with time passing as the
// loop lets it; bit 3 makes the program's own timer before the forms, so
// that it ticks before the game's when both fall due at once. A second sample
// form stands beside the main one, hidden until a step shows it, so that
// focus and activation can move between windows.
// The steps come from the front of the rest, one opcode byte and its operands
// each; the enemy's dice come from the back, so that a mutation of one rarely
// shifts the other. A broken promise prints what broke and aborts, which
// libFuzzer records.
// Every input is also read as a settings file, whose reading must give each
// setting one of its values whatever the bytes; an input that begins as one
// ("version=") is what the game's form finds stored when it is made.
#include "tests/fuzz/fuzz_target.h"

#include "game/board.h"
#include "tests/support/sample_form.h"
#include "ui/headless/headless.h"
#include "ui/settings.h"
#include "window/Unit1.h"
#include "window/speed.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace hl = ui::headless;
using testforms::SampleForm;

telafuzz::Reached reachedSoFar;

[[noreturn]] void broken(const std::string& what)
{
    std::fprintf(stderr, "tela fuzz: broken: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// `when` says at which point of the play, for the checks run at several.
void require(bool holds, const char* what, const char* when = nullptr)
{
    if (!holds)
        broken(when ? std::string(what) + " (" + when + ")" : std::string(what));
}

// The settings the game keeps, as its form declares them.
std::vector<ui::TSettingChoices> gameSettings()
{
    std::vector<std::string> speeds;
    for (const tela::speed::Speed& speed : tela::speed::speeds)
        speeds.emplace_back(speed.name);
    return {{"speed", speeds}, {"sound", {"off", "on"}}};
}

// The bytes of one input, read from both ends; past the end everything reads
// as zero.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , back_(size)
    {
    }

    bool empty() const { return front_ >= back_; }
    std::uint8_t byte() { return empty() ? 0 : data_[front_++]; }
    std::uint32_t word()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t(byte()) << (8 * i);
        return value;
    }
    std::optional<std::uint8_t> fromBack()
    {
        if (empty())
            return std::nullopt;
        return data_[--back_];
    }

private:
    const std::uint8_t* data_;
    std::size_t front_ = 0;
    std::size_t back_;
};

// The enemy's dice, from the input's back; once it is used up, from a fixed
// seed. Each reseed is where a tick has moved the player and set the score and
// the enemy is about to move, which is when the board must match the score.
class Dice final : public tela::Random {
public:
    explicit Dice(Input& input)
        : input_(input)
    {
    }

    std::function<void()> onReseed;

    void reseed() override
    {
        if (onReseed)
            onReseed();
    }
    double draw() override
    {
        if (const std::optional<std::uint8_t> b = input_.fromBack())
            return (*b + 0.5) / 256.0;
        return spare_.nextUnit();
    }

private:
    Input& input_;
    tela::SplitMix64 spare_ {0x7e1a};
};

// One window as the steps see it.
struct FormView {
    ui::TForm* form = nullptr;
    ui::TStringGrid* grid = nullptr;
    std::vector<ui::TWinControl*> focusable;
    std::vector<ui::TControl*> clickable;
    // Null for the game's form.
    SampleForm* sample = nullptr;
    // Another program destroyed its window: the user reaches it no more.
    bool gone = false;
    // A step hid one of its controls, after which an active form may be left
    // with no control to focus.
    bool hidControl = false;
    // The size it was made with, which nothing changes.
    int width = 0;
    int height = 0;
};

FormView windowOf(SampleForm& form)
{
    return {&form, &form.grid, {&form.grid, &form.memo, &form.button},
        {&form.grid, &form.memo, &form.button, &form.label}, &form, false, false, form.Width(),
        form.Height()};
}

FormView windowOf(Ttela& form)
{
    return {&form, &form.mat, {&form.mat, &form.log, &form.Button1},
        {&form.mat, &form.log, &form.Button1, &form.score}, nullptr, false, false, form.Width(),
        form.Height()};
}

// Past this much virtual time an input plays no more time steps: enough for
// several whole games, few enough ticks to keep each run short.
constexpr long long timeBudgetMs = 120'000;
// Boxes opened inside boxes, at most.
constexpr int maxBoxDepth = 3;

constexpr int boardCols = 20;
constexpr int boardRows = 18;

enum Op : std::uint8_t {
    opKey,
    opText,
    opMouseDown,
    opMouseMove,
    opMouseUp,
    opClick,
    opTime,
    opBox,
    opTab,
    opSetFocus,
    opActivate,
    opClose,
    opShowHide,
    opControlVisible,
    opGridProperty,
    opWorkArea,
    opMemo,
    opPulse,
    opCount
};

class Session {
public:
    Session(const std::uint8_t* data, std::size_t size)
        : input_(data, size)
    {
        app_.Initialize();
        const std::uint8_t mode = input_.byte();
        viaLoop_ = (mode & 4) != 0;
        // Timers due at once tick in the order they were made.
        const bool pulseFirst = (mode & 8) != 0;
        if (pulseFirst)
            pulse_.emplace();
        if (mode % 2 == 0) {
            const std::string_view text(reinterpret_cast<const char*>(data), size);
            if (text.starts_with("version="))
                hl::setStoredSettings(std::string(text));
            auto dice = std::make_unique<Dice>(input_);
            dice_ = dice.get();
            game_ = &app_.CreateForm<Ttela>(std::move(dice));
            main_ = windowOf(*game_);
            dice_->onReseed = [this] { tick(); };
        } else {
            main_ = windowOf(app_.CreateForm<SampleForm>());
        }
        other_ = windowOf(app_.CreateForm<SampleForm>());
        other_.form->setCaption("other");
        hl::answerBoxes([this](const hl::Box& box) { answer(box); });
        if (mode & 2)
            setWorkArea();
        if (!pulseFirst)
            pulse_.emplace();
        pulse_->setEnabled(false);
        pulse_->OnTimer = [this](ui::TObject&) { pulse(); };
        // The game's timer starts as its form shows, which is next.
        kronosStart_ = hl::now();
    }

    void play()
    {
        if (viaLoop_) {
            hl::schedule(0, [this] { loopStep(); });
            app_.Run();
            require(app_.Terminated(), "the loop ends only when the program does");
            return;
        }
        // As the application's Run starts.
        main_.form->Show();
        hl::processPending();
        started();
        while (!input_.empty() && !app_.Terminated()) {
            step();
            hl::processPending();
            check("after a step");
        }
    }

private:
    void started()
    {
        require(hl::isActive(*main_.form), "the main form is active once it shows");
        checkPlaced(main_);
        if (game_) {
            checkStartBoard();
            checkRemembered();
        }
        check("at the start");
    }

    // One step as the loop runs it, which then schedules the next: at once,
    // or when the step's time has passed. Once the steps run out the user
    // quits.
    void loopStep()
    {
        if (!loopStarted_) {
            loopStarted_ = true;
            started();
        } else {
            check("between steps in the loop");
        }
        if (input_.empty()) {
            app_.Terminate();
            return;
        }
        loopDelay_ = 0;
        step();
        check("after a step in the loop");
        if (!app_.Terminated())
            hl::schedule(loopDelay_, [this] { loopStep(); });
    }

    // --- Invariants --------------------------------------------------------------

    void check(const char* when)
    {
        int active = 0;
        for (const FormView* w : {&main_, &other_}) {
            active += hl::isActive(*w->form);
            checkFocus(*w, when);
            checkGrid(*w->grid, when);
            require(w->form->Width() == w->width && w->form->Height() == w->height, "a form keeps its size",
                when);
            checkMemo(w->sample ? w->sample->memo : game_->log, when);
        }
        require(active <= 1, "at most one window is active", when);
        if (game_)
            checkGame(when);
    }

    static void checkFocus(const FormView& w, const char* at)
    {
        const ui::TWinControl* current = w.form->ActiveControl();
        const bool isActive = hl::isActive(*w.form);
        int withFocus = 0;
        for (const ui::TWinControl* control : w.focusable) {
            require(control->Focused() == (control == current), "Focused is the form's active control", at);
            withFocus += hl::hasFocus(*control);
            if (isActive)
                require(hl::hasFocus(*control) == (control == current),
                    "the platform's focus is on the active control of the active window", at);
        }
        if (!isActive) {
            require(withFocus == 0, "no control of an inactive window has the platform's focus", at);
            return;
        }
        require(withFocus <= 1, "at most one control has the platform's focus", at);
        if (current)
            require(current->CanFocus(), "the focused control can take the focus", at);
        else
            require(
                w.hidControl, "an active window has a focused control unless its controls were hidden", at);
    }

    // A form shown where a work area is set lies inside it, or, larger than
    // the area, has its top left corner at the area's.
    void checkPlaced(const FormView& w) const
    {
        if (!workArea_ || !w.form->Visible())
            return;
        const ui::TRect& area = *workArea_;
        const ui::TRect bounds = w.form->BoundsRect();
        // An empty area is no screen; a form as wide as the whole range of
        // int from the area's edge could not be moved there.
        const auto unplaceable = [](long long length, long long low, long long high) {
            return high <= low || (length >= high - low && low + length > INT_MAX);
        };
        if (unplaceable(w.width, area.Left, area.Right) || unplaceable(w.height, area.Top, area.Bottom))
            return;
        const auto placed = [](long long start, long long end, long long low, long long high) {
            if (end - start >= high - low)
                return start == low;
            return start >= low && end <= high;
        };
        require(placed(bounds.Left, bounds.Right, area.Left, area.Right)
                && placed(bounds.Top, bounds.Bottom, area.Top, area.Bottom),
            "a form shows inside the work area, or at its top left when larger");
    }

    void setWorkArea()
    {
        ui::TRect area;
        area.Left = coordinate();
        area.Top = coordinate();
        area.Right = coordinate();
        area.Bottom = coordinate();
        hl::setWorkArea(area);
        workArea_ = area;
    }

    // The native memo is given lines only while it shows, and then all of them.
    static void checkMemo(const ui::TMemo& memo, const char* at)
    {
        const std::vector<std::string>& shown = hl::lines(memo);
        const ui::TStrings& lines = memo.Lines();
        require(int(shown.size()) <= lines.Count(), "the native memo has no more lines than the memo", at);
        for (std::size_t i = 0; i < shown.size(); ++i)
            require(shown[i] == lines[int(i)], "the native memo's lines are the memo's", at);
        if (memo.Visible())
            require(int(shown.size()) == lines.Count(), "a memo that shows has all its lines shown", at);
        require(hl::verticalScrollBar(memo) == (memo.ScrollBars() == ui::TScrollStyle::ssVertical),
            "the native memo's scroll bar is the memo's", at);
    }

    static void checkGrid(const ui::TStringGrid& grid, const char* at)
    {
        const ui::TGridRect& s = grid.Selection();
        const int col = grid.Col();
        const int row = grid.Row();
        require(grid.ColCount() >= 1 && grid.RowCount() >= 1, "a grid has a cell", at);
        require(col >= grid.FixedCols() && col < grid.ColCount() && row >= grid.FixedRows()
                && row < grid.RowCount(),
            "the current cell is inside the grid, past the fixed cells", at);
        require(s.Left >= grid.FixedCols() && s.Left <= s.Right && s.Right < grid.ColCount()
                && s.Top >= grid.FixedRows() && s.Top <= s.Bottom && s.Bottom < grid.RowCount(),
            "the selection is inside the grid, past the fixed cells", at);
        require(s.Contains(col, row), "the selection holds the current cell", at);
    }

    static bool isCellText(std::string_view text)
    {
        namespace cell = tela::cell;
        return text == cell::dot || text == cell::wall || text == cell::player || text == cell::enemy
            || text == cell::trail || text == cell::cleared;
    }

    // What the score counts: cells cleared less cells trailed.
    int boardCount() const
    {
        int count = 0;
        for (int r = 0; r < boardRows; ++r)
            for (int c = 0; c < boardCols; ++c) {
                const std::string_view text = game_->mat.Cells(c, r);
                count += text == tela::cell::cleared;
                count -= text == tela::cell::trail;
            }
        return count;
    }

    void checkStartBoard()
    {
        require(
            game_->mat.ColCount() == boardCols && game_->mat.RowCount() == boardRows, "the board is 20 x 18");
        int walls = 0;
        for (int r = 0; r < boardRows; ++r)
            for (int c = 0; c < boardCols; ++c) {
                const std::string_view text = game_->mat.Cells(c, r);
                startWalls_.push_back(text == tela::cell::wall);
                walls += startWalls_.back();
                if (c == 10 && r == 0)
                    require(text == tela::cell::player, "the player starts at column 10 of row 0");
                else if (c == 17 && r == 7)
                    require(text == tela::cell::enemy, "the enemy starts at column 17 of row 7");
                else
                    require(text == tela::cell::dot || text == tela::cell::wall,
                        "the start board is dots and walls");
            }
        require(walls > 0, "the start board has walls");
    }

    // The game starts at the speed and with the sound that were stored, as
    // far as they were good.
    void checkRemembered()
    {
        const std::vector<std::string> values
            = ui::parseSettings(hl::storedSettings().value_or(""), gameSettings()).values;
        const std::optional<int> speed = tela::speed::named(values[0]);
        require(speed && game_->Kronos.Interval() == tela::speed::speeds[std::size_t(*speed)].intervalMs,
            "the game starts at the speed stored");
        require(game_->SoundOn() == (values[1] == "on"), "the game starts with the sound stored");
        interval_ = game_->Kronos.Interval();
    }

    void checkGame(const char* at)
    {
        // A pause (F8 or Pause) stops the timer and writes a line; playing on
        // starts the interval afresh.
        if (game_->Paused() != paused_) {
            paused_ = game_->Paused();
            ++pauseLines_;
            if (!paused_) {
                kronosStart_ = hl::now();
                interval_ = game_->Kronos.Interval();
            }
        }
        const ui::TStringGrid& mat = game_->mat;
        const tela::GameState& state = game_->game().state;
        require(mat.ColCount() == boardCols && mat.RowCount() == boardRows, "the board stays 20 x 18", at);
        require(
            state.colCount == boardCols && state.rowCount == boardRows, "the rules' board is the grid's", at);
        require(state.playerCol >= 0 && state.playerCol < boardCols && state.playerRow >= 0
                && state.playerRow < boardRows,
            "the player is on the board", at);
        const std::string_view directions = "lrudnD";
        require(directions.find(state.direction) != std::string_view::npos,
            "the direction is a direction code", at);
        int enemies = 0;
        int players = 0;
        for (int r = 0; r < boardRows; ++r)
            for (int c = 0; c < boardCols; ++c) {
                const std::string_view text = mat.Cells(c, r);
                require(isCellText(text), "every cell holds one of the board's texts", at);
                require((text == tela::cell::wall) == startWalls_[std::size_t(r * boardCols + c)],
                    "the walls are those of the start board", at);
                if (text == tela::cell::enemy) {
                    ++enemies;
                    require(c <= 18 && r <= 16, "the enemy keeps off the last column and row", at);
                }
                if (text == tela::cell::player) {
                    ++players;
                    require(c == state.playerCol && r == state.playerRow,
                        "a P on the board is where the player is", at);
                }
            }
        require(enemies <= 1, "at most one enemy", at);
        require(players <= 1, "at most one player", at);
        require(mat.Cells(state.playerCol, state.playerRow) != tela::cell::wall,
            "the player is never on a wall", at);
        require(game_->score.Caption() == score_, "the score's caption is the one the last tick set", at);
        // The log keeps its latest lines only: past its limit it holds between
        // three quarters of it and all of it.
        const int logged = 1 + ticks_ + pauseLines_;
        const int limit = game_->log.MaxLines();
        if (logged <= limit)
            require(game_->log.Lines().Count() == logged, "the log has a line for every enemy step and pause",
                at);
        else
            require(game_->log.Lines().Count() > limit - limit / 4 && game_->log.Lines().Count() <= limit,
                "the log keeps its latest lines", at);
        require(game_->Kronos.Enabled() == (gameOvers_ == 0 && !paused_),
            "the timer runs until the game is over, but for a pause", at);
    }

    // Inside a tick, between setting the score and moving the enemy.
    void tick()
    {
        require(!inGameOver_, "no tick runs while the game-over box is open");
        const long long now = hl::now();
        require(now > lastTick_ && (now - kronosStart_) % interval_ == 0,
            "the game's ticks come an interval apart from the start, one at a time");
        // A new speed (F9, Shift+F9) counts from the first tick after it.
        if (game_->Kronos.Interval() != interval_) {
            interval_ = game_->Kronos.Interval();
            kronosStart_ = now;
        }
        lastTick_ = now;
        score_ = std::to_string(boardCount());
        require(game_->score.Caption() == score_, "the tick's score is the board's count");
        check("in a tick");
        ++ticks_;
    }

    // The program's own timer: its ticks fall due whole intervals after it
    // was last started. One handled late (its own handler held the loop) is
    // the only one for the intervals it missed, and the next falls due on the
    // cadence again; none comes early, none inside its own handler.
    void pulse()
    {
        const long long now = hl::now();
        require(!inPulse_, "a timer does not fire inside its own handler");
        require(pulse_->Enabled() && pulse_->Interval() > 0, "a stopped timer does not fire");
        require(now >= pulseDue_, "a timer ticks no earlier than due, and makes up no missed ticks");
        const long long interval = pulse_->Interval();
        pulseDue_ = pulsePhase_ + ((now - pulsePhase_) / interval + 1) * interval;
        if (!pulseOpensBox_ || boxDepth_ >= maxBoxDepth)
            return;
        // A handler that opens a box: time passes in it, and the timer's
        // next ticks are missed meanwhile.
        inPulse_ = true;
        app_.MessageBox("fuzz", "box", ui::MB_OK);
        inPulse_ = false;
    }

    void setPulse(bool enabled, int interval)
    {
        // Starting, stopping or a new interval begins a new phase.
        if (enabled != pulse_->Enabled() || interval != pulse_->Interval()) {
            pulsePhase_ = hl::now();
            pulseDue_ = pulsePhase_ + interval;
        }
        pulse_->setEnabled(enabled);
        pulse_->setInterval(interval);
    }

    // --- Boxes ---------------------------------------------------------------------

    void answer(const hl::Box& box)
    {
        const bool gameOver = box.text == "Game Over";
        ++reachedSoFar.boxes;
        reachedSoFar.gameOvers += gameOver;
        if (gameOver) {
            require(game_ && box.caption == ":/", "only the game opens the game-over box, captioned \":/\"");
            require(!inGameOver_, "one game-over box at a time");
            ++gameOvers_;
            require(gameOvers_ == 1, "the game ends once");
        } else {
            require(box.text == "fuzz" && box.caption == "box", "a box the steps opened");
        }
        const bool wasInGameOver = inGameOver_;
        inGameOver_ = inGameOver_ || gameOver;
        ++boxDepth_;
        check("as a box opens");
        // The box's loop runs the program's messages until a step answers
        // it; it ends with the program, and when the steps run out.
        while (!input_.empty() && !app_.Terminated()) {
            if (step())
                break;
            hl::processPending();
            check("in a box");
        }
        --boxDepth_;
        inGameOver_ = wasInGameOver;
    }

    // --- Steps -----------------------------------------------------------------------

    FormView& chosen(std::uint8_t b) { return b % 2 == 0 ? main_ : other_; }

    FormView* activeWindow()
    {
        for (FormView* w : {&main_, &other_})
            if (!w->gone && hl::isActive(*w->form))
                return w;
        return nullptr;
    }

    // Any control of either window, and whether it is one that takes the focus.
    ui::TControl& anyControl(std::uint8_t b, FormView*& owner)
    {
        owner = &chosen(b);
        return *owner->clickable[std::size_t(b / 2) % owner->clickable.size()];
    }

    bool reachable(const FormView& w, const ui::TControl& control) const
    {
        return !w.gone && hl::showing(control);
    }

    int virtualKey()
    {
        const std::uint8_t b = input_.byte();
        return b == 0xFF ? int(input_.word()) : int(b);
    }

    // Anywhere: on the grid's cells, just off it, far off, or at the limits of int.
    int coordinate()
    {
        const std::uint8_t kind = input_.byte();
        switch (kind % 8) {
        case 5: return -int(input_.byte()) - 1;
        case 6: return int(input_.word());
        case 7: {
            static constexpr int extremes[]
                = {INT_MIN, INT_MIN + 1, -1, 0, INT_MAX - 1, INT_MAX, 1 << 30, -(1 << 30)};
            return extremes[input_.byte() % 8];
        }
        default: return int(input_.byte()) * 2;
        }
    }

    // A key press into the active window, with the platform's text given, or
    // a US keyboard's when none is.
    void pressKey(int key, ui::TShiftState shift, const std::u32string* text)
    {
        FormView* target = activeWindow();
        const bool boxOpen = hl::boxOpen();
        // With no active window the keys go to another program.
        if (!target && !boxOpen)
            return;
        std::u32string typedBefore[2] = {main_.sample ? main_.sample->typed : U"", other_.sample->typed};
        const int clicksBefore[2] = {main_.sample ? main_.sample->clicks : 0, other_.sample->clicks};
        const char directionBefore = game_ ? game_->game().state.direction : 0;
        bool gridHadFocus = false;
        bool buttonHadFocus = false;
        if (target && !boxOpen) {
            gridHadFocus = hl::hasFocus(*target->grid);
            buttonHadFocus = hl::hasFocus(*target->focusable[2]);
        }

        ui::TForm& form = target ? *target->form : *main_.form;
        if (text)
            hl::typeKey(form, key, shift, *text);
        else
            hl::typeKey(form, key, shift);

        const bool presses
            = (key == ui::vkSpace || key == ui::vkReturn) && !(shift & (ui::ssCtrl | ui::ssAlt));
        const bool buttonPressed = buttonHadFocus && presses;
        // What the grid with the focus should have been handed.
        std::optional<std::u32string> typed;
        if (!gridHadFocus || key == ui::vkTab)
            typed = U"";
        else if (text)
            typed = ui::detail::typedCharacters(key, shift, *text);

        FormView* windows[2] = {&main_, &other_};
        for (int i = 0; i < 2; ++i) {
            const FormView& w = *windows[i];
            if (!w.sample)
                continue;
            const bool isTarget = &w == target;
            const std::u32string& now = w.sample->typed;
            if (!isTarget)
                require(now == typedBefore[i], "a key press types into the active window only");
            else if (typed)
                require(now == typedBefore[i] + *typed,
                    "the focused grid is handed the characters the key types");
            require(w.sample->clicks == clicksBefore[i] + int(isTarget && buttonPressed),
                "Space or Enter presses the focused button, and nothing else does");
        }
        if (game_) {
            require(app_.Terminated() == (target == &main_ && buttonPressed),
                "Space or Enter on \"fechar\" ends the program, and no other key does");
            if (target == &main_ && typed) {
                const char expected = typed->empty() ? directionBefore : tela::directionForKey(typed->back());
                require(
                    game_->game().state.direction == expected, "the last character typed steers the player");
            } else if (target != &main_) {
                require(game_->game().state.direction == directionBefore,
                    "keys elsewhere do not steer the player");
            }
        }
    }

    void mouseDown(FormView& w, int x, int y, ui::TShiftState shift)
    {
        if (!reachable(w, *w.grid))
            return;
        const bool boxOpen = hl::boxOpen();
        const ui::TGridRect before = w.grid->Selection();
        hl::mouseDown(*w.grid, x, y, shift);
        if (boxOpen) {
            require(w.grid->Selection() == before, "a press while a box is open goes nowhere");
            return;
        }
        require(hl::isActive(*w.form) && hl::hasFocus(*w.grid), "a press on the grid gives it the focus");
        int col = 0;
        int row = 0;
        if (w.grid->MouseToCell(x, y, col, row) && col >= w.grid->FixedCols() && row >= w.grid->FixedRows())
            require(
                w.grid->Col() == col && w.grid->Row() == row, "a press on a cell makes it the current one");
    }

    void click(std::uint8_t b)
    {
        FormView* w = nullptr;
        ui::TControl& control = anyControl(b, w);
        if (!reachable(*w, control))
            return;
        const int x = coordinate();
        const int y = coordinate();
        const bool boxOpen = hl::boxOpen();
        const int clicksBefore = w->sample ? w->sample->clicks : 0;
        hl::click(control, x, y, input_.byte());
        const bool isButton = &control == w->focusable[2];
        if (w->sample)
            require(
                w->sample->clicks == clicksBefore + int(isButton && !boxOpen), "a click presses a button");
        else if (isButton && !boxOpen)
            require(app_.Terminated(), "a click on \"fechar\" ends the program");
        if (boxOpen)
            return;
        require(hl::isActive(*w->form), "a click activates its window");
        for (const ui::TWinControl* focusable : w->focusable)
            if (focusable == &control)
                require(hl::hasFocus(*focusable), "a click gives the control the focus");
    }

    void close(std::uint8_t b)
    {
        FormView& w = chosen(b >> 2);
        const bool isMain = &w == &main_;
        const bool boxOpen = hl::boxOpen();
        const bool visibleBefore = w.form->Visible();
        switch (b % 4) {
        case 0: w.form->Close(); break;
        case 1:
            if (w.gone || !w.form->Visible())
                return;
            hl::requestClose(*w.form);
            break;
        case 2:
            hl::requestEnd();
            require(app_.Terminated(), "the system's request to end ends the program");
            return;
        default:
            if (w.gone)
                return;
            w.gone = true;
            hl::destroyWindow(*w.form);
            break;
        }
        if (boxOpen)
            require(!app_.Terminated() && w.form->Visible() == visibleBefore,
                "nothing closes while a box is open");
        else if (isMain)
            require(app_.Terminated(), "closing the main form ends the program");
        else
            require(!w.form->Visible(), "closing another form hides it");
    }

    // Plays one step; true when it answers the open box.
    bool step()
    {
        const std::uint8_t op = input_.byte();
        switch (op % opCount) {
        case opKey: {
            const int key = virtualKey();
            pressKey(key, input_.byte(), nullptr);
            break;
        }
        case opText: {
            const int key = virtualKey();
            const ui::TShiftState shift = input_.byte();
            std::u32string text;
            for (int n = input_.byte() % 4; n > 0; --n)
                text.push_back(char32_t(input_.word()));
            pressKey(key, shift, &text);
            break;
        }
        case opMouseDown: {
            FormView& w = chosen(input_.byte());
            const int x = coordinate();
            const int y = coordinate();
            mouseDown(w, x, y, input_.byte());
            break;
        }
        case opMouseMove:
        case opMouseUp: {
            FormView& w = chosen(input_.byte());
            const int x = coordinate();
            const int y = coordinate();
            const ui::TShiftState shift = input_.byte();
            if (!reachable(w, *w.grid))
                break;
            if (op % opCount == opMouseMove)
                hl::mouseMove(*w.grid, x, y, shift);
            else
                hl::mouseUp(*w.grid, x, y, shift);
            break;
        }
        case opClick: click(input_.byte()); break;
        case opTime: {
            const int ms = int(input_.byte()) * 25;
            if (hl::now() - start_ + ms > timeBudgetMs)
                break;
            // In the loop, outside a box, the next step waits; the loop
            // lets the time pass.
            if (viaLoop_ && boxDepth_ == 0)
                loopDelay_ = ms;
            else
                hl::advance(ms);
            break;
        }
        case opBox: {
            // Inside a box, mostly its answer; otherwise, and now and then
            // inside one, a handler of the program opens a box of its own.
            const bool answers = input_.byte() % 4 != 0;
            if (boxDepth_ > 0 && answers)
                return true;
            if (boxDepth_ >= maxBoxDepth)
                break;
            // Steps the loop or a box's loop runs are handlers already; from
            // outside, the box opens from the loop.
            if (viaLoop_ || boxDepth_ > 0) {
                app_.MessageBox("fuzz", "box", ui::MB_OK);
            } else {
                hl::schedule(0, [this] { app_.MessageBox("fuzz", "box", ui::MB_OK); });
                hl::processPending();
            }
            break;
        }
        case opTab: pressKey(ui::vkTab, input_.byte() & ui::ssShift, nullptr); break;
        case opSetFocus: {
            FormView& w = chosen(input_.byte());
            ui::TWinControl& control = *w.focusable[input_.byte() % w.focusable.size()];
            control.SetFocus();
            if (control.CanFocus())
                require(control.Focused(), "SetFocus focuses a control that can take it");
            break;
        }
        case opActivate: {
            const std::uint8_t b = input_.byte();
            FormView& w = chosen(b);
            if (w.gone || !hl::showing(*w.form))
                break;
            if (b & 2) {
                w.form->BringToFront();
            } else {
                hl::activate(*w.form);
            }
            require(hl::isActive(*w.form), "a shown window can be made the active one");
            break;
        }
        case opClose: close(input_.byte()); break;
        case opShowHide: {
            const std::uint8_t b = input_.byte();
            // The game's form is shown once and stays: the program never hides it.
            FormView& w = game_ ? other_ : chosen(b);
            if (b & 2) {
                // Only a form that was hidden is placed again.
                const bool wasHidden = !w.form->Visible();
                w.form->Show();
                if (wasHidden)
                    checkPlaced(w);
            } else {
                w.form->Hide();
            }
            break;
        }
        case opControlVisible: {
            FormView* w = nullptr;
            ui::TControl& control = anyControl(input_.byte(), w);
            if (!w->sample)
                break;
            const bool visible = !control.Visible();
            control.setVisible(visible);
            w->hidControl = w->hidControl || !visible;
            break;
        }
        case opGridProperty: {
            FormView& w = chosen(input_.byte());
            // The game's board is the rules' own.
            if (!w.sample)
                break;
            const std::uint8_t which = input_.byte();
            const int value = (which & 8) ? int(input_.byte() % 9) : int(input_.word());
            switch (which % 8) {
            case 0: w.grid->setCol(value); break;
            case 1: w.grid->setRow(value); break;
            case 2: w.grid->setColCount(std::clamp(value, -1, 8)); break;
            case 3: w.grid->setRowCount(std::clamp(value, -1, 8)); break;
            case 4: w.grid->setFixedCols(value); break;
            case 5: w.grid->setFixedRows(value); break;
            default: {
                // Any text in any cell, inside the grid or not.
                std::string text(input_.byte() % 4, '\0');
                for (char& ch : text)
                    ch = char(input_.byte());
                w.grid->setCells(value, int(input_.word()), text);
                break;
            }
            }
            break;
        }
        case opMemo: {
            FormView& w = chosen(input_.byte());
            // The game's log is the rules' own.
            if (!w.sample)
                break;
            const std::uint8_t what = input_.byte();
            if (what % 4 == 0) {
                w.sample->memo.Lines().Clear();
            } else if (what % 4 == 1) {
                w.sample->memo.setScrollBars(
                    what & 4 ? ui::TScrollStyle::ssVertical : ui::TScrollStyle::ssNone);
            } else {
                std::string line(input_.byte() % 8, '\0');
                for (char& ch : line)
                    ch = char(input_.byte());
                w.sample->memo.Lines().Add(line);
            }
            break;
        }
        case opWorkArea: setWorkArea(); break;
        case opPulse: {
            const std::uint8_t b = input_.byte();
            switch (b % 4) {
            case 0: setPulse(!pulse_->Enabled(), pulse_->Interval()); break;
            case 1: setPulse(pulse_->Enabled(), b / 4 * 20); break;
            case 2: setPulse(pulse_->Enabled(), int(input_.word())); break;
            default: pulseOpensBox_ = !pulseOpensBox_; break;
            }
            break;
        }
        }
        return false;
    }

    Input input_;
    ui::TApplication app_;
    Ttela* game_ = nullptr;
    Dice* dice_ = nullptr;
    FormView main_;
    FormView other_;
    long long start_ = hl::now();

    std::vector<bool> startWalls_;
    std::string score_ = "score";
    int ticks_ = 0;
    bool paused_ = false;
    int pauseLines_ = 0;
    int gameOvers_ = 0;
    bool inGameOver_ = false;
    int boxDepth_ = 0;
    std::optional<ui::TRect> workArea_;
    bool viaLoop_ = false;
    bool loopStarted_ = false;
    int loopDelay_ = 0;

    long long kronosStart_ = 0;
    // The interval the game's ticks keep, from kronosStart_.
    long long interval_ = 300;
    long long lastTick_ = -1;
    // A timer of the program's own beside the game's, whose handler may open
    // a box and so be late.
    std::optional<ui::TTimer> pulse_;
    long long pulsePhase_ = 0;
    long long pulseDue_ = 0;
    bool inPulse_ = false;
    bool pulseOpensBox_ = false;
};

} // namespace

const telafuzz::Reached& telafuzz::reached()
{
    return reachedSoFar;
}

// Whatever the bytes, each setting reads as one of its values, and what is
// written of them reads back the same, with nothing to say.
void checkSettingsText(std::string_view text)
{
    const std::vector<ui::TSettingChoices> known = gameSettings();
    const ui::TSettingsReading reading = ui::parseSettings(text, known);
    require(reading.values.size() == known.size(), "a settings text gives a value for every setting");
    for (std::size_t i = 0; i < known.size(); ++i)
        require(std::find(known[i].choices.begin(), known[i].choices.end(), reading.values[i])
                != known[i].choices.end(),
            "a setting read is one of its values");
    const ui::TSettingsReading again = ui::parseSettings(ui::formatSettings(known, reading.values), known);
    require(again.values == reading.values && again.problems.empty(), "settings written read back the same");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ++reachedSoFar.inputs;
    checkSettingsText({reinterpret_cast<const char*>(data), size});
    try {
        Session session(data, size);
        session.play();
    } catch (const hl::Failure& failure) {
        // The steps keep to what the back end can do; a refusal is a fault.
        broken(std::string("the headless back end refused a step: ") + failure.what());
    } catch (const std::exception& error) {
        broken(std::string("an exception escaped: ") + error.what());
    }
    return 0;
}
