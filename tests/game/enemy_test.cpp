// SPDX-License-Identifier: MIT
#include "rules_fixture.h"

#include <cmath>
#include <limits>

namespace tela::testing {
namespace {

// Checks the enemy's step: how two rolls become an offset, where that offset carries "F", and when
// the game ends as a result. Most tests lay out a board, script the rolls, run a step and then
// compare the picture, the log and the calls made to the window. The rolls have to be scripted
// before the step that draws them. Tests that go through a whole tick also depend on the player
// moving before the enemy, since the player's step can wipe the enemy off the board. The
// expectations treat the board's text as what counts: an enemy that has been overwritten is gone,
// and a player that has been overwritten is not noticed.
double below(double x)
{
    // For the positive thresholds used here, stepping toward 0.0 gives the largest double still
    // under x, so a comparison with the wrong strictness or a slightly different constant shows
    // up.
    return std::nextafter(x, 0.0);
}

struct Roll {
    const char* name;
    double roll;
    int offset;
};

class RollOffset : public ::testing::TestWithParam<Roll> { };

// Each threshold belongs to the range above it: a roll under 0.4 gives -1, from 0.4 up to but not
// including 0.6 gives 0, and from 0.6 gives +1.
TEST_P(RollOffset, FallsOnTheRightSideOfTheThresholds)
{
    EXPECT_EQ(offsetForRoll(GetParam().roll), GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Enemy, RollOffset,
    ::testing::Values(Roll {"Zero", 0.0, -1}, Roll {"Tiniest", std::numeric_limits<double>::denorm_min(), -1},
        Roll {"JustBelowPoint4", below(0.4), -1}, Roll {"ExactlyPoint4", 0.4, 0}, Roll {"Half", 0.5, 0},
        Roll {"JustBelowPoint6", below(0.6), 0}, Roll {"ExactlyPoint6", 0.6, +1},
        Roll {"JustBelowOne", below(1.0), +1}),
    CaseName {});

// One enemy step from (9, 8) on an open board, for each pair of rolls: dx comes
// from the first, dy from the second. A step down repeats within the step until the
// bounds refuse it, leaving a trail behind.
struct EnemyStep {
    const char* name;
    double a;
    double b;
    // The text of dx alone; dy is never logged, so "Up", "Still" and "Down" all expect "0".
    const char* logged;
    int endCol;
    int endRow;
    // How many "~" cells the step leaves, one for each cell the enemy quits. Rolling down from row
    // 8 to row 16 quits rows 8 to 15, hence 8; standing still leaves 0.
    int trail;
};

class EnemyRolls : public RulesTestWithParam<EnemyStep> { };

TEST_P(EnemyRolls, MoveTheEnemyAndLogDx)
{
    const EnemyStep& step = GetParam();
    lay(openBoard({{9, 8, 'F'}}));
    random.rolls = {step.a, step.b};

    game.moveEnemy();

    EXPECT_EQ(cell(step.endCol, step.endRow), "F");
    EXPECT_EQ(window.count("F"), 1);
    EXPECT_EQ(window.count("~"), step.trail);
    // The start cell turns into trail as soon as the enemy leaves it, and only the case that
    // stands still keeps its "F" there.
    EXPECT_EQ(cell(9, 8), step.trail == 0 ? "F" : "~");
    EXPECT_EQ(window.log, (std::vector<std::string> {"log", step.logged}));
    EXPECT_EQ(random.reseeds, 1);
    EXPECT_TRUE(random.allDrawn());
    expectGameGoesOn();
}

// Sideways drift adds up on the way down: "DownLeft" makes eight moves, from column 9 to column 1,
// and "DownRight" reaches column 17. Steps up or sideways happen just once.
INSTANTIATE_TEST_SUITE_P(Enemy, EnemyRolls,
    ::testing::Values(EnemyStep {"UpLeft", 0.1, 0.1, "-1", 8, 7, 1}, EnemyStep {"Up", 0.5, 0.1, "0", 9, 7, 1},
        EnemyStep {"UpRight", 0.9, 0.1, "1", 10, 7, 1}, EnemyStep {"Left", 0.1, 0.5, "-1", 8, 8, 1},
        EnemyStep {"Still", 0.5, 0.5, "0", 9, 8, 0}, EnemyStep {"Right", 0.9, 0.5, "1", 10, 8, 1},
        EnemyStep {"DownLeft", 0.1, 0.9, "-1", 1, 16, 8}, EnemyStep {"Down", 0.5, 0.9, "0", 9, 16, 8},
        EnemyStep {"DownRight", 0.9, 0.9, "1", 17, 16, 8},
        EnemyStep {"ExactlyPoint6AndPoint4", 0.6, 0.4, "1", 10, 8, 1},
        EnemyStep {"JustBelowPoint4AndPoint6", below(0.4), below(0.6), "-1", 8, 8, 1},
        EnemyStep {"ExactlyPoint4AndJustBelowOne", 0.4, below(1.0), "0", 9, 16, 8},
        EnemyStep {"ZeroAndExactlyPoint6", 0.0, 0.6, "-1", 1, 16, 8}),
    CaseName {});

TEST_F(RulesTest, FirstTickRollingDownCarriesTheEnemyToRow16)
{
    game.startGame(18, 20);
    random.push(0, +1);
    tick();
    Picture expected = with(startPicture, {{17, 16, 'F'}});
    // The enemy starts at (17, 7), so its trail covers rows 7 to 15 and the "F" rests in row 16.
    for (int r = 7; r <= 15; ++r)
        expected = with(expected, {{17, r, '~'}});
    EXPECT_EQ(window.picture(), expected);
    EXPECT_EQ(window.score, "0");
    EXPECT_EQ(window.log, (std::vector<std::string> {"log", "0"}));
    expectGameGoesOn();
}

TEST_F(RulesTest, DiagonalDownStopsAtColumn18)
{
    game.startGame(18, 20);
    random.push(+1, +1);
    game.moveEnemy();
    // One move only: from (17, 7) to (18, 8). The repeat within the same step would enter column
    // 19, which is refused.
    const Picture moved = with(startPicture, {{17, 7, '~'}, {18, 8, 'F'}});
    EXPECT_EQ(window.picture(), moved);

    // Comparing the write count as well as the picture catches a refused move that rewrites cells
    // with the text they already hold.
    const int writes = window.cellWrites;
    random.push(+1, +1);
    game.moveEnemy();
    EXPECT_EQ(window.picture(), moved);
    EXPECT_EQ(window.cellWrites, writes);
    expectGameGoesOn();
}

// A move the walls or the bounds refuse writes nothing and, unless the target
// holds "P", does not end the game.
struct Refusal {
    const char* name;
    Picture board;
    int dx;
    int dy;
};

class RefusedMove : public RulesTestWithParam<Refusal> { };

TEST_P(RefusedMove, WritesNothing)
{
    lay(GetParam().board);
    random.push(GetParam().dx, GetParam().dy);
    game.moveEnemy();
    EXPECT_EQ(window.picture(), GetParam().board);
    EXPECT_EQ(window.cellWrites, 0);
    // A refused move is still logged: the heading "log" plus one line for dx.
    EXPECT_EQ(window.log.size(), 2u);
    expectGameGoesOn();
}

// "WallOnTheStartBoard" moves the enemy to (16, 8) so that the wall at (15, 8) is on its left.
INSTANTIATE_TEST_SUITE_P(Enemy, RefusedMove,
    ::testing::Values(Refusal {"WallToTheLeft", openBoard({{9, 8, 'F'}, {8, 8, 'X'}}), -1, 0},
        Refusal {"WallUpLeft", openBoard({{9, 8, 'F'}, {8, 7, 'X'}}), -1, -1},
        Refusal {"WallBelow", openBoard({{9, 8, 'F'}, {9, 9, 'X'}}), 0, +1},
        Refusal {"WallOnTheStartBoard", with(startPicture, {{17, 7, '*'}, {16, 8, 'F'}}), -1, 0},
        // Outside reads as empty, yet the bounds refuse it.
        Refusal {"LeftOfColumn0", openBoard({{0, 8, 'F'}}), -1, 0},
        Refusal {"AboveRow0", openBoard({{9, 0, 'F'}}), 0, -1},
        // The enemy keeps off column 19 and row 17 although they are on the board.
        Refusal {"IntoColumn19", openBoard({{18, 8, 'F'}}), +1, 0},
        Refusal {"IntoRow17", openBoard({{9, 16, 'F'}}), 0, +1},
        Refusal {"IntoTheCorner", openBoard({{18, 16, 'F'}}), +1, +1},
        // The player beside it, but not where the roll points.
        Refusal {"PlayerBesideRollAway", openBoard({{18, 5, 'F'}, {19, 5, 'P'}}), +1, +1},
        Refusal {"PlayerBelowRollAside", openBoard({{5, 16, 'F'}, {5, 17, 'P'}}), -1, +1}),
    CaseName {});

TEST_F(RulesTest, StandingStillLeavesNoTrail)
{
    game.startGame(18, 20);
    random.push(0, 0);
    game.moveEnemy();
    EXPECT_EQ(window.picture(), startPicture);
    expectGameGoesOn();
}

// The enemy blocked by the bounds from stepping onto the player ends the game; the
// enemy stays where it is.
struct Blocked {
    const char* name;
    int enemyCol;
    int enemyRow;
    int playerCol;
    int playerRow;
    int dx;
    int dy;
};

class BlockedByThePlayer : public RulesTestWithParam<Blocked> { };

// The game ends on what the refused target cell holds, so the picture must come out unchanged,
// with both "F" and "P" still in place.
TEST_P(BlockedByThePlayer, EndsTheGameOnce)
{
    const Blocked& b = GetParam();
    const Picture board = openBoard({{b.enemyCol, b.enemyRow, 'F'}, {b.playerCol, b.playerRow, 'P'}});
    lay(board);
    random.push(b.dx, b.dy);
    game.moveEnemy();
    expectGameOverOnce();
    EXPECT_EQ(window.picture(), board);
    EXPECT_EQ(window.log.size(), 2u);
}

// Every target here lies in column 19 or row 17, where the enemy may not go. A player on a cell
// the enemy can enter is simply overwritten, without a game over.
INSTANTIATE_TEST_SUITE_P(Enemy, BlockedByThePlayer,
    ::testing::Values(Blocked {"Right", 18, 5, 19, 5, +1, 0}, Blocked {"DownRight", 18, 5, 19, 6, +1, +1},
        Blocked {"UpRight", 18, 5, 19, 4, +1, -1}, Blocked {"Down", 5, 16, 5, 17, 0, +1},
        Blocked {"DownLeft", 5, 16, 4, 17, -1, +1}, Blocked {"IntoTheCorner", 18, 16, 19, 17, +1, +1}),
    CaseName {});

// The board breaks the one-enemy rule on purpose: a second enemy further down is
// the only way to see that the game over leaves the rest of the scan to run.
TEST_F(RulesTest, GameOverLetsTheScanRunOn)
{
    lay(openBoard({{18, 5, 'F'}, {19, 5, 'P'}, {3, 10, 'F'}}));
    random.push(+1, 0);
    game.moveEnemy();
    expectGameOverOnce();
    // The first enemy, in row 5, ends the game, yet the one in row 10 still takes its step right
    // with the same dx.
    EXPECT_EQ(cell(3, 10), "~");
    EXPECT_EQ(cell(4, 10), "F");
}

TEST_F(RulesTest, RollingDownOntoThePlayerInRow17EndsTheGame)
{
    lay(openBoard({{5, 10, 'F'}, {5, 17, 'P'}}));
    random.push(0, +1);
    game.moveEnemy();
    EXPECT_EQ(cell(5, 16), "F");
    // Rows 10 to 15 become trail. The next repeat aims at row 17, is refused by the bounds and
    // finds "P" there, which ends the game.
    EXPECT_EQ(window.count("~"), 6);
    expectGameOverOnce();
}

TEST_F(RulesTest, RollingDownOverThePlayerLeavesATrailThere)
{
    lay(openBoard({{5, 10, 'F'}, {5, 12, 'P'}}));
    random.push(0, +1);
    game.moveEnemy();
    EXPECT_EQ(cell(5, 16), "F");
    EXPECT_EQ(cell(5, 12), "~");
    // Only the text "P" is lost; the stored position stays, so the player's next step still starts
    // from (5, 12).
    EXPECT_EQ(game.state.playerRow, 12);
    expectGameGoesOn();
}

TEST_F(RulesTest, EnemyOnThePlayerThenThePlayerMovesAway)
{
    lay(openBoard({{3, 4, 'F'}, {4, 4, 'P'}}));
    random.push(+1, 0);
    tick();
    // No key has been pressed, so the player stands still while the enemy enters its cell and
    // replaces the "P".
    EXPECT_EQ(window.picture(), openBoard({{3, 4, '~'}, {4, 4, 'F'}}));
    EXPECT_EQ(game.state.playerCol, 4);
    EXPECT_EQ(game.state.playerRow, 4);
    expectGameGoesOn();

    // The player's step clears the enemy's cell, so the enemy step finds no enemy.
    game.steer(U's');
    random.push(+1, 0);
    tick();
    EXPECT_EQ(window.picture(), openBoard({{3, 4, '~'}, {4, 4, '.'}, {4, 5, 'P'}}));
    expectGameOverOnce();
    // The heading plus one line for each of the two ticks: the step that finds no enemy logs its
    // dx too.
    EXPECT_EQ(window.log.size(), 3u);
}

TEST_F(RulesTest, EnemyOnThePlayerMovesOnAndThePlayerShowsAgain)
{
    lay(openBoard({{3, 4, 'F'}, {4, 4, 'P'}}));
    random.push(+1, 0);
    tick();
    random.push(+1, 0);
    tick();
    // The enemy leaves trail on the player's cell, so no "P" is visible although the player is
    // still at (4, 4).
    EXPECT_EQ(window.picture(), openBoard({{3, 4, '~'}, {4, 4, '~'}, {5, 4, 'F'}}));

    game.steer(U's');
    random.push(0, 0);
    tick();
    // The player's step clears the cell it leaves, trail included, and writes "P" at the new one,
    // which brings it back into view.
    EXPECT_EQ(window.picture(), openBoard({{3, 4, '~'}, {4, 4, '.'}, {4, 5, 'P'}, {5, 4, 'F'}}));
    expectGameGoesOn();
}

TEST_F(RulesTest, PlayerWalkingOntoTheEnemyEndsTheGameInTheSameTick)
{
    lay(openBoard({{9, 8, 'P'}, {10, 8, 'F'}}));
    game.steer(U'd');
    random.push(0, 0);
    tick();
    // The player moves first and overwrites the "F"; the enemy step of that same tick then finds
    // no enemy and ends the game.
    EXPECT_EQ(window.picture(), openBoard({{9, 8, '.'}, {10, 8, 'P'}}));
    EXPECT_EQ(window.score, "1");
    EXPECT_EQ(window.log, (std::vector<std::string> {"log", "0"}));
    expectGameOverOnce();
}

TEST_F(RulesTest, NoEnemyOnTheBoardEndsTheGameOnce)
{
    lay(openBoard({{9, 8, 'P'}}));
    random.push(+1, 0);
    game.moveEnemy();
    expectGameOverOnce();
    EXPECT_EQ(window.log, (std::vector<std::string> {"log", "1"}));
    EXPECT_EQ(window.picture(), openBoard({{9, 8, 'P'}}));
}

TEST_F(RulesTest, EveryEnemyStepLogsOneLine)
{
    game.startGame(18, 20);
    random.push(-1, 0);
    random.push(0, -1);
    // From (16, 6) this roll goes through (17, 7) to (18, 8) in a single step, yet adds only one
    // line to the log.
    random.push(+1, +1);
    random.push(+1, 0); // refused: the enemy stands in column 18 by now
    random.push(-1, +1);
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(window.log, (std::vector<std::string> {"log", "-1", "0", "1", "1", "-1"}));
    EXPECT_EQ(random.reseeds, 5);
    expectGameGoesOn();
}

// Uses its own tracing dice instead of the fixture's, because the order of calls matters here and
// not just their number: "r" marks a reseed and "d" a draw, so each step must read "rdd".
TEST(EnemyDice, AreReseededOncePerStepBeforeTheDraws)
{
    FakeWindow window;
    TracingRandom random;
    Game game(window, random);
    game.startGame(18, 20);
    for (int i = 0; i < 3; ++i) {
        random.push(0, 0);
        game.moveEnemy();
    }
    EXPECT_EQ(random.trace, "rddrddrdd");
}

// Calls the game over directly, without an enemy step, to show that it leaves the board as it was.
TEST_F(RulesTest, GameOverStopsTheTimerShowsTheBoxThenTerminates)
{
    game.startGame(18, 20);
    game.gameOver();
    expectGameOverOnce();
    EXPECT_EQ(window.timerStops, 1);
    EXPECT_EQ(window.terminations, 1);
    EXPECT_EQ(window.picture(), startPicture);
}

} // namespace
} // namespace tela::testing
