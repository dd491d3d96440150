// What the tests of the game's form share: the widgets behind its controls, the
// board as rows of text, showing the form as the active window, and running the
// program's message loop with a time limit.
#pragma once

#include "tests/support/fake_random.h"
#include "tests/support/qt_support.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace formtest {

using support::BoxAnswerer;
using support::widget;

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
