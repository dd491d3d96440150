// SPDX-License-Identifier: MIT
// The real program on desktops that work against it: displays that refuse it,
// screens and scales it was not laid out for, services that accept and never
// answer, a window destroyed by another program, no fonts, no runtime folder.
// Each case starts the program and watches what it prints, how it ends and
// where its window is; every X server and peer here is the test's own.
#include "tests/support/real_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <optional>
#include <vector>

#include <csignal>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using support::endsWithin;
using support::Xserver;

// A Unix socket that takes connections into its backlog and never answers, as
// a stopped daemon does.
class SilentPeer {
public:
    // Binds and listens but does not accept: the kernel completes a client's connect from the
    // backlog, so the client gets a connection and then waits for a reply. Nothing may exist at
    // the path yet, since bind fails on an existing file. Any failed step shows in ok(), which
    // callers check first.
    explicit SilentPeer(const QString& path)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        // The path with its ending zero has to fit in sun_path; qstrncpy cuts a longer one and
        // still ends it with a zero.
        qstrncpy(address.sun_path, bytes.constData(), sizeof address.sun_path);
        ok_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && listen(fd_, 64) == 0;
    }
    ~SilentPeer()
    {
        // Closing the socket ends the silence, because waiting clients then see a broken
        // connection. The peer therefore has to outlive the program under test, which the tests
        // get by declaring it before the QProcess.
        if (fd_ >= 0)
            close(fd_);
    }
    bool ok() const { return ok_; }

private:
    int fd_ = -1;
    bool ok_ = false;
};

// Starts from the test's own environment, drops what would pick a display, scale, bus or session,
// then adds `set`. Other variables pass through, XDG_RUNTIME_DIR among them, unless the caller
// sets or removes them.
QProcessEnvironment environment(const QStringList& set)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
             "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "AT_SPI_BUS_ADDRESS", "XDG_SESSION_TYPE"})
        env.remove(name);
    // Splits at the first '=' and keeps later ones in the value:
    // "DBUS_SESSION_BUS_ADDRESS=unix:path=/a" gives the value "unix:path=/a".
    for (const QString& pair : set)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    return env;
}

// Kills rather than asks, so no orderly shutdown runs. What the program wrote before stays
// readable in the QProcess afterwards; the callers read it then.
void stopProgram(QProcess& program)
{
    if (program.state() == QProcess::NotRunning)
        return;
    program.kill();
    program.waitForFinished(5000);
}

// Looks for the window about every 100 ms for up to 15 s. Gives nothing when time runs out or the
// program ends first. qWait runs the event loop, which also lets QProcess notice that the program
// has ended.
std::optional<Window> waitForForm(Display* display, QProcess& program)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000 && program.state() == QProcess::Running) {
        if (auto form = support::findShownWindow(display, "tela"))
            return form;
        QTest::qWait(100);
    }
    return std::nullopt;
}

// Looks in the plugin folder of the Qt this test runs with. A folder that is not there lists as
// empty and counts as no plugin.
bool waylandPluginInstalled()
{
    return !QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms")
                .entryList({"libqwayland*.so"}, QDir::Files)
                .isEmpty();
}

// unique_ptr skips the deleter for null, so a refused XOpenDisplay needs no special case. Declare
// a handle after its Xserver: the connection then closes while the server still runs, whereas Xlib
// ends the whole process on a broken connection.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private:
    // One folder serves every case and row, and files from earlier rows stay in it, so names that
    // must start out unused have to differ between rows.
    QTemporaryDir scratch_;

    QString runtimeDir()
    {
        const QString path = scratch_.filePath("runtime");
        QDir().mkpath(path);
        // Owner-only access is what Qt expects of a runtime folder. With other permissions it
        // prints a warning, which would upset the tests that count lines of error output.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    // A start that cannot succeed ends at once with one line that names the
    // cause, and status 2.
    void refusedWithTheCause_data()
    {
        // `setup` picks the server or socket to prepare, `set` holds extra variables, and each
        // text in `mentions` must appear in the one line printed.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("set");
        QTest::addColumn<QStringList>("mentions");

        QTest::newRow("no display at all") << "" << QStringList {} << QStringList {"DISPLAY is not set"};
        QTest::newRow("a bogus platform")
            << "" << QStringList {"QT_QPA_PLATFORM=nosuch"} << QStringList {"\"nosuch\"", "xcb"};
        QTest::newRow("an X server that is full") << "full" << QStringList {} << QStringList {"is full"};
        QTest::newRow("an X server that refuses the cookie")
            << "cookie" << QStringList {} << QStringList {"refused", "not authorised", "XAUTHORITY"};
        QTest::newRow("a Wayland socket and no Wayland plugin")
            << "wayland" << QStringList {} << QStringList {"WAYLAND_DISPLAY=\"wayland-tela\"", "qt6-wayland"};
        QTest::newRow("an 8-bit display") << "depth8" << QStringList {} << QStringList {"8 bits"};
        // Runs on the offscreen platform, so the scale is the only thing to object to. The value
        // must come back as written: "1e6" is expected as QT_SCALE_FACTOR="1e6". Positive factors
        // below 1, such as 0.75, are refused too.
        for (const char* factor : {"0", "nan", "-2", "inf", "1e6", "0.5", "0.75", "two"})
            QTest::newRow(qPrintable(QString("QT_SCALE_FACTOR=%1").arg(factor)))
                << "" << QStringList {"QT_QPA_PLATFORM=offscreen", QString("QT_SCALE_FACTOR=") + factor}
                << QStringList {QString("QT_SCALE_FACTOR=\"%1\"").arg(factor)};
    }
    void refusedWithTheCause()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, set);
        QFETCH(QStringList, mentions);

        set << "XDG_RUNTIME_DIR=" + runtimeDir();
        // These are declared before the program so that they are destroyed after it, and `filling`
        // after `server` so that its connections close before the server goes.
        std::unique_ptr<Xserver> server;
        std::vector<DisplayHandle> filling;
        std::unique_ptr<SilentPeer> compositor;
        if (setup == "full" || setup == "cookie" || setup == "depth8") {
            QStringList args {"-screen", "0", setup == "depth8" ? "800x600x8" : "800x600x24"};
            const QString cookies = scratch_.filePath("cookies");
            if (setup == "full")
                args << "-maxclients"
                     << "64";
            if (setup == "cookie") {
                // The server takes one cookie; the program is given none.
                QFile file(cookies);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.close();
                QProcess xauth;
                // The "." is xauth's short form for MIT-MAGIC-COOKIE-1. The server's display
                // number is not known yet; ":0" will do because the server compares the cookie and
                // not the display it is filed under.
                xauth.start("xauth", {"-f", cookies, "add", ":0", ".", "0123456789abcdef0123456789abcdef"});
                QVERIFY(xauth.waitForFinished(10000) && xauth.exitCode() == 0);
                args << "-auth" << cookies;
                // Names a file that is not created. Leaving the variable alone could let Xlib find
                // a cookie file of the user's.
                set << "XAUTHORITY=" + scratch_.filePath("no-cookies");
            }
            server = std::make_unique<Xserver>(args);
            if (server->name().isEmpty())
                QSKIP("Xvfb cannot be started here");
            set << "DISPLAY=" + server->name();
            if (setup == "full") {
                // Opens connections until one is refused, and holds them so that no place is left
                // for the program. The bound of 64 matches -maxclients and keeps the loop finite.
                while (filling.size() < 64) {
                    Display* display = XOpenDisplay(qPrintable(server->name()));
                    if (!display)
                        break;
                    filling.emplace_back(display);
                }
                // At least one connection must have worked; otherwise the server was not full but
                // out of reach.
                QVERIFY(!filling.empty());
            }
        }
        if (setup == "wayland") {
            if (waylandPluginInstalled())
                QSKIP("the Wayland plugin is installed here (silentServiceIsNamed covers that case)");
            // A socket where a compositor would be.
            compositor = std::make_unique<SilentPeer>(runtimeDir() + "/wayland-tela");
            QVERIFY(compositor->ok());
            // A WAYLAND_DISPLAY without a leading slash is looked up in XDG_RUNTIME_DIR, which is
            // why the socket was made in runtimeDir().
            set << "WAYLAND_DISPLAY=wayland-tela"
                << "XDG_SESSION_TYPE=wayland";
        }

        QProcess program;
        program.setProcessEnvironment(environment(set));
        program.start(TELA_PROGRAM, QStringList {});
        QVERIFY(program.waitForStarted());
        QVERIFY2(endsWithin(program, 20000), "the program did not end");

        const QString err = QString::fromUtf8(program.readAllStandardError());
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 2);
        // The prefix, the newline at the end and the count of one together mean exactly one line,
        // so an extra warning from a library fails the row as well.
        QVERIFY2(err.startsWith("tela: ") && err.endsWith('\n') && err.count('\n') == 1, qPrintable(err));
        for (const QString& mention : mentions)
            QVERIFY2(err.contains(mention), qPrintable(err));
    }

    // A service that takes the connection and never answers holds the start:
    // within a few seconds one line names it, and the start ends with status 2.
    void silentServiceIsNamed_data()
    {
        // The %1 in `value` becomes the path of the silent socket.
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("named");

        QTest::newRow("session bus") << "DBUS_SESSION_BUS_ADDRESS"
                                     << "unix:path=%1"
                                     << "the session bus";
        // The list offers the same socket under two transport names; arg() fills in both places
        // marked %1.
        QTest::newRow("session manager") << "SESSION_MANAGER"
                                         << "local/localhost:%1,unix/localhost:%1"
                                         << "the session manager";
        QTest::newRow("Wayland compositor") << "WAYLAND_DISPLAY"
                                            << "%1"
                                            << "the Wayland compositor";
        // The value stays empty because this row freezes the X server instead of pointing a
        // variable at the socket.
        QTest::newRow("X server") << "DISPLAY"
                                  << ""
                                  << "the X server";
    }
    void silentServiceIsNamed()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, named);

        if (variable == "WAYLAND_DISPLAY" && !waylandPluginInstalled())
            QSKIP("no Wayland plugin here to wait on a compositor (refusedWithTheCause covers that case)");
        // Each row has its own variable and so its own path, which keeps bind from meeting the
        // socket file of an earlier row.
        const QString path = scratch_.filePath("silent-" + variable);
        SilentPeer peer(path);
        QVERIFY(peer.ok());
        // Every row gets a real X server, so that the named service is the one thing that does not
        // answer.
        Xserver server({"-screen", "0", "1280x1024x24"});
        if (server.name().isEmpty())
            QSKIP("Xvfb cannot be started here");
        QStringList set {"DISPLAY=" + server.name(), "XDG_RUNTIME_DIR=" + runtimeDir(),
            "XDG_SESSION_TYPE=" + QString(variable == "WAYLAND_DISPLAY" ? "wayland" : "x11")};
        if (variable == "DISPLAY")
            server.freeze();
        else
            set << variable + "=" + value.arg(path);

        QProcess program;
        program.setProcessEnvironment(environment(set));
        QElapsedTimer clock;
        clock.start();
        // canReadLine and waitForReadyRead look at the current read channel, which is standard
        // output by default. Without this the loop below would miss the message.
        program.setReadChannel(QProcess::StandardError);
        program.start(TELA_PROGRAM, QStringList {});
        QVERIFY(program.waitForStarted());
        while (clock.elapsed() < 8000 && !program.canReadLine() && program.state() == QProcess::Running)
            program.waitForReadyRead(100);
        // Taken before the wait for the end, so it times the first line and not the whole start.
        // If no line comes while the program runs on, it is at least 8000 and the check below
        // fails.
        const qint64 noticed = clock.elapsed();
        QVERIFY2(endsWithin(program, 30000), "the start was never given up");

        // canReadLine took nothing out of the buffer, so this still holds the first line as well
        // as the last.
        const QString err = QString::fromUtf8(program.readAllStandardError());
        const QStringList lines = err.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 2, qPrintable(err));
        QVERIFY2(lines[0].startsWith("tela: still starting") && lines[0].contains(named), qPrintable(err));
        QVERIFY2(lines[1].startsWith("tela: gave up") && lines[1].contains(named), qPrintable(err));
        QVERIFY2(noticed < 8000, qPrintable(QString("first line after %1 ms").arg(noticed)));
        QCOMPARE(program.exitCode(), 2);
    }

    // The designed place where the window fits; otherwise moved, never
    // resized, to show as much as it can, top-left first. Positions are the
    // screen's own pixels: with no window manager the X window is the form.
    void windowStaysOnTheScreen_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QRect>("expected");

        // The form is 490x466 at scale 1 and fits at its designed place: 452 + 490 = 942 of 1280
        // across, 238 + 466 = 704 of 1024 down.
        QTest::newRow("1280x1024 at 100 %") << "1280x1024x24"
                                            << "1" << QRect(452, 238, 490, 466);
        // Doubled, x = 904 fits, as 904 + 980 = 1884 of 1920. Down, 476 + 932 = 1408 passes 1080,
        // so y moves up to 1080 - 932 = 148.
        QTest::newRow("1920x1080 at 200 %") << "1920x1080x24"
                                            << "2" << QRect(904, 148, 980, 932);
        // Both directions are too tight here: x = 640 - 490 = 150 and y = 480 - 466 = 14.
        QTest::newRow("640x480 at 100 %") << "640x480x24"
                                          << "1" << QRect(150, 14, 490, 466);
        // 1470x1398 is larger than the screen both ways, so the form keeps its size and starts at
        // 0, 0, which leaves its right and bottom edges outside.
        QTest::newRow("1280x1024 at 300 %") << "1280x1024x24"
                                            << "3" << QRect(0, 0, 1470, 1398);
    }
    void windowStaysOnTheScreen()
    {
        QFETCH(QString, screen);
        QFETCH(QString, scale);
        QFETCH(QRect, expected);

        Xserver server({"-screen", "0", screen});
        if (server.name().isEmpty())
            QSKIP("Xvfb cannot be started here");
        DisplayHandle display(XOpenDisplay(qPrintable(server.name())));
        QVERIFY(display);

        QProcess program;
        program.setProcessEnvironment(environment(
            {"DISPLAY=" + server.name(), "XDG_RUNTIME_DIR=" + runtimeDir(), "QT_SCALE_FACTOR=" + scale}));
        program.start(TELA_PROGRAM, QStringList {});
        QVERIFY(program.waitForStarted());
        const std::optional<Window> form = waitForForm(display.get(), program);
        QRect placed;
        if (form) {
            // The window is mapped where it was asked to be.
            XWindowAttributes attributes {};
            // The position is relative to the parent window. With no window manager to put a frame
            // around the form, that parent is the root, so these are screen pixels.
            XGetWindowAttributes(display.get(), *form, &attributes);
            placed = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
        }
        // Stops the program before the checks, since a failed check returns from the test at once,
        // and so that the message below can show all it printed.
        stopProgram(program);
        QVERIFY2(form, qPrintable(QString::fromUtf8(program.readAllStandardError())));
        QCOMPARE(placed, expected);
    }

    // Another program destroys the window (as xdotool windowclose does): the
    // game ends as a close would, with status 0.
    void destroyedWindowEndsTheGame()
    {
        Xserver server({"-screen", "0", "1280x1024x24"});
        if (server.name().isEmpty())
            QSKIP("Xvfb cannot be started here");
        DisplayHandle display(XOpenDisplay(qPrintable(server.name())));
        QVERIFY(display);

        QProcess program;
        program.setProcessEnvironment(
            environment({"DISPLAY=" + server.name(), "XDG_RUNTIME_DIR=" + runtimeDir()}));
        program.start(TELA_PROGRAM, QStringList {});
        QVERIFY(program.waitForStarted());
        const std::optional<Window> form = waitForForm(display.get(), program);
        if (!form)
            stopProgram(program);
        QVERIFY(form);
        QTest::qWait(300);
        XDestroyWindow(display.get(), *form);
        // XDestroyWindow only queues a request in Xlib. XSync sends it and waits until the server
        // has handled it; without that the program might still have its window while its end is
        // awaited.
        XSync(display.get(), False);
        QVERIFY2(endsWithin(program, 5000), "the game runs on without its window");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    // With XDG_RUNTIME_DIR unset or naming a folder that is not there, the
    // program makes no folder and says nothing about it.
    void noRuntimeFolderMade_data()
    {
        QTest::addColumn<bool>("set");
        QTest::newRow("XDG_RUNTIME_DIR unset") << false;
        QTest::newRow("XDG_RUNTIME_DIR naming nothing") << true;
    }
    void noRuntimeFolderMade()
    {
        QFETCH(bool, set);
        // Each row gets an empty home of its own, so what one row leaves cannot be blamed on the
        // other.
        const QString home = scratch_.filePath(QString("home-%1").arg(set));
        QDir().mkpath(home);
        QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString nowhere = scratch_.filePath("nowhere/run");

        QProcessEnvironment env = environment({"QT_QPA_PLATFORM=offscreen", "HOME=" + home});
        // environment() keeps the session's own XDG_RUNTIME_DIR, so the unset row needs it taken
        // out here.
        env.remove("XDG_RUNTIME_DIR");
        if (set)
            env.insert("XDG_RUNTIME_DIR", nowhere);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(TELA_PROGRAM, QStringList {});
        QVERIFY(program.waitForStarted());
        // False here means that the program was still running after two seconds, so the silence
        // checked below is not that of a failed start.
        QVERIFY(!program.waitForFinished(2000));
        stopProgram(program);
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()), QString());
        // Looks at the parent of the named folder, which catches a program that made just the
        // first part of the path.
        QVERIFY(!QFileInfo::exists(scratch_.filePath("nowhere")));
        // Hidden entries count too, because settings and cache folders usually begin with a dot.
        QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // A fontconfig with no fonts: one warning at start, and the game runs.
    void noFontIsSaid()
    {
        const QString config = scratch_.filePath("fonts.conf");
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file names no font folder, so fontconfig finds no fonts. The cache folder lies in
        // the scratch folder, away from the user's own.
        file.write(QString("<?xml version=\"1.0\"?>\n<fontconfig><cachedir>%1</cachedir></fontconfig>\n")
                       .arg(scratch_.filePath("font-cache"))
                       .toUtf8());
        // Closing writes out what QFile still buffers; the program has to find the whole file when
        // it starts.
        file.close();

        QProcess program;
        program.setProcessEnvironment(environment(
            {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtimeDir(), "FONTCONFIG_FILE=" + config}));
        program.start(TELA_PROGRAM, QStringList {});
        QVERIFY(program.waitForStarted());
        QVERIFY2(!program.waitForFinished(2000), "the game did not keep running");
        stopProgram(program);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(err.startsWith("tela: warning: ") && err.count('\n') == 1 && err.contains("font"),
            qPrintable(err));
    }
};

// Without a GUI application the test itself needs no display. It talks to its X servers through
// Xlib directly, and the event loop QProcess and qWait use is still there.
QTEST_GUILESS_MAIN(DesktopTest)
#include "desktop_test.moc"
