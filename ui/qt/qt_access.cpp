// SPDX-License-Identifier: MIT
// The layer's accessibility description on Qt's interfaces. Qt hands what is
// said here to the platform's bridge (AT-SPI on Linux); nothing here is
// computed while no assistive technology listens, as Qt's events are dropped
// then.
#include "ui/qt/qt_access.h"
#include "ui/qt/qt_native.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>
#include <QtGlobal>

#include <map>
#include <utility>

namespace ui::qt {

namespace {

// The last text announced and the interface that says it.
struct Speech {
    const QAccessibleInterface* speaker = nullptr;
    QString text;
};
Speech speech;

class GridAccessible;

class CellAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    CellAccessible(GridAccessible& table, int col, int row)
        : table_(table)
        , col_(col)
        , row_(row)
    {
    }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this)
                                                       : nullptr;
    }

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return col_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

private:
    GridAccessible& table_;
    int col_;
    int row_;
};

// The grid: a table of Cols x Rows cells, row after row, its current cell the
// focus and the selection.
class GridAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    GridAccessible(QWidget* widget, const AccessibleGrid& grid)
        : QAccessibleWidget(widget, QAccessible::Table)
        , grid_(grid)
    {
    }

    ~GridAccessible() override
    {
        forgetSpeech();
        for (const auto& [cell, id] : cells_)
            QAccessible::deleteAccessibleInterface(id);
    }

    // What one of its cells said goes with the cell's focus.
    void forgetSpeech()
    {
        if (speech.speaker && (speech.speaker == this || speech.speaker->parent() == this))
            speech = {};
    }

    detail::GridShape shape() const
    {
        const detail::GridEvents* events = grid_.accessibleEvents();
        return events ? events->AccessibleShape() : detail::GridShape {};
    }
    bool contains(int col, int row) const { return shape().contains({col, row}); }
    detail::CellStates cellStates(int col, int row) const
    {
        const detail::GridEvents* events = grid_.accessibleEvents();
        return events ? events->AccessibleCellStates(col, row, widget()->hasFocus()) : detail::CellStates {};
    }

    QString cellName(int col, int row) const
    {
        const detail::GridEvents* events = grid_.accessibleEvents();
        return events ? toQString(events->AccessibleCellName(col, row)) : QString();
    }

    QRect cellScreenRect(int col, int row) const
    {
        const detail::GridEvents* events = grid_.accessibleEvents();
        if (!events || !contains(col, row))
            return {};
        const QRect client = toQRect(events->AccessibleCellRect(col, row)).translated(grid_.clientOrigin());
        return {widget()->mapToGlobal(client.topLeft()), client.size()};
    }

    // QAccessibleInterface
    int childCount() const override { return shape().count(); }
    QAccessibleInterface* child(int index) const override
    {
        const auto cell = shape().cellAt(index);
        return cell ? cellAt(cell->row, cell->col) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (const auto& [cell, id] : cells_)
            if (QAccessible::accessibleInterface(id) == child)
                return shape().indexOf({cell.second, cell.first});
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const detail::GridEvents* events = grid_.accessibleEvents();
        if (!events)
            return nullptr;
        const QPoint client = widget()->mapFromGlobal(QPoint(x, y)) - grid_.clientOrigin();
        const auto cell = events->AccessibleCellAt(client.x(), client.y());
        return cell ? cellAt(cell->row, cell->col) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        if (!widget()->hasFocus())
            return nullptr;
        const detail::GridShape s = shape();
        return cellAt(s.current.row, s.current.col);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description && speech.speaker == this)
            return speech.text;
        return QAccessibleWidget::text(t);
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int col) const override
    {
        if (!contains(col, row))
            return nullptr;
        const std::pair key {row, col};
        auto found = cells_.find(key);
        if (found == cells_.end()) {
            auto* cell = new CellAccessible(const_cast<GridAccessible&>(*this), col, row);
            found = cells_.emplace(key, QAccessible::registerAccessibleInterface(cell)).first;
        }
        return QAccessible::accessibleInterface(found->second);
    }
    int selectedCellCount() const override { return shape().count() > 0 ? 1 : 0; }
    QList<QAccessibleInterface*> selectedCells() const override
    {
        const detail::GridShape s = shape();
        if (QAccessibleInterface* current = cellAt(s.current.row, s.current.col))
            return {current};
        return {};
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return shape().cols; }
    int rowCount() const override { return shape().rows; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    // The reader moves the current cell with the arrows, as a player does.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Cells are known by column and row, which a change of the shape keeps.
    void modelChange(QAccessibleTableModelChangeEvent*) override { }

private:
    const AccessibleGrid& grid_;
    // The cells asked for so far, by row and column, each registered with Qt.
    mutable std::map<std::pair<int, int>, QAccessible::Id> cells_;
};

bool CellAccessible::isValid() const
{
    return table_.isValid() && table_.contains(col_, row_);
}

QWindow* CellAccessible::window() const
{
    return table_.window();
}

QAccessibleInterface* CellAccessible::parent() const
{
    return &table_;
}

QAccessibleInterface* CellAccessible::table() const
{
    return &table_;
}

QString CellAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return table_.cellName(col_, row_);
    if (t == QAccessible::Description && speech.speaker == this)
        return speech.text;
    return {};
}

QRect CellAccessible::rect() const
{
    return table_.cellScreenRect(col_, row_);
}

bool CellAccessible::isSelected() const
{
    return table_.cellStates(col_, row_).current;
}

QAccessible::State CellAccessible::state() const
{
    const detail::CellStates states = table_.cellStates(col_, row_);
    QAccessible::State state;
    state.focusable = true;
    state.selectable = true;
    state.invisible = states.invisible;
    state.selected = states.current;
    state.focused = states.focused;
    return state;
}

// A top-level form: a window, named by its caption, which Qt alone would
// call a client area.
class FormAccessible final : public QAccessibleWidget {
public:
    explicit FormAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Window)
    {
    }
    ~FormAccessible() override
    {
        if (speech.speaker == this)
            speech = {};
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description && speech.speaker == this)
            return speech.text;
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* interfaceFor(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (const auto* grid = dynamic_cast<const AccessibleGrid*>(object))
        return new GridAccessible(widget, *grid);
    // Only a plain widget: Qt's own kinds of window (the message box among
    // them) keep their own interfaces.
    if (className == QLatin1String("QWidget") && widget->isWindow())
        return new FormAccessible(widget);
    return nullptr;
}

GridAccessible* gridInterface(QWidget& grid)
{
    return dynamic_cast<GridAccessible*>(QAccessible::queryAccessibleInterface(&grid));
}

void send(QAccessibleInterface* target, QAccessible::Event type)
{
    QAccessibleEvent event(target, type);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void installAccessibility()
{
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    QAccessible::installFactory(&interfaceFor);
}

void gridCellsChanged(QWidget& grid, std::span<const detail::GridCell> cells)
{
    if (!QAccessible::isActive())
        return;
    GridAccessible* table = gridInterface(grid);
    if (!table)
        return;
    for (const detail::GridCell& cell : cells)
        if (QAccessibleInterface* named = table->cellAt(cell.row, cell.col))
            send(named, QAccessible::NameChanged);
}

void gridCurrentMoved(QWidget& grid)
{
    if (!QAccessible::isActive())
        return;
    GridAccessible* table = gridInterface(grid);
    if (!table)
        return;
    const detail::GridShape shape = table->shape();
    QAccessibleInterface* current = table->cellAt(shape.current.row, shape.current.col);
    if (!current)
        return;
    table->forgetSpeech();
    // A reader that follows the table's active descendant hears the move even
    // while the focus is elsewhere; one that follows the focus hears it then.
    if (grid.hasFocus())
        send(current, QAccessible::Focus);
    send(current, QAccessible::ActiveDescendantChanged);
}

void announce(QWidget& window, const QString& text, [[maybe_unused]] TLiveSetting politeness)
{
    if (!QAccessible::isActive())
        return;
    // The reader listens to what has the focus: the current cell of a grid
    // with the focus, or else the window.
    QAccessibleInterface* speaker = nullptr;
    if (QWidget* focus = window.focusWidget(); focus && focus->hasFocus())
        if (GridAccessible* table = gridInterface(*focus))
            speaker = table->focusChild();
    if (!speaker)
        speaker = QAccessible::queryAccessibleInterface(&window);
    if (!speaker)
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(speaker, text);
    event.setPoliteness(politeness == TLiveSetting::Assertive ? QAccessible::AnnouncementPoliteness::Assertive
                                                              : QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&event);
#else
    // No announcement event before Qt 6.8: the text becomes the description
    // of what has the focus, which a screen reader speaks when it changes.
    // Qt's bridge sends the object, not the text, with the change, so the
    // reader reads the text back afterwards: it stays until the next
    // announcement, or until the focus moves to another cell.
    speech = {speaker, text};
    send(speaker, QAccessible::DescriptionChanged);
#endif
}

} // namespace ui::qt
