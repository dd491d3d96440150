// SPDX-License-Identifier: MIT
#include "window/Unit1.h"

#include "window/reading.h"
#include "window/speed.h"

#include <utility>
#include <vector>

namespace {

// The enemy's square: red 75, green 10, blue 148.
constexpr ui::TColor enemyColor = ui::RGBColor(75, 10, 148);

// The reading keys: function keys that no desktop or browser takes alone.
constexpr int vkF2 = ui::vkF1 + 1;
constexpr int vkF4 = ui::vkF1 + 3;
constexpr int vkF8 = ui::vkF1 + 7;
constexpr int vkF9 = ui::vkF1 + 8;

// The log gains a line every tick and nobody reads it while it is hidden, so
// it keeps the latest steps only: a game left running for days would
// otherwise fill the page's fixed memory, and the desktop's bit by bit.
constexpr int logMaxLines = 4096;

// What the game remembers, and the words it keeps them in: the first of each
// is the default.
std::vector<ui::TSettingChoices> settingChoices()
{
    std::vector<std::string> speeds;
    for (const tela::speed::Speed& speed : tela::speed::speeds)
        speeds.emplace_back(speed.name);
    return {{"speed", speeds}, {"sound", {"off", "on"}}};
}

} // namespace

Ttela::Ttela()
    : Ttela(std::make_unique<tela::ClockRandom>())
{
}

Ttela::Ttela(PlayOptions options)
    : Ttela(std::make_unique<tela::ClockRandom>(), options)
{
}

Ttela::Ttela(std::unique_ptr<tela::Random> random, PlayOptions options)
    : random_(std::move(random))
    , game_(*this, *random_)
    , settings_("tela", settingChoices())
{
    SetBounds(452, 238, 490, 466);
    setCaption("tela");
    setColor(ui::clBtnFace);
    setFont({"MS Sans Serif", -11, ui::clWindowText});
    OnShow = [this](ui::TObject& sender) { FormShow(sender); };
    setRestartCaption("Play again");
    setEndLine();

    mat.SetBounds(8, 0, 401, 369);
    mat.setFont(Font());
    mat.setColCount(20);
    mat.setRowCount(18);
    mat.setFixedCols(0);
    mat.setFixedRows(0);
    mat.setDefaultColWidth(18);
    mat.setDefaultRowHeight(18);
    mat.setTabOrder(0);
    mat.OnDrawCell = [this](ui::TObject& sender, int col, int row, const ui::TRect& rect,
                         ui::TGridDrawState state) { matDrawCell(sender, col, row, rect, state); };
    mat.OnKeyPress = [this](ui::TObject& sender, char32_t& key) { matKeyPress(sender, key); };
    mat.OnKeyDown
        = [this](ui::TObject& sender, int& key, ui::TShiftState shift) { matKeyDown(sender, key, shift); };
    mat.setAccessibleName("board");
    // How to play is the board's description, which a reader gives when
    // asked, not at every arrival.
    mat.setAccessibleDescription(
        "20 columns by 18 rows; the arrows move the reading cursor, Ctrl+F2 brings it to you. "
        "Steer with a, s, d and w; any other letter stops. F2: where you are. Shift+F2: the "
        "score and the enemy. F4: your row. Shift+F4: your column. F8: pause. F9: slower; "
        "Shift+F9: faster. Shift+F8: sound on or off.");
    mat.OnAccessibleCellName
        = [this](int col, int row) { return tela::reading::cellName(game_.readCell(col, row)); };
    mat.OnAccessibleCellPlace = &tela::reading::cellPlace;

    score.SetBounds(416, 8, 48, 25);
    score.setFont({"MS Sans Serif", -21, ui::clWindowText});
    // Not a live label: a number that changes every tick is heard on
    // Shift+F2 and at the end, not by itself.
    score.setCaption("score");

    log.SetBounds(432, 80, 185, 265);
    log.setMaxLines(logMaxLines);
    log.Lines().Add("log");
    log.setScrollBars(ui::TScrollStyle::ssVertical);
    log.setVisible(false);
    log.setTabOrder(1);
    log.setAccessibleName("log");

    Kronos.setEnabled(false);
    Kronos.setInterval(300);
    Kronos.OnTimer = [this](ui::TObject& sender) { KronosTimer(sender); };

    Button1.SetBounds(336, 376, 65, 25);
    Button1.setCaption("fechar");
    Button1.setLanguage("pt");
    Button1.setTabOrder(2);
    Button1.setAccessibleDescription("ends the game");
    Button1.OnClick = [this](ui::TObject& sender) { Button1Click(sender); };

    applySettings(options);
}

void Ttela::FormShow(ui::TObject&)
{
    game_.startGame(mat.RowCount(), mat.ColCount());
    mat.setDoubleBuffered(true);
    Kronos.setEnabled(true);
}

// Once, with the first tick, and briefly: the board's description tells the
// rest to a reader that asks for it. Not as the form shows: a reader is still
// taking the new window in then (a page, just loaded), and drops news that
// comes meanwhile.
void Ttela::sayHowToPlay()
{
    Announce("Steer with a, s, d and w. F2 and F4 read the board, Shift with them more; F8 pauses.",
        ui::TLiveSetting::Polite);
}

// What the page says once the game has ended: the final score, where a tick
// has set one.
void Ttela::setEndLine()
{
    setEndText(scored_ ? "The game is over. Final score: " + score.Caption() + "." : "The game is over.");
}

void Ttela::matKeyDown(ui::TObject&, int& Key, ui::TShiftState Shift)
{
    const bool shifted = (Shift & ui::ssShift) != 0;
    if (Key == vkF9) {
        changeSpeed(!shifted);
        Key = 0;
    } else if (Key == vkF8 && shifted) {
        toggleSound();
        Key = 0;
    } else if (Key == vkF2 || Key == vkF4 || Key == vkF8 || Key == ui::vkPause) {
        readBoard(Key, Shift);
        Key = 0;
    }
}

void Ttela::matKeyPress(ui::TObject&, char32_t& Key)
{
    game_.steer(Key);
}

void Ttela::readBoard(int key, ui::TShiftState shift)
{
    const bool shifted = (shift & ui::ssShift) != 0;
    if (key == vkF8 || key == ui::vkPause) {
        togglePause();
        return;
    }
    if (key == vkF2 && (shift & ui::ssCtrl) != 0) {
        cursorToPlayer();
        return;
    }
    std::string said;
    if (key == vkF2)
        // Before the first tick has counted, the label says only "score":
        // nothing has been cleared, and the score is 0.
        said = shifted ? tela::reading::scoreAndEnemy(game_, scored_ ? score.Caption() : "0")
                       : tela::reading::whereAmI(game_);
    else
        said = shifted ? tela::reading::playerColumn(game_) : tela::reading::playerRow(game_);
    Announce(said, ui::TLiveSetting::Assertive);
}

// The reading cursor to the player's cell, for the arrows to explore from
// there; the reader says the cell as it arrives.
void Ttela::cursorToPlayer()
{
    mat.setCurrent(game_.state.playerCol, game_.state.playerRow);
}

// The board, the score and the enemy stand still until the same key again;
// the tick that follows comes a whole interval after.
void Ttela::togglePause()
{
    if (over_ || (!paused_ && !Kronos.Enabled()))
        return;
    paused_ = !paused_;
    Kronos.setEnabled(!paused_);
    // A speed chosen just before the pause holds from playing on.
    if (paused_ && pendingInterval_) {
        Kronos.setInterval(*pendingInterval_);
        pendingInterval_.reset();
    }
    log.Lines().Add(paused_ ? "paused" : "resumed");
    Announce(paused_ ? "paused" : "playing", ui::TLiveSetting::Assertive);
    playCue(paused_ ? ui::TCueKind::Pause : ui::TCueKind::PlayOn);
}

void Ttela::applySettings(const PlayOptions& options)
{
    speed_ = options.speed.value_or(tela::speed::named(settings_.Value("speed")).value_or(0));
    Kronos.setInterval(tela::speed::speeds[std::size_t(speed_)].intervalMs);
    sound_.setEnabled(options.sound || settings_.Value("sound") == "on");
}

// The tick that is already due comes when it was due; the new length counts
// from it, so a key pressed again and again cannot hold the enemy still.
void Ttela::changeSpeed(bool slower)
{
    speed_ = tela::speed::stepped(speed_, slower);
    const tela::speed::Speed& speed = tela::speed::speeds[std::size_t(speed_)];
    if (Kronos.Enabled())
        pendingInterval_ = speed.intervalMs;
    else
        Kronos.setInterval(speed.intervalMs);
    settings_.setValue("speed", speed.name);
    Announce("speed: " + std::string(speed.name), ui::TLiveSetting::Assertive);
}

void Ttela::toggleSound()
{
    sound_.setEnabled(!sound_.Enabled());
    settings_.setValue("sound", sound_.Enabled() ? "on" : "off");
    Announce(sound_.Enabled() ? "sound on" : "sound off", ui::TLiveSetting::Assertive);
}

void Ttela::playCue(ui::TCueKind kind)
{
    if (!sound_.Enabled())
        return;
    const ui::TCue cue {kind};
    sound_.Play({&cue, 1});
}

void Ttela::playTickCues(const tela::GameState& before, std::string_view ahead, bool cameBeside)
{
    std::vector<ui::TCue> cues;
    const tela::cues::Step step = tela::cues::stepOf(before, ahead, game_.state);
    if (step == tela::cues::Step::Cleared)
        cues.push_back({ui::TCueKind::Dot});
    if (step == tela::cues::Step::Blocked && !blocked_)
        cues.push_back({ui::TCueKind::Blocked});
    blocked_ = step == tela::cues::Step::Blocked;
    if (const auto enemy = tela::cues::findEnemy(game_))
        cues.push_back(
            tela::cues::roll(enemy->col - game_.state.playerCol, enemy->row - game_.state.playerRow));
    if (cameBeside)
        cues.push_back({ui::TCueKind::Beside});
    sound_.Play(cues);
}

void Ttela::matDrawCell(ui::TObject&, int ACol, int ARow, const ui::TRect& Rect, ui::TGridDrawState)
{
    if (game_.readCell(ACol, ARow) != tela::cell::enemy)
        return;
    // Under high contrast the square takes the scheme's own colour for what
    // stands out.
    mat.Canvas().Brush().setColor(ui::Application().HighContrast() ? ui::clHighlight : enemyColor);
    mat.Canvas().FillRect(Rect);
}

void Ttela::KronosTimer(ui::TObject&)
{
    if (pendingInterval_) {
        Kronos.setInterval(*pendingInterval_);
        pendingInterval_.reset();
    }
    const tela::GameState before = game_.state;
    const std::optional<tela::cues::Cell> ahead = sound_.Enabled() ? tela::cues::ahead(before) : std::nullopt;
    const std::string aheadText = ahead ? std::string(game_.readCell(ahead->col, ahead->row)) : std::string();
    game_.tick();
    if (over_)
        return;
    if (!toldHowToPlay_) {
        toldHowToPlay_ = true;
        sayHowToPlay();
    }
    // Only the enemy coming beside the player is worth a word of its own.
    std::optional<std::string> beside = tela::reading::enemyBeside(game_);
    const bool cameBeside = beside && beside != enemyBeside_;
    if (cameBeside)
        Announce("enemy " + *beside, ui::TLiveSetting::Assertive);
    enemyBeside_ = std::move(beside);
    if (sound_.Enabled())
        playTickCues(before, aheadText, cameBeside);
}

void Ttela::Button1Click(ui::TObject&)
{
    setEndLine();
    ui::Application().Terminate();
}

const tela::CellTexts& Ttela::cellTexts() const
{
    return mat.CellTexts();
}

void Ttela::setCellText(int col, int row, std::string_view text)
{
    mat.setCells(col, row, text);
}

void Ttela::stopTimer()
{
    // The rules stop the timer only at the end of the game.
    over_ = true;
    Kronos.setEnabled(false);
}

void Ttela::showMessageBox(std::string_view text, std::string_view caption)
{
    setEndLine();
    Announce("game over, score " + score.Caption(), ui::TLiveSetting::Assertive);
    playCue(ui::TCueKind::End);
    ui::Application().MessageBox(text, caption, ui::MB_OK);
}

void Ttela::terminate()
{
    ui::Application().Terminate();
}

void Ttela::appendLog(std::string_view line)
{
    log.Lines().Add(line);
}

void Ttela::setScoreCaption(std::string_view caption)
{
    // The rules give the score every tick; it is named again only when it
    // has changed.
    if (scored_ && caption == score.Caption())
        return;
    // The name first: it is what a reader hears, and the caption alone ("9")
    // would not say what the number is.
    score.setAccessibleName("score " + std::string(caption));
    score.setCaption(caption);
    scored_ = true;
}
