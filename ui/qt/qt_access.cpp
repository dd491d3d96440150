// SPDX-License-Identifier: MIT
// The layer's accessibility description on Qt's interfaces. Qt hands what is
// said here to the platform's bridge (AT-SPI on Linux); nothing here is
// computed while no assistive technology listens, as Qt's events are dropped
// then.
#include "ui/qt/qt_access.h"
#include "ui/qt/qt_native.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

#include <algorithm>
#include <map>
#include <utility>

namespace ui::qt {

namespace {

void send(QAccessibleInterface* target, QAccessible::Event type)
{
    QAccessibleEvent event(target, type);
    QAccessible::updateAccessibility(&event);
}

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
        for (const auto& [cell, id] : cells_)
            QAccessible::deleteAccessibleInterface(id);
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

    // The current cell's name says where it lies too, as far as the move
    // that reached it changed that.
    QString cellName(int col, int row) const
    {
        const detail::GridEvents* events = grid_.accessibleEvents();
        if (!events)
            return {};
        // Outside the table the name is empty, and so is the place.
        std::string name = events->AccessibleCellName(col, row);
        if (const std::string place = events->AccessibleCellPlace(col, row); !place.empty())
            name += ", " + place;
        return toQString(name);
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

    // The cell that was current when last asked, which `now` replaces.
    QAccessibleInterface* takeLastCurrent(detail::GridCell now)
    {
        const detail::GridCell last = std::exchange(lastCurrent_, now);
        return cellAt(last.row, last.col);
    }

private:
    const AccessibleGrid& grid_;
    detail::GridCell lastCurrent_ {-1, -1};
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

class FormAccessible;

// What a form says by itself, as Orca 43 hears an application's own message:
// a notification that shows, inside a status bar, which keeps the reader from
// saying "notification" before every message. Neither is among the form's
// children, so that reviewing the window finds no stale message; the reader
// reaches them only through the event.
class NoticeAccessible final : public QAccessibleInterface {
public:
    NoticeAccessible(FormAccessible& form, QAccessible::Role role)
        : form_(form)
        , role_(role)
    {
    }

    void setText(const QString& text) { text_ = text; }
    void setChild(QAccessibleInterface* child) { child_ = child; }
    void setParent(QAccessibleInterface* parent) { parent_ = parent; }

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return parent_; }
    QAccessibleInterface* child(int index) const override { return index == 0 ? child_ : nullptr; }
    int childCount() const override { return child_ ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child == child_ ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? text_ : QString(); }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return role_; }
    QAccessible::State state() const override { return {}; }

private:
    FormAccessible& form_;
    QAccessible::Role role_;
    QAccessibleInterface* parent_ = nullptr;
    QAccessibleInterface* child_ = nullptr;
    QString text_;
};

// A top-level form: a window, named by its caption, which Qt alone would
// call a client area.
class FormAccessible final : public QAccessibleWidget {
public:
    explicit FormAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Window)
    {
        wait_.setSingleShot(true);
        QObject::connect(&wait_, &QTimer::timeout, [this] { next(); });
    }
    ~FormAccessible() override
    {
        for (QAccessible::Id id : {noticeId_, statusId_})
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    // An assertive message goes out at once. Orca 43 says a notification as
    // it shows, after what it is saying unless a key the player typed has cut
    // that short, as a reading key does. A polite one waits until the form's
    // last message has had the time to be said, at about the pace of a
    // reader's default voice, and those waiting go in turn: so that they
    // neither crowd the reader's queue nor go with it when a key empties it.
    void say(const QString& text, TLiveSetting politeness)
    {
        if (politeness == TLiveSetting::Assertive || (waiting_.isEmpty() && saying() == 0)) {
            show(text);
        } else {
            waiting_ << text;
        }
        if (!waiting_.isEmpty() && !wait_.isActive())
            wait_.start(saying());
    }

private:
    // Milliseconds until the last message has been said, by its words.
    int saying() const
    {
        if (!said_.isValid())
            return 0;
        return int(std::max<qint64>(0, sayingFor_ - said_.elapsed()));
    }

    void show(const QString& text)
    {
        NoticeAccessible& notice = this->notice();
        notice.setText(text);
        // The name first, so that a reader that keeps names reads the new one.
        send(&notice, QAccessible::NameChanged);
        send(&notice, QAccessible::ObjectShow);
        said_.start();
        sayingFor_ = msPerMessage + msPerWord * qint64(text.count(QLatin1Char(' ')) + 1);
    }

    void next()
    {
        if (waiting_.isEmpty())
            return;
        if (const int left = saying(); left > 0) {
            wait_.start(left);
            return;
        }
        show(waiting_.takeFirst());
        if (!waiting_.isEmpty())
            wait_.start(saying());
    }

    // About 170 words a minute, and a pause between messages.
    static constexpr qint64 msPerWord = 350;
    static constexpr qint64 msPerMessage = 300;

    // The notice, made the first time the form speaks.
    NoticeAccessible& notice()
    {
        if (!noticeId_) {
            auto* status = new NoticeAccessible(*this, QAccessible::StatusBar);
            auto* notice = new NoticeAccessible(*this, QAccessible::Notification);
            status->setParent(this);
            status->setChild(notice);
            notice->setParent(status);
            statusId_ = QAccessible::registerAccessibleInterface(status);
            noticeId_ = QAccessible::registerAccessibleInterface(notice);
        }
        return *static_cast<NoticeAccessible*>(QAccessible::accessibleInterface(noticeId_));
    }

    QAccessible::Id statusId_ = 0;
    QAccessible::Id noticeId_ = 0;
    QElapsedTimer said_;
    qint64 sayingFor_ = 0;
    QStringList waiting_;
    QTimer wait_;
};

QWindow* NoticeAccessible::window() const
{
    return form_.window();
}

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
    // The current cell's name tells its place, the one left behind no more:
    // a reader that keeps names reads both afresh.
    if (QAccessibleInterface* left = table->takeLastCurrent(shape.current); left && left != current)
        send(left, QAccessible::NameChanged);
    send(current, QAccessible::NameChanged);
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
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleInterface* speaker = QAccessible::queryAccessibleInterface(&window);
    if (!speaker)
        return;
    QAccessibleAnnouncementEvent event(speaker, text);
    event.setPoliteness(politeness == TLiveSetting::Assertive ? QAccessible::AnnouncementPoliteness::Assertive
                                                              : QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&event);
#else
    // Before Qt 6.8 there is no announcement event; a reader speaks a
    // notification as it shows, whatever has the focus.
    if (auto* form = dynamic_cast<FormAccessible*>(QAccessible::queryAccessibleInterface(&window)))
        form->say(text, politeness);
#endif
}

} // namespace ui::qt
