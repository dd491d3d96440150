// SPDX-License-Identifier: MIT
#include "ui/grids.h"

#include "ui/event_scope.h"
#include "ui/forms.h"

#include <algorithm>
#include <utility>

namespace ui {

namespace {

// Stands in for the canvas outside painting, so that a stray call draws nothing
// instead of touching a surface that is gone.
class NullCanvas final : public TCanvas {
public:
    void FillRect(const TRect&) override { }
    void TextAt(int, int, std::string_view) override { }
    void DrawFocusRect(const TRect&) override { }
};

NullCanvas nullCanvas;

// Whether two rectangles of the same height in one row, or of the same width
// in one column, overlap or stand at most `gap` apart, so that the rectangle
// around them covers little else.
bool sideBySide(const TRect& a, const TRect& b, int gap)
{
    const bool inRow
        = a.Top == b.Top && a.Bottom == b.Bottom && b.Left <= a.Right + gap && a.Left <= b.Right + gap;
    const bool inColumn
        = a.Left == b.Left && a.Right == b.Right && b.Top <= a.Bottom + gap && a.Top <= b.Bottom + gap;
    return inRow || inColumn;
}

// Where the text of a cell starts, from the cell's left and top edges.
constexpr int textInset = 2;

// Past this many rectangles in one event, repainting all is as cheap.
constexpr std::size_t maxPendingRepaints = 32;

} // namespace

TStringGrid::TStringGrid(TForm& parent)
    : TWinControl(parent, detail::createGrid(*this, detail::nativeOf(parent)))
{
    pendingRepaints_.reserve(maxPendingRepaints);
}

TStringGrid::~TStringGrid()
{
    detail::EventScope::forget(*this);
}

detail::NativeGrid& TStringGrid::native() const
{
    return static_cast<detail::NativeGrid&>(detail::nativeOf(*this));
}

void TStringGrid::deferNotices()
{
    if (!deferred_) {
        deferred_ = true;
        detail::EventScope::defer(*this);
    }
}

void TStringGrid::invalidate(const TRect& rect)
{
    if (!detail::EventScope::open()) {
        native().invalidate({&rect, 1});
        return;
    }
    deferNotices();
    // Most of a tick's writes are two cells side by side (a move leaves one
    // and enters the next): those go out as the one rectangle around both,
    // grid line and all, which the toolkit marks dirty far more cheaply than
    // a region of two.
    if (!pendingRepaints_.empty() && sideBySide(pendingRepaints_.back(), rect, lineWidth_)) {
        TRect& last = pendingRepaints_.back();
        last = {std::min(last.Left, rect.Left), std::min(last.Top, rect.Top),
            std::max(last.Right, rect.Right), std::max(last.Bottom, rect.Bottom)};
    } else if (pendingRepaints_.size() == maxPendingRepaints)
        repaintAll_ = true;
    else if (!repaintAll_)
        pendingRepaints_.push_back(rect);
}

void TStringGrid::cellChanged(int col, int row)
{
    if (!detail::assistiveTechnologyListening())
        return;
    const detail::GridCell cell {col, row};
    if (!detail::EventScope::open()) {
        native().cellsChanged({&cell, 1});
        return;
    }
    deferNotices();
    // A tick writes a few cells; a new board all of them, once each.
    if (std::find(changedCells_.begin(), changedCells_.end(), cell) == changedCells_.end())
        changedCells_.push_back(cell);
}

void TStringGrid::currentMoved()
{
    if (!detail::assistiveTechnologyListening())
        return;
    if (!detail::EventScope::open()) {
        native().currentCellMoved();
        return;
    }
    deferNotices();
    currentMoved_ = true;
}

void TStringGrid::flushRepaints()
{
    deferred_ = false;
    if (repaintAll_)
        native().invalidateAll();
    else if (!pendingRepaints_.empty())
        native().invalidate(pendingRepaints_);
    pendingRepaints_.clear();
    repaintAll_ = false;
    if (!changedCells_.empty())
        native().cellsChanged(changedCells_);
    changedCells_.clear();
    if (std::exchange(currentMoved_, false))
        native().currentCellMoved();
}

std::string TStringGrid::AccessibleCellPlace(int col, int row) const
{
    if (!OnAccessibleCellPlace || col != col_ || row != row_)
        return {};
    return OnAccessibleCellPlace(col, row, col != fromCol_, row != fromRow_);
}

std::string TStringGrid::AccessibleCellName(int col, int row) const
{
    if (!AccessibleShape().contains({col, row}))
        return {};
    if (OnAccessibleCellName)
        return OnAccessibleCellName(col, row);
    return std::string(Cells(col, row));
}

std::string TStringGrid::AccessibleCellPosition(int col, int row) const
{
    if (!OnAccessibleCellPlace || !AccessibleShape().contains({col, row}))
        return {};
    return OnAccessibleCellPlace(col, row, true, true);
}

std::optional<detail::GridCell> TStringGrid::AccessibleCellAt(int x, int y) const
{
    int col = 0;
    int row = 0;
    if (!MouseToCell(x, y, col, row))
        return std::nullopt;
    return detail::GridCell {col, row};
}

detail::CellStates TStringGrid::AccessibleCellStates(int col, int row, bool platformFocus) const
{
    detail::CellStates states;
    states.current = col == col_ && row == row_;
    states.focused = states.current && platformFocus;
    // Whether the whole cell fits in the client area: one cut off by the
    // grid's edge is partly out of view, which a reader is told as out of it.
    const TRect cell = CellRect(col, row);
    const TRect client = detail::gridClientRect(BoundsRect());
    const bool inside
        = cell.Left >= 0 && cell.Top >= 0 && cell.Right <= client.Right && cell.Bottom <= client.Bottom;
    states.invisible = !Showing() || !inside;
    return states;
}

void TStringGrid::resizeCells(int colCount, int rowCount)
{
    colCount = std::max(colCount, 1);
    rowCount = std::max(rowCount, 1);
    std::vector<std::string> cells(static_cast<std::size_t>(colCount * rowCount));
    for (int r = 0; r < std::min(rowCount, rowCount_); ++r)
        for (int c = 0; c < std::min(colCount, colCount_); ++c)
            cells[static_cast<std::size_t>(r * colCount + c)]
                = std::move(cells_[static_cast<std::size_t>(r * colCount_ + c)]);
    cells_ = std::move(cells);
    colCount_ = colCount;
    rowCount_ = rowCount;
    fixedCols_ = std::min(fixedCols_, colCount_ - 1);
    fixedRows_ = std::min(fixedRows_, rowCount_ - 1);
    moveCurrent(col_, row_, false);
    native().invalidateAll();
}

void TStringGrid::setColCount(int value)
{
    if (value != colCount_)
        resizeCells(value, rowCount_);
}

void TStringGrid::setRowCount(int value)
{
    if (value != rowCount_)
        resizeCells(colCount_, value);
}

// A fresh grid's current cell is its first cell past the fixed ones, so changing
// the fixed cells puts it back there.
void TStringGrid::setFixedCols(int value)
{
    value = std::clamp(value, 0, colCount_ - 1);
    if (value == fixedCols_)
        return;
    fixedCols_ = value;
    moveCurrent(fixedCols_, row_, false);
    native().invalidateAll();
}

void TStringGrid::setFixedRows(int value)
{
    value = std::clamp(value, 0, rowCount_ - 1);
    if (value == fixedRows_)
        return;
    fixedRows_ = value;
    moveCurrent(col_, fixedRows_, false);
    native().invalidateAll();
}

void TStringGrid::setDefaultColWidth(int value)
{
    if (value == colWidth_)
        return;
    colWidth_ = value;
    native().invalidateAll();
}

void TStringGrid::setDefaultRowHeight(int value)
{
    if (value == rowHeight_)
        return;
    rowHeight_ = value;
    native().invalidateAll();
}

std::string_view TStringGrid::Cells(int col, int row) const
{
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
        return {};
    return cells_[static_cast<std::size_t>(row * colCount_ + col)];
}

void TStringGrid::setCells(int col, int row, std::string_view text)
{
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
        return;
    std::string& cell = cells_[static_cast<std::size_t>(row * colCount_ + col)];
    if (cell == text)
        return;
    cell.assign(text);
    invalidate(CellRect(col, row));
    cellChanged(col, row);
}

void TStringGrid::setDoubleBuffered(bool value)
{
    if (value == doubleBuffered_)
        return;
    doubleBuffered_ = value;
    native().setDoubleBuffered(value);
}

TCanvas& TStringGrid::Canvas()
{
    return canvas_ ? *canvas_ : nullCanvas;
}

TRect TStringGrid::CellRect(int col, int row) const
{
    const int left = col * (colWidth_ + lineWidth_);
    const int top = row * (rowHeight_ + lineWidth_);
    return {left, top, left + colWidth_, top + rowHeight_};
}

bool TStringGrid::MouseToCell(int x, int y, int& col, int& row) const
{
    if (x < 0 || y < 0)
        return false;
    const int c = x / (colWidth_ + lineWidth_);
    const int r = y / (rowHeight_ + lineWidth_);
    if (c >= colCount_ || r >= rowCount_ || !CellRect(c, r).Contains(x, y))
        return false;
    col = c;
    row = r;
    return true;
}

void TStringGrid::setFont(const TFont& value)
{
    if (value == font_)
        return;
    font_ = value;
    native().invalidateAll();
}

void TStringGrid::invalidateCells(const TGridRect& cells)
{
    const TRect first = CellRect(cells.Left, cells.Top);
    const TRect last = CellRect(cells.Right, cells.Bottom);
    invalidate({first.Left, first.Top, last.Right + lineWidth_, last.Bottom + lineWidth_});
}

void TStringGrid::moveCurrent(int col, int row, bool extend)
{
    col = std::clamp(col, fixedCols_, colCount_ - 1);
    row = std::clamp(row, fixedRows_, rowCount_ - 1);
    if (!extend) {
        anchorCol_ = col;
        anchorRow_ = row;
    }
    const TGridRect selection {std::min(anchorCol_, col), std::min(anchorRow_, row),
        std::max(anchorCol_, col), std::max(anchorRow_, row)};
    if (col == col_ && row == row_ && selection == selection_)
        return;
    const bool moved = col != col_ || row != row_;
    invalidateCells(selection_);
    if (moved) {
        fromCol_ = col_;
        fromRow_ = row_;
    }
    col_ = col;
    row_ = row;
    selection_ = selection;
    invalidateCells(selection_);
    if (moved)
        currentMoved();
}

void TStringGrid::PaintEdge(TCanvas& canvas)
{
    // The classic sunken edge: a shadow line and a darker one inside it along
    // the top and left, a highlight and a light line along the bottom and
    // right, each in whole layout pixels so that no scale leaves a gap in it.
    const int o = -detail::gridEdgeWidth;
    const int w = Width();
    const int h = Height();
    const auto line = [&](int x, int y, int lw, int lh, TColor color) {
        canvas.Brush().setColor(color);
        canvas.FillRect({o + x, o + y, o + x + lw, o + y + lh});
    };
    line(0, 0, w - 1, 1, clBtnShadow);
    line(0, 0, 1, h - 1, clBtnShadow);
    line(0, h - 1, w, 1, clBtnHighlight);
    line(w - 1, 0, 1, h, clBtnHighlight);
    line(1, 1, w - 3, 1, cl3DDkShadow);
    line(1, 1, 1, h - 3, cl3DDkShadow);
    line(1, h - 2, w - 2, 1, cl3DLight);
    line(w - 2, 1, 1, h - 2, cl3DLight);
}

void TStringGrid::Paint(TCanvas& canvas, const TRect& dirty)
{
    canvas_ = &canvas;
    const bool focused = Focused();

    const TRect last = CellRect(colCount_ - 1, rowCount_ - 1);
    const int gridRight = last.Right + lineWidth_;
    const int gridBottom = last.Bottom + lineWidth_;

    // Cells and lines cover everything up to the last line; only the strips
    // past it show the window colour, so only they are filled here.
    canvas.Brush().setColor(clWindow);
    const TRect rightStrip {std::max(dirty.Left, gridRight), dirty.Top, dirty.Right, dirty.Bottom};
    const TRect bottomStrip {
        dirty.Left, std::max(dirty.Top, gridBottom), std::min(dirty.Right, gridRight), dirty.Bottom};
    if (rightStrip.Width() > 0 && rightStrip.Height() > 0)
        canvas.FillRect(rightStrip);
    if (bottomStrip.Width() > 0 && bottomStrip.Height() > 0)
        canvas.FillRect(bottomStrip);
    // Silver lines vanish on some high-contrast grounds; the text colour
    // shows on all of them.
    canvas.Brush().setColor(detail::highContrast() ? clWindowText : clSilver);
    // The lines just past the dirty rectangle too: drawn smaller than its
    // 96-ppi size, a cell's last device pixel is the one its line keeps, so
    // a cell painted afresh would otherwise wipe the line to its right and
    // the one below it.
    const TRect touched {dirty.Left, dirty.Top, dirty.Right + lineWidth_, dirty.Bottom + lineWidth_};
    for (int c = 0; c < colCount_; ++c) {
        const int x = CellRect(c, 0).Right;
        const TRect line {x, 0, x + lineWidth_, gridBottom};
        if (line.Intersects(touched))
            canvas.FillRect(line);
    }
    for (int r = 0; r < rowCount_; ++r) {
        const int y = CellRect(0, r).Bottom;
        const TRect line {0, y, gridRight, y + lineWidth_};
        if (line.Intersects(touched))
            canvas.FillRect(line);
    }

    for (int r = 0; r < rowCount_; ++r) {
        for (int c = 0; c < colCount_; ++c) {
            const TRect rect = CellRect(c, r);
            if (!rect.Intersects(dirty))
                continue;
            const bool fixed = c < fixedCols_ || r < fixedRows_;
            const bool current = c == col_ && r == row_;
            TGridDrawState state = 0;
            if (fixed)
                state |= gdFixed;
            // The current cell of the active grid keeps the normal colours: it is
            // marked by the focus frame instead.
            else if (selection_.Contains(c, r) && !(current && focused))
                state |= gdSelected;
            if (current && focused)
                state |= gdFocused;

            TFont font = Font();
            if (state & gdFixed) {
                canvas.Brush().setColor(clBtnFace);
                font.Color = clBtnText;
            } else if (state & gdSelected) {
                canvas.Brush().setColor(clHighlight);
                font.Color = clHighlightText;
            } else {
                canvas.Brush().setColor(clWindow);
            }
            canvas.FillRect(rect);
            canvas.setFont(font);
            canvas.TextAt(rect.Left + textInset, rect.Top + textInset, Cells(c, r));

            if (OnDrawCell)
                OnDrawCell(*this, c, r, rect, state);
            if (state & gdFocused)
                canvas.DrawFocusRect(rect);
        }
    }
    canvas_ = nullptr;
}

void TStringGrid::KeyDown(int key, TShiftState shift)
{
    detail::EventScope scope;
    if (OnKeyDown)
        OnKeyDown(*this, key, shift);
    const bool extend = (shift & ssShift) != 0;
    switch (key) {
    case vkLeft: moveCurrent(col_ - 1, row_, extend); break;
    case vkRight: moveCurrent(col_ + 1, row_, extend); break;
    case vkUp: moveCurrent(col_, row_ - 1, extend); break;
    case vkDown: moveCurrent(col_, row_ + 1, extend); break;
    default: break;
    }
}

// The grid cannot be edited, so a typed character is only shown to the handler.
void TStringGrid::KeyPress(char32_t key)
{
    detail::EventScope scope;
    if (OnKeyPress)
        OnKeyPress(*this, key);
}

void TStringGrid::MouseDown(int x, int y, TShiftState shift)
{
    detail::EventScope scope;
    // A click gives the grid the focus, as it gives the platform's.
    SetFocus();
    int c = 0;
    int r = 0;
    if (!MouseToCell(x, y, c, r))
        return;
    dragging_ = true;
    moveCurrent(c, r, (shift & ssShift) != 0);
}

void TStringGrid::MouseMove(int x, int y, TShiftState shift)
{
    detail::EventScope scope;
    if (!(shift & ssLeft)) {
        dragging_ = false;
        return;
    }
    int c = 0;
    int r = 0;
    if (dragging_ && MouseToCell(x, y, c, r))
        moveCurrent(c, r, true);
}

void TStringGrid::FocusEntered()
{
    detail::EventScope scope;
    // A reader arriving at the grid hears the whole place of its current cell.
    fromCol_ = -1;
    fromRow_ = -1;
    focusEntered();
}

void TStringGrid::focusChanged()
{
    invalidateCells(selection_);
}

void TStringGrid::schemeChanged()
{
    native().invalidateAll();
}

namespace detail {

void EventScope::defer(TStringGrid& grid)
{
    if (std::find(pending_.begin(), pending_.end(), &grid) == pending_.end())
        pending_.push_back(&grid);
}

void EventScope::forget(TStringGrid& grid)
{
    std::erase(pending_, &grid);
}

void EventScope::flush()
{
    // By index: the list may grow while it is walked.
    for (std::size_t i = 0; i < pending_.size(); ++i)
        pending_[i]->flushRepaints();
    pending_.clear();
}

} // namespace detail

} // namespace ui
