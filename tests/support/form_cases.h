// SPDX-License-Identifier: MIT
// The game's form played as a player plays it, one table for every back end:
// each case gives the enemy's dice and a few steps (a key typed into the
// window, a tick of the form's timer, the window hidden and shown again), and
// what the form must show after each. A back end's suite supplies a Player that
// types, ticks and shows through its own platform; `play` runs a case on it and
// says what differed, in words, for the suite's own framework to report.
#pragma once

#include "tests/support/fake_random.h"
#include "tests/support/sample_form.h"
#include "tests/support/start_board.h"
#include "ui/keys.h"
#include "window/Unit1.h"

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace formcases {

using tela::testing::Picture;
using tela::testing::startPicture;
using tela::testing::with;

class Player {
public:
    virtual ~Player() = default;
    // The game's form, shown as the active window, its enemy rolling `dice`.
    virtual Ttela& start(std::unique_ptr<tela::testing::ScriptedRandom> dice) = 0;
    // A key pressed and released on the window, as the platform delivers it.
    virtual void type(int virtualKey) = 0;
    // One tick of the form's timer.
    virtual void tick() = 0;
    virtual void hideAndShow() = 0;
};

enum class Do { type, tick, hideAndShow };

// One step and what must hold after it; what is left empty is not looked at.
// After `hideAndShow` the board, the state, the log and whether the timer runs
// must all be as they were.
struct Step {
    Do what = Do::tick;
    int key = 0;
    Picture board {};
    std::string_view score {};
    char direction = 0;
};

struct FormCase {
    std::string_view name;
    tela::testing::Step dice;
    std::vector<Step> steps;
};

// Names a case in a test's output.
inline void PrintTo(const FormCase& test, std::ostream* out)
{
    *out << test.name;
}

inline const std::vector<FormCase>& all()
{
    static const std::vector<FormCase> cases = {
        // A typed key only sets the direction; the player moves at the next tick.
        {"a typed key steers at the next tick", {0, 0},
            {
                {Do::type, 'A', startPicture, {}, 'l'},
                {Do::tick, 0, with(startPicture, {{10, 0, '.'}, {9, 0, 'P'}}), "1", 'l'},
            }},
        // The cell the enemy has just left shows its trail.
        {"the enemy leaves a trail", {+1, 0},
            {
                {Do::tick, 0, with(startPicture, {{17, 7, '~'}, {18, 7, 'F'}}), "0", tela::dir::start},
            }},
        // The enemy rolls straight down: in the tick's enemy step it leaves nine
        // trail cells, which the score of that same tick does not count yet.
        {"the score shown excludes the tick's enemy step", {0, +1},
            {
                {Do::type, 'A'},
                {Do::tick, 0,
                    with(startPicture,
                        {{10, 0, '.'}, {9, 0, 'P'}, {17, 7, '~'}, {17, 8, '~'}, {17, 9, '~'}, {17, 10, '~'},
                            {17, 11, '~'}, {17, 12, '~'}, {17, 13, '~'}, {17, 14, '~'}, {17, 15, '~'},
                            {17, 16, 'F'}}),
                    "1"},
                {Do::tick, 0, {}, "-7"},
            }},
        // Hiding and showing the window again starts nothing over.
        {"hiding and showing keeps the game", {+1, 0},
            {
                {Do::type, 'D', {}, {}, 'r'},
                {Do::tick},
                {Do::tick, 0,
                    with(
                        startPicture, {{10, 0, '.'}, {11, 0, '.'}, {12, 0, 'P'}, {17, 7, '~'}, {18, 7, 'F'}}),
                    "1"},
                {Do::hideAndShow},
            }},
        // Enter in the grid is a character like any other: it presses no
        // button and stops the player.
        {"enter in the grid stops the player", {0, 0},
            {
                {Do::type, 'D', {}, {}, 'r'},
                {Do::type, ui::vkReturn, startPicture, {}, tela::dir::still},
                {Do::tick, 0, startPicture, "0", tela::dir::still},
            }},
    };
    return cases;
}

// Plays one case; empty when the form showed all it should.
inline std::vector<std::string> play(const FormCase& test, Player& player)
{
    std::vector<std::string> wrong;
    Ttela& form = player.start(tela::testing::ScriptedRandom::repeating({test.dice}));
    const auto board = [&] { return testforms::rowsOf(form.mat); };
    const auto drawn = [](const Picture& picture) {
        std::string out;
        for (const std::string& row : picture)
            out += "\n  " + row;
        return out;
    };
    int number = 0;
    for (const Step& step : test.steps) {
        const std::string at = "after step " + std::to_string(++number) + ": ";
        const Picture before = board();
        const tela::GameState state = form.game().state;
        const int lines = form.log.Lines().Count();
        const bool timing = form.Kronos.Enabled();
        switch (step.what) {
        case Do::type: player.type(step.key); break;
        case Do::tick: player.tick(); break;
        case Do::hideAndShow:
            player.hideAndShow();
            if (board() != before)
                wrong.push_back(at + "the board changed");
            if (form.game().state.playerCol != state.playerCol
                || form.game().state.playerRow != state.playerRow
                || form.game().state.direction != state.direction)
                wrong.push_back(at + "the player's state changed");
            if (form.log.Lines().Count() != lines)
                wrong.push_back(at + "the log changed");
            if (form.Kronos.Enabled() != timing)
                wrong.push_back(at + (timing ? "the timer stopped" : "the timer started"));
            break;
        }
        if (!step.board.empty() && board() != step.board)
            wrong.push_back(
                at + "the board reads" + drawn(board()) + "\nwhere it should read" + drawn(step.board));
        if (!step.score.empty() && form.score.Caption() != step.score)
            wrong.push_back(at + "the score shows \"" + form.score.Caption() + "\", not \""
                + std::string(step.score) + "\"");
        if (step.direction && form.game().state.direction != step.direction)
            wrong.push_back(
                at + "the direction is '" + form.game().state.direction + "', not '" + step.direction + "'");
        if (step.what == Do::tick && form.log.Lines().Count() != lines + 1)
            wrong.push_back(at + "the tick wrote " + std::to_string(form.log.Lines().Count() - lines)
                + " log lines, not one");
        if (ui::Application().Terminated())
            wrong.push_back(at + "the program ended");
    }
    return wrong;
}

} // namespace formcases
