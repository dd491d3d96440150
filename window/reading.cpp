// SPDX-License-Identifier: MIT
#include "window/reading.h"

#include <cstdlib>
#include <vector>

namespace tela::reading {

namespace {

// Past the board's edge, as the four neighbours of a cell on it are told.
constexpr std::string_view edge = "edge";

// Neighbours of a cell on the border fall outside the board, at -1 or at the count itself, so the
// bounds are tested before the cell is read.
std::string neighbour(const Game& game, int col, int row)
{
    const GameState& s = game.state;
    if (col < 0 || col >= s.colCount || row < 0 || row >= s.rowCount)
        return std::string(edge);
    return cellName(game.readCell(col, row));
}

// Expects a name as cellName gives it. A count of one leaves out the number, so a lone wall is
// "wall" and three are "3 walls"; "empty" stays unchanged in the plural.
std::string plural(const std::string& name, int count)
{
    if (count == 1)
        return name;
    if (name == "empty")
        return std::to_string(count) + " empty";
    if (name == "enemy")
        return std::to_string(count) + " enemies";
    return std::to_string(count) + " " + name + "s";
}

// The names of a line of cells, a run of the same name told once with its
// length: twenty names one after another are too many to follow.
std::string runs(const std::vector<std::string>& names)
{
    std::string out;
    for (std::size_t i = 0; i < names.size();) {
        // j ends one past the run that starts at i. The first comparison is of a name with itself,
        // so a run is at least one long and the loop moves on. Dot, dot, wall gives "2 dots,
        // wall".
        std::size_t j = i;
        while (j < names.size() && names[j] == names[i])
            ++j;
        if (!out.empty())
            out += ", ";
        out += plural(names[i], int(j - i));
        i = j;
    }
    return out;
}

struct Found {
    bool found = false;
    int col = 0;
    int row = 0;
};

// Searches row by row from the top and stops at the first match. When found is false, col and row
// are only defaults and name no cell.
Found findEnemy(const Game& game)
{
    for (int r = 0; r < game.state.rowCount; ++r)
        for (int c = 0; c < game.state.colCount; ++c)
            if (game.readCell(c, r) == cell::enemy)
                return {true, c, r};
    return {};
}

} // namespace

std::string cellName(std::string_view text)
{
    if (text == cell::dot)
        return "dot";
    if (text == cell::wall)
        return "wall";
    if (text == cell::player)
        return "you";
    if (text == cell::enemy)
        return "enemy";
    if (text == cell::trail)
        return "trail";
    if (text == cell::cleared)
        return "empty";
    // A text with no name of its own is told as it stands.
    return std::string(text);
}

std::string whereAmI(const Game& game)
{
    const int c = game.state.playerCol;
    const int r = game.state.playerRow;
    // The state counts columns and rows from 0, the player hears them from 1.
    return "column " + std::to_string(c + 1) + ", row " + std::to_string(r + 1) + "; left "
        + neighbour(game, c - 1, r) + ", right " + neighbour(game, c + 1, r) + ", up "
        + neighbour(game, c, r - 1) + ", down " + neighbour(game, c, r + 1);
}

std::string playerRow(const Game& game)
{
    std::vector<std::string> names;
    for (int c = 0; c < game.state.colCount; ++c)
        names.push_back(cellName(game.readCell(c, game.state.playerRow)));
    return "row " + std::to_string(game.state.playerRow + 1) + ": " + runs(names);
}

std::string playerColumn(const Game& game)
{
    std::vector<std::string> names;
    for (int r = 0; r < game.state.rowCount; ++r)
        names.push_back(cellName(game.readCell(game.state.playerCol, r)));
    return "column " + std::to_string(game.state.playerCol + 1) + ": " + runs(names);
}

std::string scoreAndEnemy(const Game& game, std::string_view score)
{
    std::string out = "score " + std::string(score) + "; ";
    const Found enemy = findEnemy(game);
    if (!enemy.found)
        return out + "no enemy";
    const int dc = enemy.col - game.state.playerCol;
    const int dr = enemy.row - game.state.playerRow;
    // An offset of zero is left out: 3 columns and -2 rows give "3 right, 2 up", 0 and -2 give "2
    // up". With both zero it stays empty and "here" is told.
    std::string way;
    if (dc != 0)
        way = std::to_string(std::abs(dc)) + (dc > 0 ? " right" : " left");
    if (dr != 0)
        way += (way.empty() ? "" : ", ") + std::to_string(std::abs(dr)) + (dr > 0 ? " down" : " up");
    return out + "enemy " + (way.empty() ? "here" : way);
}

// Looks at the four cells one step away, not the diagonals. KronosTimer compares the answer with
// the last tick's, so the same side gives the same word.
std::optional<std::string> enemyBeside(const Game& game)
{
    const int c = game.state.playerCol;
    const int r = game.state.playerRow;
    const struct {
        int dc, dr;
        const char* way;
    } around[] = {{-1, 0, "left"}, {1, 0, "right"}, {0, -1, "up"}, {0, 1, "down"}};
    for (const auto& a : around)
        if (game.readCell(c + a.dc, r + a.dr) == cell::enemy)
            return a.way;
    return std::nullopt;
}

// Tells only the coordinates flagged as new, counted from 1: col 2, row 4 gives "column 3, row 5"
// with both flags, "row 5" with newRow alone, and an empty string with neither.
std::string cellPlace(int col, int row, bool newCol, bool newRow)
{
    std::string out;
    if (newCol)
        out = "column " + std::to_string(col + 1);
    if (newRow)
        out += (out.empty() ? "row " : ", row ") + std::to_string(row + 1);
    return out;
}

} // namespace tela::reading
