// SPDX-License-Identifier: MIT
// The real program as a whole process: SIGTERM, SIGINT and SIGHUP end it
// promptly and cleanly, and so does closing its window from the title bar
// during play, each with status 0. The close
// is the window manager's request (WM_DELETE_WINDOW), sent here by hand on a
// virtual display of the test's own, since that display has no window manager.
#include "tests/support/real_program.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>

#include <sys/types.h>

namespace {

QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

using support::endsWithin;

// An X server of the test's own, and a connection to it for looking at the
// program's window as a window manager would.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        if (!server_.name().isEmpty())
            display_ = XOpenDisplay(qPrintable(server_.name()));
    }
    ~VirtualDisplay()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool running() const { return display_ != nullptr; }
    const QString& name() const { return server_.name(); }

    // The shown top-level window with this title, or 0.
    Window findShown(const char* title) const
    {
        return support::findShownWindow(display_, title).value_or(0);
    }

    // What a window manager sends when the title bar's close button is clicked.
    void requestClose(Window window) const
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

    bool takesCloseRequests(Window window) const
    {
        Atom* protocols = nullptr;
        int count = 0;
        bool found = false;
        if (XGetWMProtocols(display_, window, &protocols, &count)) {
            const Atom deleteWindow = XInternAtom(display_, "WM_DELETE_WINDOW", False);
            for (int i = 0; i < count; ++i)
                found = found || protocols[i] == deleteWindow;
            XFree(protocols);
        }
        return found;
    }

private:
    support::Xserver server_ {{"-screen", "0", "1280x1024x24"}};
    Display* display_ = nullptr;
};

} // namespace

class ProcessTest : public QObject {
    Q_OBJECT

private slots:
    // The signals a shutdown, Ctrl+C and a closed terminal send end the game as
    // its close button does: promptly, by returning from main with status 0.
    void terminationSignalEndsThePlayingProgramCleanly_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void terminationSignalEndsThePlayingProgramCleanly()
    {
        QFETCH(int, signal);
        QProcess program;
        program.setProcessEnvironment(offscreen());
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(TELA_PROGRAM, {});
        QVERIFY(program.waitForStarted(5000));
        // Long enough for the window to be up and the ticks to have begun.
        QTest::qWait(1000);
        QCOMPARE(program.state(), QProcess::Running);

        QElapsedTimer took;
        took.start();
        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
        QVERIFY2(endsWithin(program, 5000), "still running 5 s after the signal");
        std::printf("%s: ended after %lld ms, %s %d\n", QTest::currentDataTag(), took.elapsed(),
            program.exitStatus() == QProcess::NormalExit ? "exit status" : "killed by signal",
            program.exitCode());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void titleBarCloseDuringPlayExitsWithZero()
    {
        VirtualDisplay display;
        if (!display.running())
            QSKIP("no Xvfb to start a display with");

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        env.insert("DISPLAY", display.name());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(TELA_PROGRAM, {});
        QVERIFY(program.waitForStarted(5000));

        Window window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = display.findShown("tela")) != 0, 10000);
        QVERIFY(display.takesCloseRequests(window));
        // Some ticks into the game.
        QTest::qWait(1000);
        QCOMPARE(program.state(), QProcess::Running);

        display.requestClose(window);
        QVERIFY2(endsWithin(program, 5000), "still running 5 s after the close request");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(ProcessTest)

#include "process_test.moc"
