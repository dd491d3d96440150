// SPDX-License-Identifier: MIT
// Toolkit-free pieces of the component tests, for every back end's suite: a
// small form of every kind of control, and a grid's texts as rows.
#pragma once

#include "ui/forms.h"
#include "ui/grids.h"
#include "ui/stdctrls.h"

#include <string>
#include <string_view>
#include <vector>

namespace testforms {

// Made in another order than its tab order, so that Tab shows which one it
// follows.
class SampleForm : public ui::TForm {
public:
    SampleForm()
    {
        SetBounds(100, 80, 300, 200);
        setCaption("sample");

        button.SetBounds(150, 130, 65, 25);
        button.setCaption("press");
        button.setTabOrder(2);
        button.OnClick = [this](ui::TObject&) { ++clicks; };

        // Six columns and five rows of 18-pixel cells, each with its line.
        grid.SetBounds(8, 8, 130, 110);
        grid.setFont(Font());
        grid.setColCount(6);
        grid.setRowCount(5);
        grid.setFixedCols(0);
        grid.setFixedRows(0);
        grid.setDefaultColWidth(18);
        grid.setDefaultRowHeight(18);
        grid.setTabOrder(0);
        grid.OnKeyPress = [this](ui::TObject&, char32_t& key) { typed.push_back(key); };

        memo.SetBounds(150, 8, 100, 100);
        memo.setTabOrder(1);

        label.SetBounds(8, 130, 48, 25);
        label.setCaption("label");
    }

    ui::TButton button {*this};
    ui::TStringGrid grid {*this};
    ui::TMemo memo {*this};
    ui::TLabel label {*this};

    std::u32string typed;
    int clicks = 0;
};

// One character a cell, "." for an empty one.
inline std::vector<std::string> rowsOf(const ui::TStringGrid& grid)
{
    std::vector<std::string> rows;
    for (int r = 0; r < grid.RowCount(); ++r) {
        std::string row;
        for (int c = 0; c < grid.ColCount(); ++c) {
            const std::string_view text = grid.Cells(c, r);
            row += text.empty() ? '.' : text[0];
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace testforms
