// SPDX-License-Identifier: MIT
// The real program as a whole process: SIGTERM, SIGINT and SIGHUP end it
// promptly and cleanly, and so does closing its window from the title bar
// during play, each with status 0. The close
// is the window manager's request (WM_DELETE_WINDOW), sent here by hand on a
// virtual display of the test's own, since that display has no window manager.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#ifdef TELA_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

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

// Waits for the program to end; if it does not, stops it by force so that
// the test never leaves it behind.
bool endsWithin(QProcess& program, int ms)
{
    if (program.waitForFinished(ms))
        return true;
    program.kill();
    program.waitForFinished(5000);
    return false;
}

#ifdef TELA_HAVE_X11
// An X server of the test's own, on the first display number free.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            return;
        for (int n = 170; n < 200; ++n) {
            if (QFileInfo::exists(QString("/tmp/.X%1-lock").arg(n))
                || QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            server_.start(xvfb,
                {QString(":%1").arg(n), "-screen", "0", "1280x1024x24", "-dpi", "96", "-nolisten", "tcp",
                    "-noreset"});
            if (!server_.waitForStarted(5000))
                return;
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 10000 && server_.state() == QProcess::Running
                && !QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
                QTest::qWait(50);
            if (server_.state() == QProcess::Running
                && (display_ = XOpenDisplay(qPrintable(QString(":%1").arg(n))))) {
                name_ = QString(":%1").arg(n);
                return;
            }
            // Another server took this number in the meantime; try the next.
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
    ~VirtualDisplay()
    {
        if (display_)
            XCloseDisplay(display_);
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(5000)) {
                server_.kill();
                server_.waitForFinished(5000);
            }
        }
    }

    bool running() const { return display_ != nullptr; }
    const QString& name() const { return name_; }

    // The shown top-level window with this title, or 0.
    Window findShown(const char* title) const { return find(DefaultRootWindow(display_), title); }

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
    Window find(Window parent, const char* title) const
    {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, parent, &root, &up, &children, &count))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes {};
            char* name = nullptr;
            if (XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state == IsViewable
                && XFetchName(display_, children[i], &name) && name) {
                if (qstrcmp(name, title) == 0)
                    found = children[i];
            }
            if (name)
                XFree(name);
        }
        if (children)
            XFree(children);
        return found;
    }

    QProcess server_;
    Display* display_ = nullptr;
    QString name_;
};
#endif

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
#ifndef TELA_HAVE_X11
        QSKIP("built without Xlib");
#else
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
#endif
    }
};

QTEST_GUILESS_MAIN(ProcessTest)

#include "process_test.moc"
