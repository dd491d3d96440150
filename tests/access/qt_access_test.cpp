// SPDX-License-Identifier: MIT
// The game form as assistive technology sees it through Qt's own interfaces,
// in process: the board as a table of named cells, the window, the score and
// the buttons by name, and the events a screen reader hears as the game runs
// and as the player types. No bus is needed: Qt hands its events to the
// handler installed here instead of to its bridge, once accessibility is on.
#include "tests/support/access_cases.h"
#include "tests/support/form_support.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using formtest::BoxAnswerer;
using formtest::runsToTermination;
using formtest::showActive;
using formtest::widget;

namespace {

using accesscases::boardCols;
using accesscases::boardRows;

// One event as a reader would have received it: what it is about, read at
// the moment it was sent.
struct Heard {
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;
    QString description;
    // The cell it is about, for a cell.
    std::optional<std::pair<int, int>> cell;
    // What the game said by itself, if this is that.
    std::optional<QString> announced;
};

std::vector<Heard> heard;

void listen(QAccessibleEvent* event)
{
    QAccessibleInterface* about = event->accessibleInterface();
    if (!about)
        return;
    Heard h {event->type(), about->role(), about->text(QAccessible::Name),
        about->text(QAccessible::Description), {}, {}};
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement)
        h.announced = static_cast<QAccessibleAnnouncementEvent*>(event)->message();
#else
    // Before the announcement event, a notification shows with the message.
    if (event->type() == QAccessible::ObjectShow && about->role() == QAccessible::Notification)
        h.announced = h.name;
#endif
    if (QAccessibleTableCellInterface* cell = about->tableCellInterface())
        h.cell = std::pair {cell->columnIndex(), cell->rowIndex()};
    heard.push_back(std::move(h));
}

std::vector<Heard> heardOf(QAccessible::Event type)
{
    std::vector<Heard> found;
    for (const Heard& h : heard)
        if (h.type == type)
            found.push_back(h);
    return found;
}

// What the game said by itself, in order.
QStringList said()
{
    QStringList texts;
    for (const Heard& h : heard)
        if (h.announced)
            texts << *h.announced;
    return texts;
}

QAccessibleInterface* accessible(const ui::TControl& control)
{
    return QAccessible::queryAccessibleInterface(&widget(control));
}

QAccessibleTableInterface* tableOf(const Ttela& form)
{
    QAccessibleInterface* grid = accessible(form.mat);
    return grid ? grid->tableInterface() : nullptr;
}

std::pair<int, int> currentCell(const Ttela& form)
{
    return {form.mat.Col(), form.mat.Row()};
}

void typeInto(Ttela& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(widget(form).windowHandle(), key, modifiers);
}

// The Qt key of the few virtual keys the shared table types: letters are
// their own codes, and the arrows and function keys lie in the same order.
Qt::Key qtKeyOf(int virtualKey)
{
    if (virtualKey >= ui::vkLeft && virtualKey <= ui::vkDown)
        return Qt::Key(Qt::Key_Left + (virtualKey - ui::vkLeft));
    if (virtualKey >= ui::vkF1 && virtualKey < ui::vkF1 + 12)
        return Qt::Key(Qt::Key_F1 + (virtualKey - ui::vkF1));
    return Qt::Key(virtualKey);
}

std::optional<ui::detail::GridCell> cellOf(QAccessibleInterface* cell)
{
    QAccessibleTableCellInterface* place = cell ? cell->tableCellInterface() : nullptr;
    if (!place)
        return std::nullopt;
    return ui::detail::GridCell {place->columnIndex(), place->rowIndex()};
}

accesscases::Role roleOf(QAccessible::Role role)
{
    using accesscases::Role;
    switch (role) {
    case QAccessible::Window: return Role::window;
    case QAccessible::Table: return Role::table;
    case QAccessible::Cell: return Role::cell;
    case QAccessible::StaticText: return Role::text;
    case QAccessible::Button: return Role::button;
    default: return Role::other;
    }
}

// The shared table of what a reader must find, through Qt's interfaces.
class QtReader final : public accesscases::Reader {
public:
    explicit QtReader(formtest::Session& session)
        : session_(session)
    {
    }
    bool ready = false;

    Ttela& start(std::unique_ptr<tela::testing::ScriptedRandom> dice) override
    {
        form_ = &session_.createForm(std::move(dice));
        ready = showActive(*form_);
        // Only the reader's ticks count: the form's own timer runs, too slowly
        // to ring.
        form_->Kronos.setInterval(1 << 30);
        QCoreApplication::processEvents();
        ::heard.clear();
        return *form_;
    }
    accesscases::Shown control(const ui::TControl& control) override
    {
        QAccessibleInterface* shown = accessible(control);
        if (!shown)
            return {};
        return {roleOf(shown->role()), shown->text(QAccessible::Name).toStdString(),
            shown->text(QAccessible::Description).toStdString()};
    }
    accesscases::TableShown table(const ui::TStringGrid& grid) override
    {
        QAccessibleInterface* shown = accessible(grid);
        QAccessibleTableInterface* table = shown ? shown->tableInterface() : nullptr;
        if (!table)
            return {};
        return {table->columnCount(), table->rowCount(), shown->childCount()};
    }
    accesscases::CellShown cell(const ui::TStringGrid& grid, int col, int row) override
    {
        QAccessibleInterface* shown = accessible(grid);
        QAccessibleInterface* cell
            = shown && shown->tableInterface() ? shown->tableInterface()->cellAt(row, col) : nullptr;
        if (!cell)
            return {};
        const QAccessible::State state = cell->state();
        return {true, roleOf(cell->role()), cell->text(QAccessible::Name).toStdString(), cellOf(cell), {},
            bool(state.selected), bool(state.focused), bool(state.focusable), bool(state.invisible)};
    }
    std::optional<ui::detail::GridCell> cellAtMiddleOf(const ui::TStringGrid& grid, int col, int row) override
    {
        const ui::TRect r = grid.CellRect(col, row);
        const int edge = ui::detail::gridEdgeWidth;
        const QPoint at
            = widget(grid).mapToGlobal(QPoint(edge + (r.Left + r.Right) / 2, edge + (r.Top + r.Bottom) / 2));
        QAccessibleInterface* shown = accessible(grid);
        return shown ? cellOf(shown->childAt(at.x(), at.y())) : std::nullopt;
    }
    std::optional<ui::detail::GridCell> focusedCell(const ui::TStringGrid& grid) override
    {
        QAccessibleInterface* shown = accessible(grid);
        return shown ? cellOf(shown->focusChild()) : std::nullopt;
    }
    void type(int virtualKey, ui::TShiftState shift) override
    {
        typeInto(*form_, qtKeyOf(virtualKey), shift & ui::ssShift ? Qt::ShiftModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
    }
    void tick() override
    {
        form_->KronosTimer(*form_);
        QCoreApplication::processEvents();
    }
    std::vector<accesscases::Heard> heard() override
    {
        using Kind = accesscases::Heard::Kind;
        std::vector<accesscases::Heard> out;
        for (const Heard& h : ::heard) {
            if (h.type == QAccessible::Focus && h.cell)
                out.push_back({Kind::focus, ui::detail::GridCell {h.cell->first, h.cell->second}, {}});
            else if (h.type == QAccessible::NameChanged && h.cell)
                out.push_back({Kind::renamed, ui::detail::GridCell {h.cell->first, h.cell->second},
                    h.name.toStdString()});
            else if (h.announced)
                out.push_back({Kind::said, std::nullopt, h.announced->toStdString()});
        }
        ::heard.clear();
        return out;
    }

private:
    formtest::Session& session_;
    Ttela* form_ = nullptr;
};

} // namespace

class AccessTest : public QObject {
    Q_OBJECT

private:
    std::optional<formtest::Session> session_;

    // The game's form, shown and active, its enemy rolling these offsets.
    Ttela& startForm(int dx = 0, int dy = 0)
    {
        Ttela& form = session_->createForm(tela::testing::ScriptedRandom::repeating({{dx, dy}}));
        [&] { QVERIFY(showActive(form)); }();
        // The cell's focus follows the grid's, once the grid's own is told.
        QCoreApplication::processEvents();
        heard.clear();
        return form;
    }

private slots:
    void init()
    {
        session_.emplace();
        // As Qt's bridge does once a reader turns accessibility on.
        QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform);
        platform->setActive(true);
        QAccessible::installUpdateHandler(&listen);
        heard.clear();
    }
    void cleanup()
    {
        QAccessible::installUpdateHandler(nullptr);
        session_.reset();
    }

    void theStartIsWhatAReaderMustFind()
    {
        QtReader reader(*session_);
        const std::vector<std::string> faults = accesscases::readStart(reader);
        QVERIFY(reader.ready);
        for (const std::string& fault : faults)
            qWarning("%s", fault.c_str());
        QVERIFY(faults.empty());
    }

    void thePlayIsWhatAReaderMustHear()
    {
        QtReader reader(*session_);
        const std::vector<std::string> faults = accesscases::readEvents(reader);
        QVERIFY(reader.ready);
        for (const std::string& fault : faults)
            qWarning("%s", fault.c_str());
        QVERIFY(faults.empty());
    }

    // Qt's own ways to the cells: children row after row, each cell's parent
    // the table, and its place on the screen where the layer paints it.
    void theTableHandsOutItsCellsRowAfterRow()
    {
        Ttela& form = startForm();
        QAccessibleInterface* grid = accessible(form.mat);
        QVERIFY(grid);
        QAccessibleTableInterface* table = grid->tableInterface();
        QVERIFY(table);
        const int edge = ui::detail::gridEdgeWidth;
        const QPoint origin = widget(form.mat).mapToGlobal(QPoint(edge, edge));
        for (int r = 0; r < boardRows; ++r)
            for (int c = 0; c < boardCols; ++c) {
                QAccessibleInterface* cell = table->cellAt(r, c);
                QVERIFY(cell);
                QCOMPARE(grid->child(r * boardCols + c), cell);
                QCOMPARE(grid->indexOfChild(cell), r * boardCols + c);
                QCOMPARE(cell->parent(), grid);
                const ui::TRect painted = form.mat.CellRect(c, r);
                QCOMPARE(cell->rect(),
                    QRect(origin + QPoint(painted.Left, painted.Top),
                        QSize(painted.Width(), painted.Height())));
            }
        QVERIFY(!table->cellAt(boardRows, 0));
        QVERIFY(!table->cellAt(0, boardCols));
        QVERIFY(!grid->child(boardRows * boardCols));
        // Between two cells lies the table itself.
        const ui::TRect first = form.mat.CellRect(0, 0);
        const QPoint line = origin + QPoint(first.Right, first.Top + 5);
        QVERIFY(!grid->childAt(line.x(), line.y()));
        QCOMPARE(table->selectedCells(), QList<QAccessibleInterface*> {grid->focusChild()});
        // The current cell, reached as the grid took the focus, tells its
        // whole place too.
        QCOMPARE(form.mat.Col(), 0);
        QCOMPARE(form.mat.Row(), 0);
        QCOMPARE(grid->focusChild()->text(QAccessible::Name), QString("dot, column 1, row 1"));
    }

    void windowLabelAndButtonSayWhatTheyAre()
    {
        Ttela& form = startForm();
        QAccessibleInterface* window = accessible(form);
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QString("tela"));
        // How to play is the board's to tell when asked, not the window's at
        // every arrival.
        QVERIFY(window->text(QAccessible::Description).isEmpty());
        QVERIFY(accessible(form.mat)->text(QAccessible::Description).contains("Ctrl+F2"));
        // The board is one of the window's children.
        QVERIFY(window->indexOfChild(accessible(form.mat)) >= 0);

        QAccessibleInterface* button = accessible(form.Button1);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QString("fechar"));
        QCOMPARE(button->text(QAccessible::Description), QString("ends the game"));
        QCOMPARE(accessible(form.mat)->text(QAccessible::Description).isEmpty(), false);

        // The score is named by what it is, and renamed as it changes.
        typeInto(form, Qt::Key_A);
        form.KronosTimer(form);
        QCOMPARE(form.score.Caption(), std::string("1"));
        QCOMPARE(accessible(form.score)->text(QAccessible::Name), QString("score 1"));
        const auto renamed = heardOf(QAccessible::NameChanged);
        QVERIFY(std::any_of(renamed.begin(), renamed.end(),
            [](const Heard& h) { return h.role == QAccessible::StaticText && h.name == "score 1"; }));
    }

    // A number that changes every tick is heard when asked, not by itself,
    // however long the game runs; the label is renamed all the same.
    void theScoreIsNotAnnouncedByItself()
    {
        Ttela& form = startForm();
        typeInto(form, Qt::Key_A);
        for (int tick = 0; tick < 40; ++tick)
            form.KronosTimer(form);
        QCOMPARE(said(), QStringList {});
        QVERIFY(accessible(form.score)->text(QAccessible::Name).startsWith("score "));
        QVERIFY(!heardOf(QAccessible::NameChanged).empty());
    }

    // Each move of the reading cursor, and Ctrl+F2, which brings it to the
    // player: the cell arrived at is named with what changed of its place;
    // the one left is named as any other cell again. Nothing steers.
    void theCursorsPlaceIsTold()
    {
        Ttela& form = startForm();
        QAccessibleTableInterface* table = tableOf(form);
        typeInto(form, Qt::Key_A);
        const char direction = form.game().state.direction;
        struct Move {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            std::pair<int, int> to;
            QString name;
        };
        const std::vector<Move> moves {
            {Qt::Key_Right, Qt::NoModifier, {1, 0}, "dot, column 2"},
            {Qt::Key_Down, Qt::NoModifier, {1, 1}, "dot, row 2"},
            {Qt::Key_F2, Qt::ControlModifier, {10, 0}, "you, column 11, row 1"},
            {Qt::Key_Left, Qt::NoModifier, {9, 0}, "dot, column 10"},
        };
        for (const Move& move : moves) {
            const auto [fromCol, fromRow] = currentCell(form);
            heard.clear();
            typeInto(form, move.key, move.modifiers);
            QCOMPARE(currentCell(form), move.to);
            QCOMPARE(table->cellAt(move.to.second, move.to.first)->text(QAccessible::Name), move.name);
            QVERIFY(!table->cellAt(fromRow, fromCol)->text(QAccessible::Name).contains(","));
            // Both renamed before the focus moves, for a reader that keeps names.
            std::set<std::pair<int, int>> renamed;
            for (const Heard& h : heardOf(QAccessible::NameChanged))
                if (h.cell)
                    renamed.insert(*h.cell);
            QCOMPARE(renamed, (std::set {std::pair(fromCol, fromRow), move.to}));
            const std::vector<Heard> focus = heardOf(QAccessible::Focus);
            QCOMPARE(focus.size(), std::size_t(1));
            QCOMPARE(focus[0].name, move.name);
            QCOMPARE(said(), QStringList {});
        }
        QCOMPARE(form.game().state.direction, direction);
    }

    void arrowsMoveTheFocusedCell()
    {
        Ttela& form = startForm();
        QAccessibleTableInterface* table = tableOf(form);
        const auto [col, row] = currentCell(form);
        typeInto(form, Qt::Key_A);
        const char direction = form.game().state.direction;
        QCOMPARE(direction, 'l');
        QVERIFY(col + 1 < boardCols && row + 1 < boardRows);

        typeInto(form, Qt::Key_Right);
        QCOMPARE(currentCell(form), std::pair(col + 1, row));
        std::vector<Heard> focus = heardOf(QAccessible::Focus);
        QCOMPARE(focus.size(), std::size_t(1));
        QCOMPARE(focus[0].cell, std::optional(std::pair(col + 1, row)));
        QCOMPARE(focus[0].name, table->cellAt(row, col + 1)->text(QAccessible::Name));
        QCOMPARE(heardOf(QAccessible::ActiveDescendantChanged).size(), std::size_t(1));
        QVERIFY(table->cellAt(row, col + 1)->state().focused);
        QVERIFY(!table->cellAt(row, col)->state().focused);

        heard.clear();
        typeInto(form, Qt::Key_Down);
        focus = heardOf(QAccessible::Focus);
        QCOMPARE(focus.size(), std::size_t(1));
        QCOMPARE(focus[0].cell, std::optional(std::pair(col + 1, row + 1)));

        // The arrows only read: the player is not steered.
        QCOMPARE(form.game().state.direction, direction);
    }

    void readingKeysAreAnnounced_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("answer");
        // The player starts at (10, 0), dots either side and a wall below.
        QTest::newRow("F2") << int(Qt::Key_F2) << int(Qt::NoModifier)
                            << "^column 11, row 1; left dot, right dot, up edge, down wall$";
        QTest::newRow("Shift+F2") << int(Qt::Key_F2) << int(Qt::ShiftModifier)
                                  << "^score 0; enemy \\d+ (left|right)(, \\d+ down)?$";
        QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier) << "^row 1: .*\\byou\\b";
        QTest::newRow("Shift+F4") << int(Qt::Key_F4) << int(Qt::ShiftModifier) << "^column 11: you, wall";
        QTest::newRow("F8") << int(Qt::Key_F8) << int(Qt::NoModifier) << "^paused$";
    }

    void readingKeysAreAnnounced()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, answer);
        Ttela& form = startForm();
        QAccessibleInterface* grid = accessible(form.mat);
        QAccessibleInterface* cell = grid->focusChild();
        QVERIFY(cell);
        typeInto(form, Qt::Key_A);
        const char direction = form.game().state.direction;
        QCOMPARE(direction, 'l');

        typeInto(form, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        const QStringList texts = said();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(QRegularExpression(answer).match(texts[0]).hasMatch(), qPrintable(texts[0]));
        // Nothing of it stays where a later read of the cell, the board or
        // the window would find it.
        for (QAccessibleInterface* place : {cell, grid, accessible(form)}) {
            QVERIFY(!place->text(QAccessible::Description).contains(texts[0]));
            QVERIFY(!place->text(QAccessible::Name).contains(texts[0]));
        }
        // None of them stops or steers the player.
        QCOMPARE(form.game().state.direction, direction);
    }

    // An assertive message is said at once, cutting in; a polite one waits
    // for the message before it to have been said, and those waiting go in
    // turn, after anything assertive that came meanwhile.
    void politeWaitsAndAssertiveCutsIn()
    {
        Ttela& form = startForm();
        form.Announce("first polite words");
        QCOMPARE(said(), QStringList {"first polite words"});
        form.Announce("second");
        form.Announce("third");
        form.Announce("urgent", ui::TLiveSetting::Assertive);
        form.Announce("urgent again", ui::TLiveSetting::Assertive);
        QCOMPARE(said(), (QStringList {"first polite words", "urgent", "urgent again"}));
        QTRY_COMPARE_WITH_TIMEOUT(
            said(), (QStringList {"first polite words", "urgent", "urgent again", "second"}), 5000);
        QCOMPARE(said().size(), 4);
        QTRY_COMPARE_WITH_TIMEOUT(said().size(), 5, 5000);
        QCOMPARE(said().last(), QString("third"));
    }

    void theEndIsAnnouncedBeforeTheBox()
    {
        Ttela& form = startForm();
        // The player's step has cleared the enemy's cell: the next tick ends the game.
        form.mat.setCells(17, 7, "");
        QStringList saidBeforeTheBox;
        const BoxAnswerer answerer([&](QMessageBox&) { saidBeforeTheBox = said(); });
        QVERIFY(runsToTermination([] {}));
        QCOMPARE(answerer.answered(), 1);
        QVERIFY2(
            saidBeforeTheBox.contains("game over, score " + QString::fromStdString(form.score.Caption())),
            qPrintable(saidBeforeTheBox.join(" | ")));
    }
};

QTEST_MAIN(AccessTest)
#include "qt_access_test.moc"
