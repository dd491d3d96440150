// SPDX-License-Identifier: MIT
// A stand-in for the window: the board as a plain 20 x 18 array of texts, and a
// record of every other call the rules make.
#pragma once

#include "game/board.h"
#include "tests/support/fake_random.h"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace tela::testing {

class FakeWindow : public Window {
public:
    static constexpr int cols = 20;
    static constexpr int rows = 18;

    const CellTexts& cellTexts() const override { return cells; }
    void setCellText(int col, int row, std::string_view text) override
    {
        cells.at(index(col, row)) = text;
        ++cellWrites;
    }
    void stopTimer() override
    {
        ++timerStops;
        calls.push_back("stopTimer");
    }
    void showMessageBox(std::string_view text, std::string_view caption) override
    {
        boxes.push_back({std::string(text), std::string(caption)});
        calls.push_back("showMessageBox");
    }
    void terminate() override
    {
        ++terminations;
        calls.push_back("terminate");
    }
    void appendLog(std::string_view line) override { log.emplace_back(line); }
    void setScoreCaption(std::string_view caption) override { score = caption; }

    // The board as rows of text, one character a cell, "." for a cleared cell.
    std::vector<std::string> picture() const
    {
        std::vector<std::string> out;
        for (int r = 0; r < rows; ++r) {
            std::string line;
            for (int c = 0; c < cols; ++c) {
                const std::string& text = cells[index(c, r)];
                line += text.empty() ? '.' : text.size() == 1 ? text[0] : '?';
            }
            out.push_back(line);
        }
        return out;
    }

    // Lays the board from rows of text as `picture` gives them.
    void draw(const std::vector<std::string>& lines)
    {
        if (lines.size() != rows)
            throw std::invalid_argument("a board picture needs 18 rows");
        for (int r = 0; r < rows; ++r) {
            if (lines[r].size() != cols)
                throw std::invalid_argument("a board picture needs 20 columns: " + lines[r]);
            for (int c = 0; c < cols; ++c)
                cells[index(c, r)] = lines[r][c] == '.' ? std::string() : std::string(1, lines[r][c]);
        }
    }

    // How many cells hold exactly this text.
    int count(std::string_view text) const
    {
        int n = 0;
        for (const std::string& held : cells)
            n += held == text ? 1 : 0;
        return n;
    }

    struct Box {
        std::string text;
        std::string caption;
    };

    CellTexts cells = CellTexts(cols * rows);
    std::vector<std::string> log {"log"};
    std::string score = "score";
    std::vector<Box> boxes;
    std::vector<std::string> calls;
    int cellWrites = 0;
    int timerStops = 0;
    int terminations = 0;

private:
    static std::size_t index(int col, int row)
    {
        if (col < 0 || col >= cols || row < 0 || row >= rows)
            throw std::out_of_range("the rules read or wrote outside the board");
        return static_cast<std::size_t>(row * cols + col);
    }
};

} // namespace tela::testing
