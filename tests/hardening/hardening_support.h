// SPDX-License-Identifier: MIT
// What the hardening tests share besides the form tests' helpers: dice that
// keep the game going, keys sent the way the window system sends them, to the
// window, which routes them to the control with the focus, and the directions
// typed characters set.
#pragma once

#include "tests/support/form_support.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include <memory>

namespace hardening {

// The enemy steps left and right along its row and never up or down. With the
// player kept to the top row, the two never meet, so no game-over box can
// open in a test that does not want one.
inline std::unique_ptr<tela::testing::ScriptedRandom> sidewaysRandom()
{
    return tela::testing::ScriptedRandom::repeating({{-1, 0}, {+1, 0}, {0, 0}, {+1, 0}});
}

using formtest::board;
using formtest::BoxAnswerer;
using formtest::runsToTermination;
using formtest::showActive;
using formtest::widget;

// A key pressed and released on the form's window, as the window system
// delivers it: the window hands it to its focus widget.
inline void press(Ttela& form, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QWindow* window = widget(form).windowHandle();
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window, &up);
}

// The directions typed characters must set: the four steering letters, in
// lower case only. Any other character typed stops the player.
struct Steering {
    char32_t typed;
    char direction;
};
inline constexpr Steering steering[] = {{U'a', 'l'}, {U'd', 'r'}, {U's', 'd'}, {U'w', 'u'}};
inline constexpr char stopped = 'n';

} // namespace hardening
