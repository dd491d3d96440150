// SPDX-License-Identifier: MIT
// Faults met while the game runs its own message loop on the real form:
// minimising, restoring, hiding and showing the window, and a close request
// while the game-over box waits for its click. Each test function gets an
// application of its own, since ending the program is part of what is tested.
#include "hardening_support.h"

#include <QApplication>
#include <QMessageBox>

#include <functional>
#include <memory>
#include <optional>

using hardening::board;
using hardening::press;
using hardening::runsToTermination;
using hardening::widget;

class FaultTest : public QObject {
    Q_OBJECT

private:
    std::optional<formtest::Session> session_;

    // The game's form, its enemy walking sideways.
    Ttela& createForm() { return session_->createForm(hardening::sidewaysRandom()); }

private slots:
    void init() { session_.emplace(); }
    void cleanup() { session_.reset(); }

    // The ticks go on through all of it, the board is never laid out again and
    // the direction typed before is kept: showing the window again is not a
    // new start.
    void minimiseRestoreHideAndShowKeepTheGame()
    {
        Ttela& form = createForm();
        QVERIFY(hardening::showActive(form));
        press(form, Qt::Key_D, Qt::NoModifier, "d");
        // The player walks right from column 10 until the wall at 15.
        QTRY_COMPARE_WITH_TIMEOUT(form.game().state.playerCol, 14, 5000);
        QWidget& window = widget(form);

        struct Step {
            const char* what;
            std::function<void()> act;
        };
        const Step steps[] = {
            {"minimise", [&] { window.showMinimized(); }},
            {"restore", [&] { window.showNormal(); }},
            {"hide", [&] { form.Hide(); }},
            {"show", [&] { form.Show(); }},
            {"minimise again", [&] { window.setWindowState(Qt::WindowMinimized); }},
            {"show while minimised", [&] { form.Show(); }},
            {"restore again", [&] { window.setWindowState(Qt::WindowNoState); }},
        };
        for (const Step& step : steps) {
            step.act();
            const int ticks = session_->dice().reseeds;
            // Wait for two ticks after the step, so one ran wholly after it.
            QTRY_VERIFY2_WITH_TIMEOUT(session_->dice().reseeds >= ticks + 2, step.what, 3000);
            QCOMPARE(form.log.Lines().Count(), 1 + session_->dice().reseeds);
            QCOMPARE(form.game().state.direction, 'r');
            QVERIFY2(form.Kronos.Enabled(), step.what);
            QVERIFY2(!ui::Application().Terminated(), step.what);
            // The cells the player left stay cleared and the enemy keeps to its row.
            const std::string top = board(form)[0];
            QVERIFY2(top.substr(10, 6) == "....PX", top.c_str());
            QCOMPARE(form.game().state.playerCol, 14);
            QCOMPARE(board(form)[7].find('F') >= 14, true);
        }
        QVERIFY(form.score.Caption() != "score");
    }

    // The box holds the program: a close request from the title bar while it
    // is open ends nothing, and the game ends only once the box is dismissed,
    // with the form still there until then.
    void closeWhileTheGameOverBoxIsOpenWaitsForTheBox()
    {
        Ttela& form = createForm();
        QVERIFY(hardening::showActive(form));
        // The enemy is gone from the board: the next tick ends the game.
        form.mat.setCells(17, 7, "");

        int closeRequests = 0;
        bool boxStillOpen = false;
        bool programStillRunning = false;
        bool formStillShown = false;
        const hardening::BoxAnswerer answerer([&](QMessageBox& box) {
            // As the window manager asks when the title bar's close button is
            // clicked; asked three times, each a little later.
            for (; closeRequests < 3; ++closeRequests) {
                widget(form).windowHandle()->close();
                QTest::qWait(50);
            }
            boxStillOpen = QApplication::activeModalWidget() == &box && box.isVisible();
            programStillRunning = !ui::Application().Terminated();
            formStillShown = widget(form).isVisible();
        });

        const bool ended = runsToTermination([] {}, 10000);
        QVERIFY(ended);
        QCOMPARE(answerer.answered(), 1);
        QCOMPARE(closeRequests, 3);
        QVERIFY(boxStillOpen);
        QVERIFY(programStillRunning);
        QVERIFY(formStillShown);
        QVERIFY(ui::Application().Terminated());
        QVERIFY(!form.Kronos.Enabled());
    }
};

QTEST_MAIN(FaultTest)

#include "fault_test.moc"
