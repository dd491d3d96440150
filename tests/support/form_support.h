// SPDX-License-Identifier: MIT
// What the tests of the game's form share: a fresh application for each case,
// the widgets behind its controls, the board as rows of text, showing the form
// as the active window, and running the program's message loop with a time
// limit.
#pragma once

#include "tests/support/fake_random.h"
#include "tests/support/qt_support.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace formtest {

using support::BoxAnswerer;
using support::widget;

// A fresh application for one test case, and the game's form in it. The form
// keeps its dice; the session points at them, so that the test can watch them.
class Session {
public:
    Session() { application_.Initialize(); }

    Ttela& createForm(std::unique_ptr<tela::testing::ScriptedRandom> dice)
    {
        dice_ = dice.get();
        return application_.CreateForm<Ttela>(std::move(dice));
    }
    const tela::testing::ScriptedRandom& dice() const { return *dice_; }

private:
    ui::TApplication application_;
    tela::testing::ScriptedRandom* dice_ = nullptr;
};

// One character a cell, "." for a cleared one.
inline std::vector<std::string> board(const Ttela& form)
{
    std::vector<std::string> rows;
    for (int r = 0; r < form.mat.RowCount(); ++r) {
        std::string row;
        for (int c = 0; c < form.mat.ColCount(); ++c) {
            const std::string_view text = form.mat.Cells(c, r);
            row += text.empty() ? '.' : text[0];
        }
        rows.push_back(row);
    }
    return rows;
}

// Shows the form and waits until it is the active window, its grid focused.
[[nodiscard]] inline bool showActive(Ttela& form)
{
    form.Show();
    QWidget& window = widget(form);
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window) && QApplication::focusWidget() == &widget(form.mat);
}

// Runs the message loop as the program does, with `act` run from inside it.
// True if the program ended by itself within `timeoutMs`; otherwise the loop is
// ended from outside, without marking the program terminated.
[[nodiscard]] inline bool runsToTermination(const std::function<void()>& act, int timeoutMs = 5000)
{
    const support::LoopGuard guard(timeoutMs);
    QTimer::singleShot(0, guard.scope(), act);
    ui::Application().Run();
    return !guard.fired();
}

} // namespace formtest
