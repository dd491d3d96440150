// SPDX-License-Identifier: MIT
// A fixture for the rules: a fake window, scripted dice and a game over them, and
// boards written as pictures of rows, one character a cell, "." for a cleared cell.
#pragma once

#include "fake_window.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace tela::testing {

using Picture = std::vector<std::string>;

// The board as the start of game lays it out.
inline const Picture startPicture = {
    "*****X****P****X****", // 0
    "*******XXXXXXX******", // 1
    "*****X*********X****", // 2
    "*******XXXXXXX******", // 3
    "*****X*********X****", // 4
    "*******XXXXXXX******", // 5
    "*****X*********X****", // 6
    "*******XX*X*XX***F**", // 7
    "*****X*********X****", // 8
    "*******XX*X*XX******", // 9
    "*****X*********X****", // 10
    "*******XXXXXXX******", // 11
    "*****X*********X****", // 12
    "*******XXXXXXX******", // 13
    "*****X*********X****", // 14
    "*******XXXXXXX******", // 15
    "*****X*********X****", // 16
    "*******XXXXXXX******", // 17
};

struct Mark {
    int col = 0;
    int row = 0;
    char text = '*';
};

// `picture` with some cells changed.
inline Picture with(Picture picture, std::initializer_list<Mark> marks)
{
    for (const Mark& mark : marks)
        picture.at(static_cast<std::size_t>(mark.row)).at(static_cast<std::size_t>(mark.col)) = mark.text;
    return picture;
}

// A board of dots only, with some cells changed: room to move in every direction.
inline Picture openBoard(std::initializer_list<Mark> marks = {})
{
    return with(Picture(FakeWindow::rows, std::string(FakeWindow::cols, '*')), marks);
}

template <class Base> class RulesFixture : public Base {
protected:
    // Lays the board as drawn and, if it shows one "P", puts the player there. The
    // rest of the state keeps its start values.
    void lay(const Picture& picture)
    {
        window.draw(picture);
        int found = 0;
        for (int r = 0; r < FakeWindow::rows; ++r)
            for (int c = 0; c < FakeWindow::cols; ++c)
                if (picture[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == 'P') {
                    game.state.playerCol = c;
                    game.state.playerRow = r;
                    ++found;
                }
        ASSERT_LE(found, 1) << "a board picture with more than one player";
    }

    void tick() { game.tick(); }

    std::string cell(int col, int row) const { return std::string(game.readCell(col, row)); }

    // The calls of one game over, in the order it makes them.
    static std::vector<std::string> gameOverCalls() { return {"stopTimer", "showMessageBox", "terminate"}; }

    void expectGameOverOnce() const
    {
        EXPECT_EQ(window.calls, gameOverCalls());
        ASSERT_EQ(window.boxes.size(), 1u);
        EXPECT_EQ(window.boxes[0].text, "Game Over");
        EXPECT_EQ(window.boxes[0].caption, ":/");
    }

    void expectGameGoesOn() const
    {
        EXPECT_TRUE(window.calls.empty()) << "first call: " << window.calls.front();
        EXPECT_TRUE(window.boxes.empty());
    }

    FakeWindow window;
    ScriptedRandom random;
    Game game {window, random};
};

using RulesTest = RulesFixture<::testing::Test>;
template <class Param> using RulesTestWithParam = RulesFixture<::testing::TestWithParam<Param>>;

namespace {

// Shows a case of a table by its name, in test output and in ctest's test names.
template <class Case>
requires requires(const Case& c)
{
    c.name;
}
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

} // namespace

// Names the cases of a table after their `name` field.
struct CaseName {
    template <class Param> std::string operator()(const ::testing::TestParamInfo<Param>& info) const
    {
        return info.param.name;
    }
};

} // namespace tela::testing
