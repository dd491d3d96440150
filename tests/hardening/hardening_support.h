// What the hardening tests share besides the form tests' helpers: dice that
// keep the game going, and keys sent the way the window system sends them, to
// the window, which routes them to the control with the focus.
#pragma once

#include "tests/window/form_support.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

namespace hardening {

// The enemy steps left and right along its row and never up or down. With the
// player kept to the top row, the two never meet, so no game-over box can
// open in a test that does not want one.
class SidewaysRandom final : public tela::Random {
public:
    void reseed() override { ++reseeds; }
    double draw() override
    {
        static constexpr double rolls[] = {0.1, 0.5, 0.9, 0.5, 0.5, 0.5, 0.9, 0.5};
        return rolls[next_++ % 8];
    }
    int reseeds = 0;

private:
    unsigned next_ = 0;
};

using formtest::board;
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

// The direction a typed character must set: the four steering letters, in
// lower case only, and anything else stops the player.
inline char expectedDirection(char32_t typed)
{
    switch (typed) {
    case U'a': return 'l';
    case U'd': return 'r';
    case U's': return 'd';
    case U'w': return 'u';
    default: return 'n';
    }
}

} // namespace hardening
