// SPDX-License-Identifier: MIT
// The game's one window: the board grid, the score, the hidden log, the tick
// timer and the close button, and the handlers that connect them to the rules.
// Its names (Unit1, Ttela, mat, score, log, Kronos, Button1) are the form's own
// and stay as they are, whatever the layer's habits.
#pragma once

#include "game/board.h"
#include "ui/extctrls.h"
#include "ui/forms.h"
#include "ui/grids.h"
#include "ui/settings.h"
#include "ui/sound.h"
#include "ui/stdctrls.h"
#include "window/cues.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// What the command line asks of this game, over the settings remembered; it
// is not remembered itself.
struct PlayOptions {
    // An index into tela::speed::speeds.
    std::optional<int> speed;
    bool sound = false;
};

class Ttela : public ui::TForm, private tela::Window {
public:
    // The enemy rolls dice seeded from the clock.
    Ttela();
    explicit Ttela(PlayOptions options);
    // The enemy rolls the dice given. The form keeps them: the application
    // keeps its forms until it ends, and the game may roll until then.
    explicit Ttela(std::unique_ptr<tela::Random> random, PlayOptions options = {});

    ui::TStringGrid mat {*this};
    ui::TLabel score {*this};
    ui::TMemo log {*this};
    ui::TTimer Kronos;
    ui::TButton Button1 {*this};

    void FormShow(ui::TObject& Sender);
    void matKeyDown(ui::TObject& Sender, int& Key, ui::TShiftState Shift);
    void matKeyPress(ui::TObject& Sender, char32_t& Key);
    void matDrawCell(
        ui::TObject& Sender, int ACol, int ARow, const ui::TRect& Rect, ui::TGridDrawState State);
    void KronosTimer(ui::TObject& Sender);
    void Button1Click(ui::TObject& Sender);

    // What the rules hold, for those who watch the game: tests and benchmarks.
    const tela::Game& game() const { return game_; }
    bool Paused() const { return paused_; }
    // An index into tela::speed::speeds.
    int Speed() const { return speed_; }
    bool SoundOn() const { return sound_.Enabled(); }

private:
    // The rules' view of this window.
    const tela::CellTexts& cellTexts() const override;
    void setCellText(int col, int row, std::string_view text) override;
    void stopTimer() override;
    void showMessageBox(std::string_view text, std::string_view caption) override;
    void terminate() override;
    void appendLog(std::string_view line) override;
    void setScoreCaption(std::string_view caption) override;

    // The reading keys and the pause, for a player who cannot see the board
    // or needs time: keys that type nothing, so they never stop the player.
    void readBoard(int key, ui::TShiftState shift);
    void togglePause();
    void cursorToPlayer();

    // The speed and the sound, from the keys and as remembered.
    void applySettings(const PlayOptions& options);
    void changeSpeed(bool slower);
    void toggleSound();
    // What the tick just played says by ear, from the state before it, all
    // at once: a cue played alone would cut the others.
    void playTickCues(const tela::GameState& before, std::string_view ahead, bool cameBeside);
    void playCue(ui::TCueKind kind);

    std::unique_ptr<tela::Random> random_;
    tela::Game game_;
    bool paused_ = false;
    bool over_ = false;
    // Whether a tick has set the score yet.
    bool scored_ = false;
    // Where the enemy stood beside the player after the last tick, if it did.
    std::optional<std::string> enemyBeside_;

    ui::TSettings settings_;
    ui::TSound sound_ {"tela"};
    int speed_ = 0;
    // A speed chosen during a tick's wait, for the tick after it.
    std::optional<int> pendingInterval_;
    // Whether the last tick's step was blocked: a wall is heard when the
    // player meets it, not again at every tick spent pushing against it.
    bool blocked_ = false;
};
