// SPDX-License-Identifier: MIT
#include "rules_fixture.h"

#include <climits>

namespace tela::testing {
namespace {

TEST_F(RulesTest, StartOfGameLaysTheBoardAsDrawn)
{
    game.startGame(18, 20);
    EXPECT_EQ(window.picture(), startPicture);
    // A cross-check of the picture above, which was typed by hand.
    EXPECT_EQ(window.count("X"), 77);
    EXPECT_EQ(window.count("*"), 281);
    EXPECT_EQ(window.count("P"), 1);
    EXPECT_EQ(window.count("F"), 1);
}

TEST_F(RulesTest, StartOfGameSetsTheStateAndOverwritesEveryCell)
{
    window.cells.assign(window.cells.size(), "junk");
    game.state = {3, 4, 2, 1, dir::right};
    game.startGame(18, 20);
    EXPECT_EQ(window.picture(), startPicture);
    EXPECT_EQ(game.state.rowCount, 18);
    EXPECT_EQ(game.state.colCount, 20);
    EXPECT_EQ(game.state.playerRow, 0);
    EXPECT_EQ(game.state.playerCol, 10);
    EXPECT_EQ(game.state.direction, 'D');
    EXPECT_TRUE(window.calls.empty());
}

struct Position {
    const char* name;
    int col;
    int row;
};

class ReadOutside : public RulesTestWithParam<Position> { };

// The fake window throws if it is asked about a cell outside the board, so this
// also shows that such reads never reach the window.
TEST_P(ReadOutside, YieldsTheEmptyTextAndChangesNothing)
{
    game.startGame(18, 20);
    const int writes = window.cellWrites;
    EXPECT_EQ(game.readCell(GetParam().col, GetParam().row), "");
    EXPECT_EQ(window.picture(), startPicture);
    EXPECT_EQ(window.cellWrites, writes);
}

INSTANTIATE_TEST_SUITE_P(Board, ReadOutside,
    ::testing::Values(Position {"LeftOfColumn0", -1, 5}, Position {"RightOfColumn19", 20, 5},
        Position {"AboveRow0", 5, -1}, Position {"BelowRow17", 5, 18},
        Position {"AboveTheTopLeftCorner", -1, -1}, Position {"BelowTheBottomRightCorner", 20, 18},
        Position {"FarLeft", INT_MIN, 0}, Position {"FarDown", 0, INT_MAX}),
    CaseName {});

// The cells on the board's rim are inside it: an off-by-one in the bounds would
// read them as empty.
TEST_F(RulesTest, ReadsTheCellsOnTheRim)
{
    lay(with(openBoard(), {{0, 0, 'X'}, {19, 0, 'P'}, {0, 17, 'F'}, {19, 17, '~'}, {19, 8, '.'}}));
    EXPECT_EQ(cell(0, 0), "X");
    EXPECT_EQ(cell(19, 0), "P");
    EXPECT_EQ(cell(0, 17), "F");
    EXPECT_EQ(cell(19, 17), "~");
    EXPECT_EQ(cell(19, 8), "");
    EXPECT_EQ(cell(0, 8), "*");
}

TEST_F(RulesTest, WritingTheEmptyTextClearsACell)
{
    game.startGame(18, 20);
    game.writeCell(5, 0, "");
    EXPECT_EQ(cell(5, 0), "");
    EXPECT_EQ(window.picture(), with(startPicture, {{5, 0, '.'}}));
}

} // namespace
} // namespace tela::testing
