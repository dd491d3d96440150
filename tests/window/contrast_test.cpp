// SPDX-License-Identifier: MIT
// The desktop's high contrast followed by the game's form on Linux, read back
// from the board's pixels: GNOME's key turned on and off while the form runs,
// and on before it starts, through a GSettings store of the test's own; the
// settings portal's contrast preference, from a portal this test serves on a
// private session bus by a stand-in; and the classic look where neither is there. Which of
// them a run has is its environment's (tests/window/CMakeLists.txt); each run
// names the test functions that fit it.
#include "tests/support/colours.h"
#include "tests/support/form_support.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using formtest::showActive;
using formtest::widget;

namespace {

// The board's colours as its pixels show them: a grid line between the first
// two columns, the empty strip right of the cells, and the enemy's square.
struct Board {
    QColor line;
    QColor ground;
    QColor enemy;
};

Board boardOf(Ttela& form)
{
    const QImage shot = widget(form.mat).grab().toImage();
    int enemyCol = -1, enemyRow = -1;
    for (int row = 0; row < 18; ++row)
        for (int col = 0; col < 20; ++col)
            if (form.game().readCell(col, row) == tela::cell::enemy) {
                enemyCol = col;
                enemyRow = row;
            }
    // The cells start inside the grid's 2-pixel sunken edge, 18 pixels and a
    // line each.
    return {shot.pixelColor(2 + 18, 2 + 9), shot.pixelColor(2 + 385, 2 + 9),
        enemyCol < 0 ? QColor() : shot.pixelColor(2 + enemyCol * 19 + 9, 2 + enemyRow * 19 + 9)};
}

const QColor classicLine(0xC0, 0xC0, 0xC0);
const QColor classicGround(255, 255, 255);
const QColor classicEnemy(75, 10, 148);

bool isClassic(const Board& board)
{
    return board.line == classicLine && board.ground == classicGround && board.enemy == classicEnemy;
}

// The high-contrast look: the lines in the text colour, the enemy in the
// selection's, both set apart from the ground.
bool isHighContrast(const Board& board)
{
    const QPalette palette = QApplication::palette();
    return board.line == palette.color(QPalette::Active, QPalette::WindowText)
        && board.enemy == palette.color(QPalette::Active, QPalette::Highlight)
        && board.ground == palette.color(QPalette::Active, QPalette::Base) && board.line != board.ground
        && board.enemy != board.ground && board.line != classicLine && board.enemy != classicEnemy;
}

QString describe(const Board& board)
{
    return QStringLiteral("line %1, ground %2, enemy %3")
        .arg(board.line.name(), board.ground.name(), board.enemy.name());
}

// GNOME's key, set as the desktop's settings panel does, by another program.
bool setGnomeHighContrast(bool on)
{
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"),
        {QStringLiteral("set"), QStringLiteral("org.gnome.desktop.a11y.interface"),
            QStringLiteral("high-contrast"), on ? QStringLiteral("true") : QStringLiteral("false")});
    return gsettings.waitForFinished(10000) && gsettings.exitStatus() == QProcess::NormalExit
        && gsettings.exitCode() == 0;
}

// The desktop's settings portal, served by tests/window/fake_portal.py.
class Portal {
public:
    explicit Portal(int contrast)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(TELA_FAKE_PORTAL), QString::number(contrast)});
        ready_ = answered("ready");
    }
    ~Portal()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    Portal(const Portal&) = delete;
    Portal& operator=(const Portal&) = delete;

    bool ready() const { return ready_; }
    bool setContrast(int contrast)
    {
        process_.write(QByteArray("contrast ") + QByteArray::number(contrast) + "\n");
        return answered("changed");
    }

private:
    bool answered(const char* word)
    {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(10000))
                return false;
        return process_.readLine().trimmed() == word;
    }

    QProcess process_;
    bool ready_ = false;
};

} // namespace

class ContrastTest : public QObject {
    Q_OBJECT

private slots:
    void classicWithNeither();
    void followsGnomeDuringAGame();
    void followsGnomeAtStart();
    void followsThePortal();
};

// No schema, no portal: the classic look, and no high contrast reported.
void ContrastTest::classicWithNeither()
{
    formtest::Session session;
    Ttela& form = session.createForm(tela::testing::ScriptedRandom::repeating({{1, 0}, {-1, 0}}));
    QVERIFY(showActive(form));
    QVERIFY(!ui::Application().HighContrast());
    const Board board = boardOf(form);
    QVERIFY2(isClassic(board), qPrintable(describe(board)));
}

// The store and the tool that sets the key, as the run provides them.
#define REQUIRE_GNOME_STORE()                                                                                \
    do {                                                                                                     \
        if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())                           \
            QSKIP("gsettings is missing (Debian's libglib2.0-bin)");                                         \
        if (!QFileInfo::exists(qEnvironmentVariable("GSETTINGS_SCHEMA_DIR") + "/gschemas.compiled"))         \
            QSKIP("the test's schema is not compiled: glib-compile-schemas (libglib2.0-bin) is missing");    \
    } while (false)

void ContrastTest::followsGnomeDuringAGame()
{
    REQUIRE_GNOME_STORE();
    QVERIFY2(setGnomeHighContrast(false), "gsettings could not write the test's own store");
    formtest::Session session;
    Ttela& form = session.createForm(tela::testing::ScriptedRandom::repeating({{1, 0}, {-1, 0}}));
    QVERIFY(showActive(form));
    QVERIFY(!ui::Application().HighContrast());
    QVERIFY2(isClassic(boardOf(form)), qPrintable(describe(boardOf(form))));

    const std::vector<std::string> before = formtest::board(form);
    QVERIFY(setGnomeHighContrast(true));
    QTRY_VERIFY_WITH_TIMEOUT(ui::Application().HighContrast(), 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(isHighContrast(boardOf(form)), qPrintable(describe(boardOf(form))), 5000);
    QVERIFY(form.Kronos.Enabled());

    QVERIFY(setGnomeHighContrast(false));
    QTRY_VERIFY_WITH_TIMEOUT(!ui::Application().HighContrast(), 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(isClassic(boardOf(form)), qPrintable(describe(boardOf(form))), 5000);
    // The game goes on.
    QTRY_VERIFY_WITH_TIMEOUT(formtest::board(form) != before, 2000);
}

// The run's store holds the key on before the program starts.
void ContrastTest::followsGnomeAtStart()
{
    REQUIRE_GNOME_STORE();
    formtest::Session session;
    Ttela& form = session.createForm(tela::testing::ScriptedRandom::repeating({{1, 0}, {-1, 0}}));
    QVERIFY(ui::Application().HighContrast());
    QVERIFY(showActive(form));
    const Board board = boardOf(form);
    QVERIFY2(isHighContrast(board), qPrintable(describe(board)));
}

void ContrastTest::followsThePortal()
{
    if (!QDBusConnection::sessionBus().isConnected())
        QSKIP("no session bus: dbus-run-session (Debian's dbus) runs this test on a private one");
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import gi")});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        QSKIP("the stand-in portal needs Debian's python3 with python3-gi");
    Portal portal(1);
    QVERIFY2(portal.ready(), "the stand-in portal did not start");

    formtest::Session session;
    Ttela& form = session.createForm(tela::testing::ScriptedRandom::repeating({{1, 0}, {-1, 0}}));
    QVERIFY(showActive(form));
    // The portal is asked without waiting at start; its answer comes soon after.
    QTRY_VERIFY_WITH_TIMEOUT(ui::Application().HighContrast(), 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(isHighContrast(boardOf(form)), qPrintable(describe(boardOf(form))), 5000);

    QVERIFY(portal.setContrast(0));
    QTRY_VERIFY_WITH_TIMEOUT(!ui::Application().HighContrast(), 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(isClassic(boardOf(form)), qPrintable(describe(boardOf(form))), 5000);
    QVERIFY(portal.setContrast(1));
    QTRY_VERIFY_WITH_TIMEOUT(ui::Application().HighContrast(), 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(isHighContrast(boardOf(form)), qPrintable(describe(boardOf(form))), 5000);
}

QTEST_MAIN(ContrastTest)
#include "contrast_test.moc"
