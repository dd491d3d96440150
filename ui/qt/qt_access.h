// SPDX-License-Identifier: MIT
// What the Qt back end tells assistive technology: the grid as a table of
// named cells, the form as a window, and the layer's notices as Qt's
// accessibility events, which Qt's bridge passes on to AT-SPI.
#pragma once

#include "ui/native.h"

#include <QPoint>
#include <QString>

#include <span>

class QWidget;

namespace ui::qt {

// The grid's widget, as its accessible table reads it.
class AccessibleGrid {
public:
    // What the table reads; none once the grid is gone.
    virtual const detail::GridEvents* accessibleEvents() const = 0;
    // Where the grid's client area lies in the widget.
    virtual QPoint clientOrigin() const = 0;

protected:
    ~AccessibleGrid() = default;
};

// Makes Qt ask this back end for the interfaces of its grids and forms; once
// per program.
void installAccessibility();

// The names of these cells of a grid's widget may have changed.
void gridCellsChanged(QWidget& grid, std::span<const detail::GridCell> cells);
// The grid's current cell moved, or the grid took the focus: the cell is the
// focus now.
void gridCurrentMoved(QWidget& grid);
// Says `text` to a reader on behalf of `window`, whatever has the focus; a
// polite text waits for the one before it to have been said.
void announce(QWidget& window, const QString& text, TLiveSetting politeness);

} // namespace ui::qt
