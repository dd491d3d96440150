// SPDX-License-Identifier: MIT
#include "ui/qt/qt_startup.h"

#include "ui/forms.h"
#include "ui/qt/qt_native.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>

#include <X11/ICE/ICElib.h>
#include <dbus/dbus.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ui::qt::startup {

namespace {

const std::string& programName()
{
    static const std::string file = std::filesystem::path(TApplication::ExeName()).filename().string();
    static const std::string name = file.empty() ? "program" : file;
    return name;
}

// A service the toolkit waits on at start may take the connection and never
// answer (a stopped session bus, a frozen X server); Qt then waits with it,
// for ever, showing nothing. Until the main form's first frame a thread
// watches: after a few seconds it asks each service the environment names, in
// turn, through the service's own client library, names the first that does
// not answer, and a while later ends a start still held by it.
using namespace std::chrono_literals;
const std::string noThreads
    = "no thread could be created; the limit on memory or processes (ulimit -v, ulimit -u) is too low";

struct Service {
    std::string what, address;
    void (*ask)(const char*);
};

// Never freed: a question still waiting on a silent service the toolkit got
// past outlives the start, and must not find its state gone at exit.
struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Service> services;
    std::size_t answered = 0;
    bool finished = true;
    std::atomic<bool> threadsRefused = false;
    std::thread watcher;
    // The stderr the program started with, while the toolkit's start holds it back.
    int errorOutput = STDERR_FILENO;
}& watch = *new Watch;

void say(const std::string& line)
{
    [[maybe_unused]] const ssize_t written = ::write(watch.errorOutput, line.data(), line.size());
}

std::vector<Service> namedServices()
{
    // Each question returns once the service has answered, or refused.
    const auto askBus = [](const char* address) {
        DBusError error;
        dbus_error_init(&error);
        if (DBusConnection* bus = dbus_connection_open_private(address, &error)) {
            dbus_connection_set_change_sigpipe(FALSE);
            dbus_bus_register(bus, &error);
            dbus_connection_close(bus);
            dbus_connection_unref(bus);
        }
        dbus_error_free(&error);
    };
    std::vector<Service> named;
    const auto add = [&named](const char* variable, const char* what, void (*ask)(const char*)) {
        if (const char* value = std::getenv(variable); value && *value)
            named.push_back({std::string(what) + " (" + variable + "=" + value + ")", value, ask});
    };
    add("DISPLAY", "the X server", [](const char* name) { xcb_disconnect(xcb_connect(name, nullptr)); });
    add("DBUS_SESSION_BUS_ADDRESS", "the session bus", askBus);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string bus = std::string(runtime ? runtime : "") + "/bus";
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") && runtime && access(bus.c_str(), F_OK) == 0)
        named.push_back({"the session bus (" + bus + ")", "unix:path=" + bus, askBus});
    add("AT_SPI_BUS_ADDRESS", "the accessibility bus", askBus);
    add("WAYLAND_DISPLAY", "the Wayland compositor", [](const char* name) {
        if (wl_display* display = wl_display_connect(name)) {
            wl_display_roundtrip(display);
            wl_display_disconnect(display);
        }
    });
    add("SESSION_MANAGER", "the session manager", [](const char* ids) {
        char error[256] = {};
        if (IceConn ice = IceOpenConnection(const_cast<char*>(ids), nullptr, False, 0, sizeof error, error))
            IceCloseConnection(ice);
    });
    return named;
}

void askInTurn()
{
    for (const Service& service : watch.services) {
        service.ask(service.address.c_str());
        const std::lock_guard lock(watch.mutex);
        ++watch.answered;
        watch.changed.notify_all();
    }
}

// The line that says what holds the start: the first service that has not
// answered, or a toolkit that could not make its threads; none where the
// start is only slow.
std::string holding(bool givingUp)
{
    std::string cause = watch.threadsRefused ? noThreads : "";
    if (watch.answered < watch.services.size())
        cause = watch.services[watch.answered].what
            + (givingUp ? " never answered"
                        : " accepts a connection but does not answer; the window waits on it");
    return cause.empty() ? cause
                         : programName()
            + (givingUp ? ": gave up starting after 15 s: " : ": still starting after 3 s: ") + cause + "\n";
}

void watchOver(std::chrono::steady_clock::time_point begun)
{
    std::unique_lock lock(watch.mutex);
    const auto over = [] { return watch.finished; };
    if (watch.changed.wait_until(lock, begun + 3s, over))
        return;
    try {
        std::thread(askInTurn).detach();
    } catch (const std::system_error&) {
        watch.answered = watch.services.size();
        watch.threadsRefused = true;
    }
    // A service that answers at all answers at once.
    watch.changed.wait_for(
        lock, 1s, [] { return watch.finished || watch.answered == watch.services.size(); });
    if (const std::string line = holding(false); !watch.finished)
        say(line);
    if (watch.changed.wait_until(lock, begun + 15s, over))
        return;
    if (const std::string line = holding(true); !line.empty()) {
        say(line);
        _exit(2);
    }
}

void watchStart()
{
    startupFinished();
    watch.errorOutput = std::max(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3), int(STDERR_FILENO));
    const std::lock_guard lock(watch.mutex);
    watch.services = namedServices();
    watch.answered = 0;
    watch.finished = watch.threadsRefused = false;
    try {
        watch.watcher = std::thread(watchOver, std::chrono::steady_clock::now());
    } catch (const std::system_error&) {
        // Then the toolkit can make no thread either, and may well hang: it is
        // said now, while it can be.
        say(programName() + ": warning: " + noThreads + "; the start is not watched\n");
    }
}

// xcb writes why a server turned us away ("Maximum number of clients
// reached") straight to stderr. While the toolkit connects, stderr goes into
// a memory file instead, read for the cause or passed on when all is well.
int captureFile = -1;

void beginCapture()
{
    if (watch.errorOutput != STDERR_FILENO)
        captureFile = memfd_create("stderr", MFD_CLOEXEC);
    if (captureFile >= 0 && dup2(captureFile, STDERR_FILENO) < 0)
        close(std::exchange(captureFile, -1));
}

std::string endCapture()
{
    std::string captured;
    if (captureFile < 0)
        return captured;
    std::fflush(stderr);
    dup2(watch.errorOutput, STDERR_FILENO);
    char chunk[512];
    for (ssize_t got; (got = pread(captureFile, chunk, sizeof chunk, off_t(captured.size()))) > 0;)
        captured.append(chunk, std::size_t(got));
    close(std::exchange(captureFile, -1));
    return captured;
}

[[noreturn]] void stop(int status, const std::string& message)
{
    endCapture();
    std::fprintf(stderr, "%s: %s\n", programName().c_str(), message.c_str());
    std::fflush(stderr);
    // Qt is half built or in an unknown state here, so nothing of it is torn down.
    std::_Exit(status);
}

bool connecting = false;
QtMessageHandler previousHandler = nullptr;

// The ways a start has been seen to fail, the most particular first, each
// known by what the toolkit and xcb said, and what the player can do about it.
std::string whyNotConnected(const QString& said, const QString& fatal)
{
    const auto has = [&said](const char* text) { return said.contains(QLatin1String(text)); };
    const std::string display = qgetenv("DISPLAY").toStdString(),
                      wayland = qgetenv("WAYLAND_DISPLAY").toStdString();
    const std::string server
        = "the X server on " + (display.empty() ? "DISPLAY is not set" : "DISPLAY=\"" + display + "\"");
    if (has("Maximum number of clients reached"))
        return server
            + " is full: it has as many clients as it takes; close some of its programs and start again";
    if (has("Authorization required") || has("Invalid MIT-MAGIC-COOKIE") || has("No protocol specified")) {
        const std::string cookies = qgetenv("XAUTHORITY").toStdString();
        return server + " refused us: not authorised by the cookie in "
            + (cookies.empty() ? std::string("~/.Xauthority") : "XAUTHORITY=\"" + cookies + "\"")
            + "; start the program from that display's session, or add its cookie with xauth";
    }
    if (display.empty() && !wayland.empty() && has("Could not find the Qt platform plugin \"wayland\""))
        return "WAYLAND_DISPLAY=\"" + wayland
            + "\" is set, but the toolkit's Wayland platform (Debian's qt6-wayland) is not installed and "
              "DISPLAY is not set; install qt6-wayland, or set DISPLAY to a running X server";
    if (has("could not connect to display"))
        return (display.empty() ? "cannot open a display: DISPLAY is not set"
                                : "cannot open the display \"" + display + "\"")
            + " (platform xcb): no X server answers there; set DISPLAY to a running X server";
    if (has("Could not find the Qt platform plugin \"")) {
        const QString installed
            = said.section(QLatin1String("plugins are: "), 1).section(QLatin1Char('.'), 0, 0);
        return "there is no platform \""
            + said.section(QLatin1String("platform plugin \""), 1)
                  .section(QLatin1Char('"'), 0, 0)
                  .toStdString()
            + "\" (QT_QPA_PLATFORM)"
            + (installed.isEmpty() ? "" : "; the ones installed are " + installed.toStdString());
    }
    // Else the most telling line: the fatal one unless it only says that no
    // platform could start, else the first line said that is not a notice.
    QString cause = fatal;
    if (cause.isEmpty() || fatal.contains(QLatin1String("no Qt platform plugin could be initialized")))
        for (const QString& line : said.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!line.startsWith(QLatin1String("QStandardPaths:"))) {
                cause = line;
                break;
            }
    const std::string platform = qgetenv("QT_QPA_PLATFORM").toStdString();
    return "cannot start the window system (platform " + (platform.empty() ? "xcb" : platform)
        + "): " + cause.section(QLatin1Char('\n'), 0, 0).trimmed().toStdString();
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("Thread creation error")))
        watch.threadsRefused = true;
    if (connecting && type == QtFatalMsg)
        stop(2, whyNotConnected(QString::fromLocal8Bit(endCapture()) + text, text));
    // While QApplication connects, its messages go with xcb's into the memory
    // file, in the order they were said: when it fails, the one line saying
    // why replaces them all.
    if (connecting)
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    else if (type == QtFatalMsg)
        stop(1, "fatal error in the window system: " + text.section(QLatin1Char('\n'), 0, 0).toStdString());
    else
        previousHandler(type, context, text);
}

// Qt takes any number here. At 0, below 0 or not a number its geometry turns
// into nonsense and the window runs unseen; below 1 it paints only part of the
// window; past a few dozen the window cannot be made at all.
void requireUsableScale()
{
    const std::string text = qgetenv("QT_SCALE_FACTOR").toStdString();
    char* end = nullptr;
    errno = 0;
    const double factor = std::strtod(text.c_str(), &end);
    if (!text.empty() && (*end != '\0' || errno != 0 || !std::isfinite(factor) || factor < 1 || factor > 32))
        stop(2,
            "QT_SCALE_FACTOR=\"" + text
                + "\" is not a scale the window can be drawn at; give a number from 1 to 32, or unset it");
}

// Without any of these Qt would try the X display named by nothing and abort.
void requireDisplay(const std::vector<std::string>& arguments)
{
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(variable))
            return;
    for (const std::string& argument : arguments)
        if (argument == "-platform" || argument == "--platform" || argument == "-display"
            || argument == "--display")
            return;
    stop(2,
        "no display to open: DISPLAY is not set, nor WAYLAND_DISPLAY or QT_QPA_PLATFORM; set DISPLAY to a "
        "running X server");
}

// Qt looks in the runtime folder for a flatpak marker while it starts, and
// makes it (saying so when XDG_RUNTIME_DIR is unset) where it is not there.
// Nothing is kept there, so the toolkit is pointed at a private folder that
// exists: the system's for this user, or a home only its owner can enter.
void keepRuntimeFolderUntouched()
{
    struct stat info { };
    const std::string given = qgetenv("XDG_RUNTIME_DIR").toStdString();
    if (!given.empty() && stat(given.c_str(), &info) == 0)
        return;
    for (const std::string& candidate :
        {"/run/user/" + std::to_string(geteuid()), qgetenv("HOME").toStdString()})
        if (!candidate.empty() && stat(candidate.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
            && info.st_uid == geteuid() && (info.st_mode & 07777) == 0700) {
            setenv("XDG_RUNTIME_DIR", candidate.c_str(), 1);
            return;
        }
}

} // namespace

std::unique_ptr<QApplication> connect(const std::vector<std::string>& toolkitArguments)
{
    previousHandler = qInstallMessageHandler(handleMessage);
    requireUsableScale();
    requireDisplay(toolkitArguments);
    keepRuntimeFolderUntouched();
    // QApplication keeps these for its whole life, and takes out of them the
    // options it reads.
    static std::vector<std::string> words;
    static std::vector<char*> arguments;
    static int count = 0;
    words.assign(1, programName());
    words.insert(words.end(), toolkitArguments.begin(), toolkitArguments.end());
    arguments.assign(words.size() + 1, nullptr);
    std::transform(
        words.begin(), words.end(), arguments.begin(), [](std::string& word) { return word.data(); });
    count = static_cast<int>(words.size());
    watchStart();
    beginCapture();
    connecting = true;
    auto application = std::make_unique<QApplication>(count, arguments.data());
    connecting = false;
    std::fputs(endCapture().c_str(), stderr);
    // Qt paints through images of 15 bits a pixel or more; on fewer (an 8-bit
    // colour map) every paint fails and the window stays black.
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->depth() < 15)
        stop(2,
            "the display has " + std::to_string(screen->depth())
                + " bits a pixel, too few to draw the window on; use a display of 15 bits or more");
    return application;
}

void requireWidgets()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        stop(1, "the running Qt application cannot show widgets");
}

// With no font at all (fontconfig knows only its aliases) Qt draws every
// character as the same empty box, and says nothing.
void warnWithoutFonts()
{
    const QFont font = QApplication::font();
    if (!QFontInfo(font).family().isEmpty() && QFontMetrics(font).inFont(QLatin1Char('0')))
        return;
    std::fprintf(stderr,
        "%s: warning: the window's font \"%s\" resolves to no installed font; every character will show "
        "as an empty box (install a font, such as Debian's fonts-dejavu-core)\n",
        programName().c_str(), qPrintable(font.families().value(0)));
}

void restoreMessages()
{
    qInstallMessageHandler(previousHandler);
}

} // namespace ui::qt::startup

void ui::qt::startupFinished()
{
    using startup::watch;
    {
        const std::lock_guard lock(watch.mutex);
        watch.finished = true;
    }
    watch.changed.notify_all();
    if (watch.watcher.joinable())
        watch.watcher.join();
    if (watch.errorOutput != STDERR_FILENO)
        close(std::exchange(watch.errorOutput, STDERR_FILENO));
}
