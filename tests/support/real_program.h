// SPDX-License-Identifier: MIT
// What the tests of the real program as a process share: waiting for it to end
// without ever leaving it behind, an X server of the test's own, and finding the
// program's window on it.
#pragma once

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>

#include <X11/Xlib.h>

#include <csignal>
#include <optional>

#include <sys/types.h>

namespace support {

// Waits for the program to end; if it does not, stops it by force so that the
// test never leaves it behind.
inline bool endsWithin(QProcess& program, int ms)
{
    if (program.waitForFinished(ms))
        return true;
    program.kill();
    program.waitForFinished(5000);
    return false;
}

// An Xvfb of the test's own, on a display number no other server holds, and
// stopped by its PID.
class Xserver {
public:
    explicit Xserver(const QStringList& extra)
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            return;
        for (int attempt = 0; attempt < 20 && name_.isEmpty(); ++attempt) {
            const int n = 3000 + int(QRandomGenerator::global()->bounded(20000));
            if (QFileInfo::exists(QString("/tmp/.X%1-lock").arg(n))
                || QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            QStringList args {QString(":%1").arg(n), "-nolisten", "tcp", "-noreset", "-dpi", "96"};
            server_.start(xvfb, args + extra);
            if (!server_.waitForStarted(5000))
                return;
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < 10000 && server_.state() == QProcess::Running
                && !QFileInfo::exists(QString("/tmp/.X11-unix/X%1").arg(n)))
                QTest::qWait(50);
            // Another server may have taken the number meanwhile; then the next.
            if (server_.state() == QProcess::Running)
                name_ = QString(":%1").arg(n);
            else
                server_.waitForFinished(1000);
        }
    }
    ~Xserver()
    {
        if (server_.state() == QProcess::NotRunning)
            return;
        if (frozen_)
            ::kill(pid_t(server_.processId()), SIGCONT);
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
    Xserver(const Xserver&) = delete;
    Xserver& operator=(const Xserver&) = delete;

    // Empty when no server could be started.
    const QString& name() const { return name_; }
    // Stops the server, as a frozen one: connections still queue, nothing answers.
    void freeze() { frozen_ = ::kill(pid_t(server_.processId()), SIGSTOP) == 0; }
    QString socket() const { return "/tmp/.X11-unix/X" + name_.mid(1); }

private:
    QProcess server_;
    QString name_;
    bool frozen_ = false;
};

// The shown top-level window of this title on the display, if there is one.
inline std::optional<Window> findShownWindow(Display* display, const char* title)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return std::nullopt;
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes {};
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
            && XFetchName(display, children[i], &name) && name && qstrcmp(name, title) == 0)
            found = children[i];
        if (name)
            XFree(name);
    }
    if (children)
        XFree(children);
    return found;
}

} // namespace support
