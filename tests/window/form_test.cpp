// SPDX-License-Identifier: MIT
// The game form as a player meets it: real widgets on the offscreen platform,
// keys sent through the window's focus routing, pixels read from grabs. Each
// test function gets an application of its own, since ending the program is
// part of what is tested.
#include "tests/support/colours.h"
#include "tests/support/form_cases.h"
#include "tests/support/form_support.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using formtest::board;
using formtest::BoxAnswerer;
using formtest::runsToTermination;
using formtest::showActive;
using formtest::widget;

namespace {

// The grid's cells start inside its 2-pixel sunken edge, 18 pixels and a line each.
QRect cellPixels(int col, int row)
{
    return {2 + col * 19, 2 + row * 19, 18, 18};
}

void typeInto(Ttela& form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(widget(form).windowHandle(), key, modifiers);
}

// The shared form cases on Qt: keys through the window's focus routing, the
// window hidden, minimised and restored. The table's ticks are the only ones:
// the real timer is stopped once the form shows, so that none comes between.
class QtPlayer final : public formcases::Player {
public:
    explicit QtPlayer(formtest::Session& session)
        : session_(session)
    {
    }
    Ttela& start(std::unique_ptr<tela::testing::ScriptedRandom> dice) override
    {
        form_ = &session_.createForm(std::move(dice));
        shown = showActive(*form_);
        form_->Kronos.setEnabled(false);
        return *form_;
    }
    void type(int virtualKey) override
    {
        // Letters and digits are their own Qt keys, as they are virtual keys.
        const bool character
            = (virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9');
        Q_ASSERT(character || virtualKey == ui::vkReturn);
        typeInto(*form_, character ? Qt::Key(virtualKey) : Qt::Key_Return);
    }
    void tick() override { form_->KronosTimer(*form_); }
    void hideAndShow() override
    {
        form_->Hide();
        form_->Show();
        widget(*form_).showMinimized();
        widget(*form_).showNormal();
    }

    bool shown = false;

private:
    formtest::Session& session_;
    Ttela* form_ = nullptr;
};

} // namespace

class FormTest : public QObject {
    Q_OBJECT

private:
    std::optional<formtest::Session> session_;

    // The game's form, its enemy rolling these offsets at every step.
    Ttela& createForm(int dx = 0, int dy = 0)
    {
        return session_->createForm(tela::testing::ScriptedRandom::repeating({{dx, dy}}));
    }

private slots:
    void init() { session_.emplace(); }
    void cleanup() { session_.reset(); }

    void layoutAt96Ppi()
    {
        Ttela& form = createForm();
        QCOMPARE(form.Caption(), std::string("tela"));
        QCOMPARE(form.BoundsRect(), (ui::TRect {452, 238, 452 + 490, 238 + 466}));
        QCOMPARE(form.Color(), ui::clBtnFace);
        QCOMPARE(form.Font(), (ui::TFont {"MS Sans Serif", -11, ui::clWindowText}));

        QCOMPARE(form.mat.BoundsRect(), (ui::TRect {8, 0, 8 + 401, 369}));
        QCOMPARE(form.mat.ColCount(), 20);
        QCOMPARE(form.mat.RowCount(), 18);
        QCOMPARE(form.mat.FixedCols(), 0);
        QCOMPARE(form.mat.FixedRows(), 0);
        QCOMPARE(form.mat.DefaultColWidth(), 18);
        QCOMPARE(form.mat.DefaultRowHeight(), 18);
        QCOMPARE(form.mat.Col(), 0);
        QCOMPARE(form.mat.Row(), 0);

        QCOMPARE(form.score.Left(), 416);
        QCOMPARE(form.score.Top(), 8);
        QCOMPARE(form.score.Caption(), std::string("score"));
        QCOMPARE(form.score.Font().Height, -21);

        QCOMPARE(form.log.Visible(), false);
        QCOMPARE(form.log.Lines().Count(), 1);
        QCOMPARE(form.log.Lines()[0], std::string("log"));
        QCOMPARE(form.log.BoundsRect(), (ui::TRect {432, 80, 432 + 185, 80 + 265}));

        QCOMPARE(form.Button1.BoundsRect(), (ui::TRect {336, 376, 336 + 65, 376 + 25}));
        QCOMPARE(form.Button1.Caption(), std::string("fechar"));
        auto& button = static_cast<QPushButton&>(widget(form.Button1));
        QVERIFY(!button.isDefault());
        QVERIFY(!button.autoDefault());

        QCOMPARE(form.Kronos.Interval(), 300);
        QVERIFY(!form.Kronos.Enabled());
        form.Show();
        QVERIFY(form.Kronos.Enabled());
        // Nothing scrolls: the grid's client area holds the last cell whole,
        // and the grid has no scroll bar.
        const QWidget& grid = widget(form.mat);
        const ui::TRect last = form.mat.CellRect(19, 17);
        const QRect lastCell(grid.contentsRect().topLeft() + QPoint(last.Left, last.Top),
            QSize(last.Right - last.Left, last.Bottom - last.Top));
        QVERIFY2(grid.contentsRect().contains(lastCell),
            qPrintable(QString("last cell %1,%2 %3x%4 in a client area of %5x%6")
                           .arg(lastCell.x())
                           .arg(lastCell.y())
                           .arg(lastCell.width())
                           .arg(lastCell.height())
                           .arg(grid.contentsRect().width())
                           .arg(grid.contentsRect().height())));
        QVERIFY(grid.findChildren<QScrollBar*>().isEmpty());
    }

    void playsAsTheTableSays_data()
    {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < formcases::all().size(); ++i)
            QTest::newRow(std::string(formcases::all()[i].name).c_str()) << int(i);
    }
    void playsAsTheTableSays()
    {
        QFETCH(int, index);
        QtPlayer player(*session_);
        const std::vector<std::string> wrong = formcases::play(formcases::all()[std::size_t(index)], player);
        QVERIFY(player.shown);
        std::string said;
        for (const std::string& line : wrong)
            said += line + "\n";
        QVERIFY2(wrong.empty(), said.c_str());
    }

    void theTimerDrivesTheTicks()
    {
        Ttela& form = createForm();
        QVERIFY(showActive(form));
        typeInto(form, Qt::Key_A);
        QCOMPARE(form.score.Caption(), std::string("score"));
        QTRY_COMPARE_WITH_TIMEOUT(form.score.Caption(), std::string("1"), 2000);
        QTRY_COMPARE_WITH_TIMEOUT(form.mat.Cells(8, 0), std::string_view("P"), 2000);
        // One log line for each enemy step so far, after the first line "log".
        QCOMPARE(form.log.Lines().Count(), 1 + session_->dice().reseeds);
        QCOMPARE(form.log.Lines()[1], std::string("0"));
    }

    void tabReachesTheButtonAndSpaceEndsTheProgram()
    {
        Ttela& form = createForm();
        QVERIFY(showActive(form));
        typeInto(form, Qt::Key_D);
        bool focusOnButton = false;
        char directionAfterTyping = 0;
        const bool ended = runsToTermination([&] {
            typeInto(form, Qt::Key_Tab);
            focusOnButton = QApplication::focusWidget() == &widget(form.Button1);
            // Typed characters no longer steer once the grid has lost the focus.
            typeInto(form, Qt::Key_A);
            directionAfterTyping = form.game().state.direction;
            typeInto(form, Qt::Key_Space);
        });
        QVERIFY(focusOnButton);
        QCOMPARE(directionAfterTyping, 'r');
        QVERIFY(ended);
        QVERIFY(ui::Application().Terminated());
    }

    // Return and the keypad's Enter in the grid press no button, not even
    // once the loop has had its turn, and leave the focus where it was; as
    // characters they stop the player (Return is also the table's case).
    void enterInTheGridPressesNoButton()
    {
        Ttela& form = createForm();
        QVERIFY(showActive(form));
        typeInto(form, Qt::Key_D);
        const auto before = board(form);
        typeInto(form, Qt::Key_Return);
        QCOMPARE(form.game().state.direction, 'n');
        typeInto(form, Qt::Key_D);
        typeInto(form, Qt::Key_Enter);
        QTest::qWait(50);
        QVERIFY(!ui::Application().Terminated());
        QCOMPARE(QApplication::focusWidget(), &widget(form.mat));
        QCOMPARE(form.game().state.direction, 'n');
        QCOMPARE(board(form), before);
    }

    void gameOverBoxEndsTheProgram()
    {
        Ttela& form = createForm();
        QVERIFY(showActive(form));
        // The player's step has cleared the enemy's cell: the next tick ends the game.
        form.mat.setCells(17, 7, "");

        bool formBlocked = false;
        const BoxAnswerer answerer([&](QMessageBox& box) {
            QCOMPARE(box.text(), QString("Game Over"));
            QCOMPARE(box.windowTitle(), QString(":/"));
            QCOMPARE(box.icon(), QMessageBox::NoIcon);
            QCOMPARE(box.buttons().size(), 1);
            QVERIFY(box.button(QMessageBox::Ok));
            QCOMPARE(box.windowModality(), Qt::ApplicationModal);
            formBlocked = QApplication::activeModalWidget() == &box && !form.Kronos.Enabled();
        });
        const int linesBefore = form.log.Lines().Count();
        const bool ended = runsToTermination([&] {});
        QVERIFY(ended);
        QCOMPARE(answerer.answered(), 1);
        QVERIFY(formBlocked);
        QVERIFY(!form.Kronos.Enabled());
        QCOMPARE(form.log.Lines().Count(), linesBefore + 1);

        // No tick runs after the game has ended, however long one waits.
        QTest::qWait(700);
        QCOMPARE(answerer.answered(), 1);
        QCOMPARE(form.log.Lines().Count(), linesBefore + 1);
    }

    void closeButtonEndsWithoutABox()
    {
        Ttela& form = createForm();
        QVERIFY(showActive(form));
        const BoxAnswerer answerer;
        const bool ended
            = runsToTermination([&] { QTest::mouseClick(&widget(form.Button1), Qt::LeftButton); });
        QVERIFY(ended);
        QCOMPARE(answerer.answered(), 0);
    }

    void enemyShowsAsASquare()
    {
        Ttela& form = createForm(+1, 0);
        QVERIFY(showActive(form));
        // No tick but the one this test runs.
        form.Kronos.setEnabled(false);
        const QColor enemy = ui::qt::toQColor(testforms::enemyColour, QApplication::palette());
        const QRect cell = cellPixels(17, 7);

        QImage image = widget(form.mat).grab().toImage();
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                QCOMPARE(image.pixelColor(x, y), enemy);

        // As the grid's current cell, the focus frame lies over the square and
        // the square itself stays.
        form.mat.setCol(17);
        form.mat.setRow(7);
        image = widget(form.mat).grab().toImage();
        int framePixels = 0;
        for (int x = cell.left(); x <= cell.right(); ++x)
            framePixels += image.pixelColor(x, cell.top()) != enemy;
        QVERIFY(framePixels >= 6);
        QCOMPARE(image.pixelColor(cell.center()), enemy);

        // The cell it has just left shows its trail as plain text on the
        // screen: ink, none of it in the square's colour.
        form.mat.setCol(0);
        form.mat.setRow(0);
        form.KronosTimer(form);
        QCOMPARE(form.mat.Cells(17, 7), std::string_view("~"));
        QTest::qWait(30);
        const QWidget& grid = widget(form.mat);
        const QImage shown = grid.screen()
                                 ->grabWindow(grid.window()->winId())
                                 .toImage()
                                 .copy(QRect(grid.mapTo(grid.window(), QPoint(0, 0)), grid.size()));
        const QColor background = ui::qt::toQColor(ui::clWindow, QApplication::palette());
        int ink = 0;
        int square = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                ink += shown.pixelColor(x, y) != background;
                square += shown.pixelColor(x, y) == enemy;
            }
        QVERIFY(ink > 0);
        QCOMPARE(square, 0);
        QCOMPARE(shown.pixelColor(cellPixels(18, 7).center()), enemy);
    }
};

QTEST_MAIN(FormTest)

#include "form_test.moc"
