// SPDX-License-Identifier: MIT
#include "rules_fixture.h"

#include <cstddef>

namespace tela::testing {
namespace {

TEST_F(RulesTest, ScoreIsZeroAtTheStart)
{
    game.startGame(18, 20);
    game.updateScore();
    EXPECT_EQ(window.score, "0");
    EXPECT_EQ(window.picture(), startPicture);
}

// A board of dots with `cleared` empty cells and `trail` trail cells, spread over
// the board from the last cell on so that the rim and the last row are counted too.
struct Count {
    const char* name;
    int cleared;
    int trail;
    const char* shown;
};

class ScoreCount : public RulesTestWithParam<Count> { };

TEST_P(ScoreCount, ShowsClearedLessTrail)
{
    const Count& count = GetParam();
    window.cells.assign(window.cells.size(), "*");
    constexpr int size = FakeWindow::cols * FakeWindow::rows;
    for (int k = 0; k < count.cleared + count.trail; ++k)
        window.cells[static_cast<std::size_t>((size - 1 + 7 * k) % size)] = k < count.cleared ? "" : "~";
    ASSERT_EQ(window.count(""), count.cleared);
    ASSERT_EQ(window.count("~"), count.trail);

    game.updateScore();
    EXPECT_EQ(window.score, count.shown);
}

INSTANTIATE_TEST_SUITE_P(Score, ScoreCount,
    ::testing::Values(Count {"Nothing", 0, 0, "0"}, Count {"OneClearedInTheLastCell", 1, 0, "1"},
        Count {"OneTrailInTheLastCell", 0, 1, "-1"}, Count {"FiveClearedSevenTrail", 5, 7, "-2"},
        Count {"SevenClearedFiveTrail", 7, 5, "2"}, Count {"TwelveClearedThreeTrail", 12, 3, "9"},
        Count {"AsManyOfEach", 180, 180, "0"}, Count {"AllCleared", 360, 0, "360"},
        Count {"AllTrail", 0, 360, "-360"}),
    CaseName {});

TEST_F(RulesTest, OnlyEmptyAndTrailCellsCount)
{
    // Texts that look like the counted ones but are not, exactly.
    const std::vector<std::string> others = {"P", "F", "*", "X", " ", "~~", "~ ", "x", "-"};
    for (std::size_t i = 0; i < window.cells.size(); ++i)
        window.cells[i] = others[i % others.size()];
    game.updateScore();
    EXPECT_EQ(window.score, "0");
}

TEST_F(RulesTest, ScoreShownAfterATickLeavesOutThatTicksEnemyStep)
{
    game.startGame(18, 20);
    random.push(0, +1);
    tick();
    EXPECT_EQ(window.score, "0");
    EXPECT_EQ(window.count("~"), 9);

    random.push(0, 0);
    tick();
    EXPECT_EQ(window.score, "-9");
}

// A piece walks right across one counted cell from the cell before it, the
// score shown before each step. The player leaves cleared cells, so a trail
// cell it crosses raises the score by 2; the enemy leaves trail, so an empty
// cell it crosses lowers the score by 2.
struct Crossing {
    const char* name;
    char piece;
    char crossed;
    std::vector<std::string> shown;
    char left;
};

class ScoreCrossing : public RulesTestWithParam<Crossing> { };

TEST_P(ScoreCrossing, FollowsThePiece)
{
    const Crossing& crossing = GetParam();
    lay(openBoard({{3, 3, crossing.piece}, {4, 3, crossing.crossed}}));
    game.steer(U'd');
    std::vector<std::string> shown;
    for (int i = 0; i < 3; ++i) {
        game.updateScore();
        shown.push_back(window.score);
        if (crossing.piece == 'P') {
            game.movePlayer();
        } else {
            random.push(+1, 0);
            game.moveEnemy();
        }
    }
    EXPECT_EQ(shown, crossing.shown);
    const std::string walked {crossing.left, crossing.left, crossing.left, crossing.piece};
    EXPECT_EQ(window.picture()[3].substr(3, 4), walked);
}

INSTANTIATE_TEST_SUITE_P(Score, ScoreCrossing,
    ::testing::Values(Crossing {"PlayerOverATrail", 'P', '~', {"-1", "1", "2"}, '.'},
        Crossing {"EnemyOverAnEmptyCell", 'F', '.', {"1", "-1", "-2"}, '~'}),
    CaseName {});

} // namespace
} // namespace tela::testing
