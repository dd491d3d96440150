// SPDX-License-Identifier: MIT
// The string grid: a rectangle of text cells with a current cell and a range
// selection, painted by the grid itself.
#pragma once

#include "ui/controls.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

using TGridDrawState = unsigned;
constexpr TGridDrawState gdSelected = 1;
constexpr TGridDrawState gdFocused = 2;
constexpr TGridDrawState gdFixed = 4;

// Column and row numbers, corners included.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool Contains(int col, int row) const
    {
        return col >= Left && col <= Right && row >= Top && row <= Bottom;
    }
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

using TDrawCellEvent
    = std::function<void(TObject& Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State)>;

class TStringGrid : public TWinControl, private detail::GridEvents {
public:
    explicit TStringGrid(TForm& parent);
    ~TStringGrid() override;

    int ColCount() const { return colCount_; }
    void setColCount(int value);
    int RowCount() const { return rowCount_; }
    void setRowCount(int value);
    int FixedCols() const { return fixedCols_; }
    void setFixedCols(int value);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int value);
    int DefaultColWidth() const { return colWidth_; }
    void setDefaultColWidth(int value);
    int DefaultRowHeight() const { return rowHeight_; }
    void setDefaultRowHeight(int value);
    int GridLineWidth() const { return lineWidth_; }
    const TFont& Font() const { return font_; }
    void setFont(const TFont& value);

    // Outside the grid reads as the empty text.
    std::string_view Cells(int col, int row) const;
    void setCells(int col, int row, std::string_view text);
    // Every cell's text, row after row, for a reader that takes many at a
    // time; the same container for the grid's whole life.
    const std::vector<std::string>& CellTexts() const { return cells_; }

    // The current cell, and the selection that always contains it.
    int Col() const { return col_; }
    int Row() const { return row_; }
    void setCol(int value) { moveCurrent(value, row_, false); }
    void setRow(int value) { moveCurrent(col_, value, false); }
    // Moves the current cell to a column and row in one move.
    void setCurrent(int col, int row) { moveCurrent(col, row, false); }
    const TGridRect& Selection() const { return selection_; }

    bool DoubleBuffered() const { return doubleBuffered_; }
    void setDoubleBuffered(bool value);

    // Only valid inside OnDrawCell.
    TCanvas& Canvas();

    // The rectangle of a cell in the grid's client area, grid lines excluded.
    TRect CellRect(int col, int row) const;
    // The cell under a point of the client area; false between or beyond cells.
    bool MouseToCell(int x, int y, int& col, int& row) const;

    // Runs after the grid has drawn a cell its own way.
    TDrawCellEvent OnDrawCell;
    // Every key pressed while the grid has the focus, before the grid moves its
    // current cell for it.
    TKeyEvent OnKeyDown;
    // Typed characters only; keys that type none do not come here.
    TKeyPressEvent OnKeyPress;
    // What assistive technology calls a cell: its text unless told.
    std::function<std::string(int ACol, int ARow)> OnAccessibleCellName;
    // The words for where a cell lies, telling its column when NewCol and its
    // row when NewRow; none unless told.
    std::function<std::string(int ACol, int ARow, bool NewCol, bool NewRow)> OnAccessibleCellPlace;

private:
    friend class detail::EventScope;

    void Paint(TCanvas& canvas, const TRect& dirty) override;
    void PaintEdge(TCanvas& canvas) override;
    void KeyDown(int key, TShiftState shift) override;
    void KeyPress(char32_t key) override;
    void MouseDown(int x, int y, TShiftState shift) override;
    void MouseMove(int x, int y, TShiftState shift) override;
    TRect CurrentCellRect() const override { return CellRect(col_, row_); }
    std::string AccessibleCellPosition(int col, int row) const override;
    std::optional<detail::GridCell> AccessibleCellAt(int x, int y) const override;
    detail::CellStates AccessibleCellStates(int col, int row, bool platformFocus) const override;
    detail::GridShape AccessibleShape() const override { return {colCount_, rowCount_, {col_, row_}}; }
    std::string AccessibleCellName(int col, int row) const override;
    TRect AccessibleCellRect(int col, int row) const override { return CellRect(col, row); }
    std::string AccessibleCellPlace(int col, int row) const override;
    void FocusEntered() override;
    void focusChanged() override;
    void schemeChanged() override;

    detail::NativeGrid& native() const;
    void resizeCells(int colCount, int rowCount);
    void moveCurrent(int col, int row, bool extend);
    void invalidateCells(const TGridRect& cells);
    // Repaints are gathered while an event is handled and asked for in one go
    // when it is done.
    void invalidate(const TRect& rect);
    // Assistive technology hears of changed cells and a moved current cell in
    // the same way, once an event is handled.
    void cellChanged(int col, int row);
    void currentMoved();
    void deferNotices();
    void flushRepaints();

    int colCount_ = 5;
    int rowCount_ = 5;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    int colWidth_ = 64;
    int rowHeight_ = 24;
    int lineWidth_ = 1;
    std::vector<std::string> cells_ = std::vector<std::string>(25);
    int col_ = 1;
    int row_ = 1;
    // The current cell before its last move; none before the first.
    int fromCol_ = -1;
    int fromRow_ = -1;
    int anchorCol_ = 1;
    int anchorRow_ = 1;
    TGridRect selection_ {1, 1, 1, 1};
    TFont font_;
    bool doubleBuffered_ = false;
    bool dragging_ = false;
    TCanvas* canvas_ = nullptr;
    std::vector<TRect> pendingRepaints_;
    bool repaintAll_ = false;
    std::vector<detail::GridCell> changedCells_;
    bool currentMoved_ = false;
    bool deferred_ = false;
};

} // namespace ui
