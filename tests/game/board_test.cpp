#include "fake_window.h"

#include <gtest/gtest.h>

namespace tela::testing {
namespace {

TEST(StartOfGame, LaysTheBoardAsDrawn)
{
    FakeWindow window;
    ScriptedRandom random;
    Game game(window, random);
    game.startGame(18, 20);
    const std::vector<std::string> expected = {
        "*****X****P****X****", "*******XXXXXXX******", "*****X*********X****", "*******XXXXXXX******",
        "*****X*********X****", "*******XXXXXXX******", "*****X*********X****", "*******XX*X*XX***F**",
        "*****X*********X****", "*******XX*X*XX******", "*****X*********X****", "*******XXXXXXX******",
        "*****X*********X****", "*******XXXXXXX******", "*****X*********X****", "*******XXXXXXX******",
        "*****X*********X****", "*******XXXXXXX******",
    };
    EXPECT_EQ(window.picture(), expected);
}

}  // namespace
}  // namespace tela::testing
