// SPDX-License-Identifier: MIT
// The real program, started where no display can be had: one clear line on
// stderr and status 2, never the toolkit's abort.
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

// Runs the built program as a child process under a controlled environment and judges it by exit
// status and output. The table-driven slot gets one row at a time from its _data partner and
// expects a quick, orderly failure; the other slot expects the program to stay up. Both build the
// child's environment with the same helper, so the display settings of the machine running the
// tests do not leak in.
class StartupTest : public QObject {
    Q_OBJECT

private:
    static QProcessEnvironment environment(const QStringList& unset, const QStringList& set)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : unset)
            env.remove(name);
        // Runs after the removals, so a name in both lists ends up set. Only the first '=' splits:
        // "DISPLAY=" gives DISPLAY with an empty value, and later '=' signs stay in the value.
        for (const QString& pair : set)
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        return env;
    }

private slots:
    void noDisplayIsSaidPlainly_data()
    {
        QTest::addColumn<QStringList>("unset");
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QStringList>("mentions");

        // QT_QPA_PLATFORM goes too, since an inherited "offscreen" would let the program start.
        const QStringList all {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        QTest::newRow("nothing to connect to") << all << QStringList {} << QStringList {"DISPLAY is not set"};
        QTest::newRow("an X display that is not there")
            << all << QStringList {"DISPLAY=:59999"} << QStringList {"\":59999\"", "xcb", "DISPLAY"};
        QTest::newRow("an empty DISPLAY")
            << all << QStringList {"DISPLAY="} << QStringList {"DISPLAY is not set"};
        QTest::newRow("a platform that does not exist")
            << all << QStringList {"QT_QPA_PLATFORM=nosuch"} << QStringList {"nosuch"};
    }
    void noDisplayIsSaidPlainly()
    {
        QFETCH(QStringList, unset);
        QFETCH(QStringList, set);
        QFETCH(QStringList, mentions);
        // A server there would accept the connection, and the program would run on instead of
        // failing.
        if (QFileInfo::exists("/tmp/.X11-unix/X59999"))
            QSKIP("an X server runs on display :59999");

        QProcess program;
        program.setProcessEnvironment(environment(unset, set));
        program.start(TELA_PROGRAM, QStringList {});
        QVERIFY(program.waitForStarted());
        QVERIFY(program.waitForFinished(20000));

        const QString err = QString::fromUtf8(program.readAllStandardError());
        // Checked first, because the exit code means nothing after a crash, which is how an abort
        // ends.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 2);
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
        QVERIFY2(err.startsWith("tela: ") && err.endsWith('\n') && err.count('\n') == 1, qPrintable(err));
        for (const QString& mention : mentions)
            QVERIFY2(err.contains(mention), qPrintable(err));
    }

    // With the offscreen platform the program starts, keeps running and has
    // nothing to complain about.
    void offscreenStarts()
    {
        QProcess program;
        program.setProcessEnvironment(
            environment({"DISPLAY", "WAYLAND_DISPLAY"}, {"QT_QPA_PLATFORM=offscreen"}));
        program.start(TELA_PROGRAM, QStringList {});
        QVERIFY(program.waitForStarted());
        // False means the wait ran out with the program still up.
        QVERIFY(!program.waitForFinished(1500));
        program.kill();
        QVERIFY(program.waitForFinished(5000));
        QCOMPARE(program.readAllStandardError(), QByteArray());
    }
};

// Needs no display itself, as it creates no GUI application.
QTEST_GUILESS_MAIN(StartupTest)
#include "startup_test.moc"
