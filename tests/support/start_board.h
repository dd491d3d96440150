// SPDX-License-Identifier: MIT
// The board as the start of the game lays it out, written once for every suite
// that plays the game: rows of text, one character a cell, "." for a cleared
// cell. The rules' own tests compare the set-up with it; the others start from
// it and mark what a game has changed.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace tela::testing {

using Picture = std::vector<std::string>;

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

} // namespace tela::testing
