// SPDX-License-Identifier: MIT
// Bad and odd input on the real form: every 8-bit character, text beyond ASCII,
// input-method commits, control keys, arrows and function keys, all sent to the
// window and routed by Qt to the grid. Only the four steering letters steer,
// anything typed stops the player, keys that type nothing leave the direction
// alone, and only arrows move the grid's current cell.
#include "hardening_support.h"

#include <QApplication>
#include <QInputMethodEvent>

#include <array>
#include <memory>
#include <optional>

using hardening::board;
using hardening::press;
using hardening::widget;

namespace {

// The Qt key a keyboard reports along with a character, where it has one.
int keyFor(char32_t ch)
{
    if (ch >= U'a' && ch <= U'z')
        return Qt::Key_A + int(ch - U'a');
    if (ch >= U'A' && ch <= U'Z')
        return Qt::Key_A + int(ch - U'A');
    switch (ch) {
    case U'\b': return Qt::Key_Backspace;
    case U'\r': return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case U' ': return Qt::Key_Space;
    default: return ch >= 0x20 && ch < 0x100 ? int(ch) : 0;
    }
}

// What each 8-bit character must set.
std::array<char, 0x100> eightBitDirections()
{
    std::array<char, 0x100> directions {};
    directions.fill(hardening::stopped);
    for (const hardening::Steering& s : hardening::steering)
        directions[s.typed] = s.direction;
    return directions;
}

// A steering key whose direction differs from `expected`, so that a key that
// changed nothing is told apart from one that set the same code.
QString primerFor(char expected)
{
    return expected == 'l' ? QString("d") : QString("a");
}

} // namespace

class InputTest : public QObject {
    Q_OBJECT

private:
    std::optional<formtest::Session> session_;
    Ttela* form_ = nullptr;

    Ttela& form() { return *form_; }

    // Sets a direction other than `expected`.
    void prime(char expected)
    {
        const QString primer = primerFor(expected);
        press(form(), keyFor(primer[0].unicode()), Qt::NoModifier, primer);
    }

private slots:
    void init()
    {
        session_.emplace();
        form_ = &session_->createForm(hardening::sidewaysRandom());
        QVERIFY(hardening::showActive(form()));
        // No tick runs here: what a key does shows in the direction alone.
        form().Kronos.setEnabled(false);
        // Away from the edges, so that every arrow moves the current cell.
        form().mat.setCol(5);
        form().mat.setRow(5);
        QCOMPARE(QApplication::focusWidget(), &widget(form().mat));
    }
    void cleanup()
    {
        form_ = nullptr;
        session_.reset();
    }

    void everyEightBitCharacterFollowsTheKeyMapping()
    {
        const auto before = board(form());
        const std::array<char, 0x100> expected = eightBitDirections();
        for (char32_t ch = 0; ch < 0x100; ++ch) {
            // Tab is not typed into the grid: it moves the focus on.
            if (ch == U'\t')
                continue;
            prime(expected[ch]);
            const char primed = form().game().state.direction;
            press(form(), keyFor(ch), Qt::NoModifier, QString(QChar(char16_t(ch))));
            const char got = form().game().state.direction;
            if (got != expected[ch] || primed == got)
                QFAIL(qPrintable(QString("character %1 set direction '%2' after '%3'")
                                     .arg(uint(ch))
                                     .arg(QChar(got))
                                     .arg(QChar(primed))));
        }
        QCOMPARE(board(form()), before);
        QCOMPARE(QPoint(form().mat.Col(), form().mat.Row()), QPoint(5, 5));
        QCOMPARE(QApplication::focusWidget(), &widget(form().mat));
    }

    // Several characters in one key event (a compose sequence, a dead key, a
    // paste from a keyboard tool) are typed one after the other: the last
    // decides. Characters beyond ASCII, beyond 16 bits, and letters that only
    // look like the steering ones never steer.
    void textBeyondAsciiNeverSteers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<char>("direction");
        QTest::newRow("e acute") << QString("é") << 'n';
        QTest::newRow("cyrillic") << QString("ж") << 'n';
        QTest::newRow("cyrillic a, not latin") << QString("а") << 'n';
        QTest::newRow("fullwidth d") << QString("ｄ") << 'n';
        QTest::newRow("euro") << QString("€") << 'n';
        QTest::newRow("two ideographs") << QString("日本") << 'n';
        QTest::newRow("beyond 16 bits") << QString("😀") << 'n';
        QTest::newRow("combining accent after d") << QString("d\u0301") << 'n';
        QTest::newRow("accent, then d") << QString("éd") << 'r';
        QTest::newRow("d, then accent") << QString("dé") << 'n';
        QTest::newRow("emoji, then w") << QString("😀w") << 'u';
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << 'n';
        QTest::newRow("nul") << QString(QChar(0)) << 'n';
        QTest::newRow("byte order mark") << QString(QChar(0xFEFF)) << 'n';
    }
    void textBeyondAsciiNeverSteers()
    {
        QFETCH(QString, text);
        QFETCH(char, direction);
        const auto before = board(form());

        prime(hardening::stopped);
        press(form(), Qt::Key_unknown, Qt::NoModifier, text);
        QCOMPARE(form().game().state.direction, direction);

        prime(hardening::stopped);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(&widget(form().mat), &commit);
        QCOMPARE(form().game().state.direction, direction);

        QCOMPARE(board(form()), before);
        QCOMPARE(QPoint(form().mat.Col(), form().mat.Row()), QPoint(5, 5));
    }

    // Text still being composed is not typed yet; only the commit counts.
    void inputMethodPreeditDoesNotSteer()
    {
        prime(hardening::stopped);
        QInputMethodEvent preedit(QString("d"), {});
        QCoreApplication::sendEvent(&widget(form().mat), &preedit);
        QCOMPARE(form().game().state.direction, 'l');
        QInputMethodEvent commit;
        commit.setCommitString(QString("d"));
        QCoreApplication::sendEvent(&widget(form().mat), &commit);
        QCOMPARE(form().game().state.direction, 'r');
    }

    // Keys that type a control character stop the player like any other
    // character; Ctrl with a steering letter is no steering letter.
    void controlKeysStopThePlayer_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("enter") << int(Qt::Key_Return) << none << QString("\r");
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QString("\r");
        QTest::newRow("escape") << int(Qt::Key_Escape) << none << QString("\x1b");
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << QString("\b");
        QTest::newRow("space") << int(Qt::Key_Space) << none << QString(" ");
        QTest::newRow("shift d") << int(Qt::Key_D) << int(Qt::ShiftModifier) << QString("D");
        // X reports Ctrl with a letter either with the control character or
        // with the letter itself; both are the control character here.
        for (char letter : {'a', 'd', 's', 'w', 'c', 'q', 'z'}) {
            const int key = Qt::Key_A + (letter - 'a');
            const QString control(QChar(char16_t(letter - 'a' + 1)));
            QTest::addRow("ctrl %c as control character", letter) << key << ctrl << control;
            QTest::addRow("ctrl %c as letter", letter) << key << ctrl << QString(QChar(letter));
            QTest::addRow("ctrl shift %c", letter)
                << key << (ctrl | int(Qt::ShiftModifier)) << QString(QChar(letter)).toUpper();
        }
    }
    void controlKeysStopThePlayer()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        const auto before = board(form());
        prime(hardening::stopped);
        press(form(), key, Qt::KeyboardModifiers(modifiers), text);
        QCOMPARE(form().game().state.direction, 'n');
        QCOMPARE(board(form()), before);
        QCOMPARE(QPoint(form().mat.Col(), form().mat.Row()), QPoint(5, 5));
        QVERIFY(!ui::Application().Terminated());
        QCOMPARE(QApplication::focusWidget(), &widget(form().mat));
    }

    // Keys that type nothing leave the direction as it was. The arrows move the
    // grid's current cell (with Shift, the selection too) and do nothing else;
    // function keys and modifiers alone move nothing. Where the grid's paging
    // keys put the current cell is the grid's own business, not checked here.
    void keysThatTypeNothingLeaveTheDirection_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("checkCell");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<QRect>("selection");
        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        const QRect alone(5, 5, 1, 1);
        const QPoint stays(5, 5);
        QTest::newRow("left") << int(Qt::Key_Left) << none << true << QPoint(4, 5) << QRect(4, 5, 1, 1);
        QTest::newRow("right") << int(Qt::Key_Right) << none << true << QPoint(6, 5) << QRect(6, 5, 1, 1);
        QTest::newRow("up") << int(Qt::Key_Up) << none << true << QPoint(5, 4) << QRect(5, 4, 1, 1);
        QTest::newRow("down") << int(Qt::Key_Down) << none << true << QPoint(5, 6) << QRect(5, 6, 1, 1);
        QTest::newRow("shift right") << int(Qt::Key_Right) << shift << true << QPoint(6, 5)
                                     << QRect(5, 5, 2, 1);
        QTest::newRow("shift up") << int(Qt::Key_Up) << shift << true << QPoint(5, 4) << QRect(5, 4, 1, 2);
        for (int f = 1; f <= 12; ++f)
            QTest::addRow("F%d", f) << int(Qt::Key_F1 + f - 1) << none << true << stays << alone;
        QTest::newRow("shift F10") << int(Qt::Key_F10) << shift << true << stays << alone;
        QTest::newRow("shift alone") << int(Qt::Key_Shift) << shift << true << stays << alone;
        QTest::newRow("ctrl alone") << int(Qt::Key_Control) << int(Qt::ControlModifier) << true << stays
                                    << alone;
        QTest::newRow("alt alone") << int(Qt::Key_Alt) << int(Qt::AltModifier) << true << stays << alone;
        QTest::newRow("caps lock") << int(Qt::Key_CapsLock) << none << true << stays << alone;
        QTest::newRow("menu") << int(Qt::Key_Menu) << none << true << stays << alone;
        QTest::newRow("print") << int(Qt::Key_Print) << none << true << stays << alone;
        QTest::newRow("insert") << int(Qt::Key_Insert) << none << true << stays << alone;
        QTest::newRow("home") << int(Qt::Key_Home) << none << false << stays << alone;
        QTest::newRow("end") << int(Qt::Key_End) << none << false << stays << alone;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << none << false << stays << alone;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << none << false << stays << alone;
    }
    void keysThatTypeNothingLeaveTheDirection()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, checkCell);
        QFETCH(QPoint, cell);
        QFETCH(QRect, selection);
        const auto before = board(form());
        for (const hardening::Steering& steering : hardening::steering) {
            form().mat.setCol(5);
            form().mat.setRow(5);
            press(form(), keyFor(steering.typed), Qt::NoModifier, QString(QChar(char16_t(steering.typed))));
            press(form(), key, Qt::KeyboardModifiers(modifiers), QString());
            QCOMPARE(form().game().state.direction, steering.direction);
        }
        if (checkCell) {
            QCOMPARE(QPoint(form().mat.Col(), form().mat.Row()), cell);
            const ui::TGridRect& s = form().mat.Selection();
            QCOMPARE(QRect(QPoint(s.Left, s.Top), QPoint(s.Right, s.Bottom)), selection);
        }
        QCOMPARE(board(form()), before);
        QCOMPARE(QApplication::focusWidget(), &widget(form().mat));
    }

    // At the edges of the grid the arrows stop; they never wrap or scroll.
    void arrowsStopAtTheEdges()
    {
        form().mat.setCol(0);
        form().mat.setRow(0);
        press(form(), Qt::Key_Left, Qt::NoModifier, QString());
        press(form(), Qt::Key_Up, Qt::NoModifier, QString());
        QCOMPARE(QPoint(form().mat.Col(), form().mat.Row()), QPoint(0, 0));
        for (int i = 0; i < 30; ++i) {
            press(form(), Qt::Key_Right, Qt::NoModifier, QString());
            press(form(), Qt::Key_Down, Qt::NoModifier, QString());
        }
        QCOMPARE(QPoint(form().mat.Col(), form().mat.Row()), QPoint(19, 17));
    }
};

QTEST_MAIN(InputTest)

#include "input_test.moc"
