// SPDX-License-Identifier: MIT
#include "rules_fixture.h"

namespace tela::testing {
namespace {

struct Key {
    const char* name;
    char32_t typed;
    char direction;
};

class KeyMapping : public RulesTestWithParam<Key> { };

TEST_P(KeyMapping, SetsTheDirectionAndMovesNothing)
{
    game.startGame(18, 20);
    const int writes = window.cellWrites;
    game.steer(GetParam().typed);
    EXPECT_EQ(game.state.direction, GetParam().direction);
    EXPECT_EQ(window.cellWrites, writes);
    EXPECT_EQ(game.state.playerCol, 10);
    EXPECT_EQ(game.state.playerRow, 0);
}

INSTANTIATE_TEST_SUITE_P(Player, KeyMapping,
    ::testing::Values(Key {"a", U'a', 'l'}, Key {"d", U'd', 'r'}, Key {"s", U's', 'd'}, Key {"w", U'w', 'u'},
        Key {"UpperA", U'A', 'n'}, Key {"UpperD", U'D', 'n'}, Key {"UpperS", U'S', 'n'},
        Key {"UpperW", U'W', 'n'}, Key {"x", U'x', 'n'}, Key {"n", U'n', 'n'},
        // The direction codes themselves are not keys.
        Key {"l", U'l', 'n'}, Key {"r", U'r', 'n'}, Key {"u", U'u', 'n'}, Key {"Space", U' ', 'n'},
        Key {"Enter", U'\r', 'n'}, Key {"LineFeed", U'\n', 'n'}, Key {"Tab", U'\t', 'n'},
        Key {"Nul", U'\0', 'n'}, Key {"Escape", U'\x1b', 'n'}, Key {"Backspace", U'\b', 'n'},
        Key {"Delete", U'\x7f', 'n'}, Key {"Digit", U'1', 'n'},
        // Characters whose low byte is a steering letter must not pass for it.
        Key {"ABreve", U'\u0103', 'n'}, Key {"SCaron", U'\u0161', 'n'}, Key {"DCaron", U'\u0164', 'n'},
        Key {"WCircumflex", U'\u0177', 'n'}, Key {"AAcute", U'\u00e1', 'n'},
        Key {"FullwidthA", U'\uff41', 'n'}, Key {"Emoji", U'\U0001F600', 'n'}),
    CaseName {});

// One player step on an open board. The player stands at (col, row) on a cell that
// holds `held` (normally "P"; "F" or "~" once the enemy has stepped onto it), and
// the neighbour it heads for holds `target` unless it lies outside the board.
struct Step {
    const char* name;
    int col;
    int row;
    char direction;
    bool moves;
    char target = '*';
    char held = 'P';
    // Walls on the three other neighbours, which must not hold the player back.
    bool wallsAround = false;
};

struct Offset {
    int col = 0;
    int row = 0;
};

Offset offsetOf(char direction)
{
    switch (direction) {
    case 'l': return {-1, 0};
    case 'r': return {+1, 0};
    case 'u': return {0, -1};
    case 'd': return {0, +1};
    default: return {};
    }
}

bool onBoard(int col, int row)
{
    return col >= 0 && col < FakeWindow::cols && row >= 0 && row < FakeWindow::rows;
}

class PlayerStep : public RulesTestWithParam<Step> { };

TEST_P(PlayerStep, MovesOrStays)
{
    const Step& step = GetParam();
    const Offset toward = offsetOf(step.direction);
    Picture before = with(openBoard(), {{step.col, step.row, step.held}});
    const int tc = step.col + toward.col;
    const int tr = step.row + toward.row;
    if (onBoard(tc, tr))
        before = with(before, {{tc, tr, step.target}});
    if (step.wallsAround)
        for (const char other : {'l', 'r', 'u', 'd'}) {
            const Offset away = offsetOf(other);
            if (other != step.direction && onBoard(step.col + away.col, step.row + away.row))
                before = with(before, {{step.col + away.col, step.row + away.row, 'X'}});
        }
    lay(before);
    game.state.playerCol = step.col;
    game.state.playerRow = step.row;
    game.state.direction = step.direction;

    game.movePlayer();

    if (step.moves) {
        EXPECT_EQ(window.picture(), with(before, {{step.col, step.row, '.'}, {tc, tr, 'P'}}));
        EXPECT_EQ(game.state.playerCol, tc);
        EXPECT_EQ(game.state.playerRow, tr);
    } else {
        EXPECT_EQ(window.picture(), before);
        EXPECT_EQ(window.cellWrites, 0);
        EXPECT_EQ(game.state.playerCol, step.col);
        EXPECT_EQ(game.state.playerRow, step.row);
    }
    EXPECT_EQ(game.state.direction, step.direction);
    EXPECT_TRUE(window.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Player, PlayerStep,
    ::testing::Values(
        // Into a dot, each way.
        Step {"LeftOntoDot", 9, 8, 'l', true}, Step {"RightOntoDot", 9, 8, 'r', true},
        Step {"UpOntoDot", 9, 8, 'u', true}, Step {"DownOntoDot", 9, 8, 'd', true},
        // Anything but "X" is free, and the cell entered is overwritten.
        Step {"OntoTrail", 9, 8, 'r', true, '~'}, Step {"OntoClearedCell", 9, 8, 'l', true, '.'},
        Step {"OntoEnemy", 9, 8, 'd', true, 'F'}, Step {"OntoLowerCaseX", 9, 8, 'u', true, 'x'},
        // Walls stop the player, and only the wall it heads for.
        Step {"LeftIntoWall", 9, 8, 'l', false, 'X'}, Step {"RightIntoWall", 9, 8, 'r', false, 'X'},
        Step {"UpIntoWall", 9, 8, 'u', false, 'X'}, Step {"DownIntoWall", 9, 8, 'd', false, 'X'},
        Step {"LeftBetweenWalls", 9, 8, 'l', true, '*', 'P', true},
        Step {"RightBetweenWalls", 9, 8, 'r', true, '*', 'P', true},
        Step {"UpBetweenWalls", 9, 8, 'u', true, '*', 'P', true},
        Step {"DownBetweenWalls", 9, 8, 'd', true, '*', 'P', true},
        // The edges stop the player although outside reads as free.
        Step {"LeftAtColumn0", 0, 8, 'l', false}, Step {"RightAtColumn19", 19, 8, 'r', false},
        Step {"UpAtRow0", 9, 0, 'u', false}, Step {"DownAtRow17", 9, 17, 'd', false},
        Step {"UpAtTopLeftCorner", 0, 0, 'u', false}, Step {"LeftAtTopLeftCorner", 0, 0, 'l', false},
        Step {"DownAtBottomRightCorner", 19, 17, 'd', false},
        Step {"RightAtBottomRightCorner", 19, 17, 'r', false},
        // ... but not from leaving them.
        Step {"RightFromColumn0", 0, 8, 'r', true}, Step {"LeftFromColumn19", 19, 8, 'l', true},
        Step {"DownFromRow0", 9, 0, 'd', true}, Step {"UpFromRow17", 9, 17, 'u', true},
        Step {"IntoColumn19", 18, 8, 'r', true}, Step {"IntoRow17", 9, 16, 'd', true},
        // Codes that do not move.
        Step {"Still", 9, 8, 'n', false}, Step {"Start", 9, 8, 'D', false},
        // The cell left is cleared whatever the enemy had made of it.
        Step {"LeavingTheEnemy", 9, 8, 'r', true, '*', 'F'},
        Step {"LeavingATrail", 9, 8, 'u', true, '*', '~'}),
    CaseName {});

TEST_F(RulesTest, StandsStillUntilTheFirstKey)
{
    game.startGame(18, 20);
    for (int i = 0; i < 3; ++i)
        game.movePlayer();
    EXPECT_EQ(window.picture(), startPicture);

    // Below the start is a wall, so "s" shows nothing either.
    game.steer(U's');
    game.movePlayer();
    EXPECT_EQ(window.picture(), startPicture);
    EXPECT_EQ(game.state.playerRow, 0);
}

TEST_F(RulesTest, KeepsGoingUntilAWallThenAnotherKey)
{
    game.startGame(18, 20);
    game.steer(U'd');
    for (int i = 0; i < 6; ++i)
        game.movePlayer();
    EXPECT_EQ(window.picture()[0], "*****X****....PX****");
    EXPECT_EQ(game.state.playerCol, 14);
    EXPECT_EQ(game.state.direction, 'r');

    // Walking back over its own path leaves the cells empty.
    game.steer(U'a');
    for (int i = 0; i < 3; ++i)
        game.movePlayer();
    EXPECT_EQ(window.picture()[0], "*****X****.P...X****");

    game.steer(U'x');
    game.movePlayer();
    game.movePlayer();
    EXPECT_EQ(game.state.playerCol, 11);

    game.steer(U'd');
    game.movePlayer();
    EXPECT_EQ(window.picture()[0], "*****X****..P..X****");
    EXPECT_EQ(window.picture(),
        with(startPicture, {{10, 0, '.'}, {11, 0, '.'}, {12, 0, 'P'}, {13, 0, '.'}, {14, 0, '.'}}));
}

} // namespace
} // namespace tela::testing
