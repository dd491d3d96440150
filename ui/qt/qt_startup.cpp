// SPDX-License-Identifier: MIT
// Starting the toolkit on a desktop that may not let it start. What the
// toolkit cannot start with is refused, a start that hangs names what it waits
// on, and a connection that fails says why: each in one line on stderr, with a
// status of its own, instead of the toolkit's abort or silence.
#include "ui/qt/qt_native.h"
#include "ui/qt/qt_startup.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ui::qt {

namespace {

// The name Qt sees as the first argument, whatever the program was started as.
const std::string& programName()
{
    static const std::string name = [] {
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        return error || exe.filename().empty() ? std::string("program") : exe.filename().string();
    }();
    return name;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string firstLine(const QString& text)
{
    return text.section(QLatin1Char('\n'), 0, 0).trimmed().toStdString();
}

void endCapture();

[[noreturn]] void stop(int status, const std::string& message)
{
    endCapture();
    std::fprintf(stderr, "%s: %s\n", programName().c_str(), message.c_str());
    std::fflush(stderr);
    // Qt is half built or in an unknown state here, so nothing of it is torn down.
    std::_Exit(status);
}

// While QApplication connects to the window system its messages are held back:
// when it fails, the one line saying why replaces them all.
struct HeldMessage {
    QtMsgType type = QtDebugMsg;
    std::string category;
    std::string file;
    std::string function;
    int line = 0;
    QString text;
};

bool connecting = false;
std::vector<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;

// Xlib writes its reasons for refusing a connection ("Maximum number of clients
// reached") straight to stderr; while the toolkit connects, that goes into a
// memory file instead, to be read for the cause or passed on when all is well.
int savedStderr = -1;
int captureFile = -1;

void beginCapture()
{
    captureFile = memfd_create("tela-stderr", MFD_CLOEXEC);
    savedStderr = captureFile < 0 ? -1 : fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (savedStderr < 0 || dup2(captureFile, STDERR_FILENO) < 0) {
        if (captureFile >= 0)
            close(captureFile);
        if (savedStderr >= 0)
            close(savedStderr);
        captureFile = savedStderr = -1;
    }
}

// What was written to stderr meanwhile, with stderr itself back in place.
std::string captured;

void endCapture()
{
    if (captureFile < 0)
        return;
    std::fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    const off_t size = lseek(captureFile, 0, SEEK_END);
    if (size > 0) {
        captured.resize(std::size_t(size));
        const ssize_t got = pread(captureFile, captured.data(), captured.size(), 0);
        captured.resize(got > 0 ? std::size_t(got) : 0);
    }
    close(captureFile);
    captureFile = savedStderr = -1;
}

// --- Settings the toolkit cannot start with -------------------------------------------

// Qt takes any number here. At 0, below 0 or not a number its geometry turns
// into nonsense and the window runs unseen; below 1 it paints only part of the
// window; past a few dozen the window cannot be made at all.
void requireUsableScale()
{
    const std::string text = environment("QT_SCALE_FACTOR");
    if (text.empty())
        return;
    char* end = nullptr;
    errno = 0;
    const double factor = std::strtod(text.c_str(), &end);
    const bool number = end != text.c_str() && *end == '\0' && errno == 0 && std::isfinite(factor);
    if (!number || factor < 1 || factor > 32)
        stop(2,
            "QT_SCALE_FACTOR=\"" + text
                + "\" is not a scale the window can be drawn at; give a number from 1 to 32, or unset it");
}

// Qt paints through images of 15 bits a pixel or more; on fewer (an 8-bit
// colour map) every paint fails and the window stays black.
void requirePaintableDepth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || screen->depth() >= 15)
        return;
    stop(2,
        "the display has " + std::to_string(screen->depth())
            + " bits a pixel, too few to draw the window on; use a display of 15 bits or more");
}

// With no font at all (fontconfig knows only its aliases) Qt draws every
// character as the same empty box, and says nothing: the board would be
// unreadable. The game still runs.
void sayIfNoFontResolves()
{
    const QFont font = QApplication::font();
    if (!QFontInfo(font).family().isEmpty() && QFontMetrics(font).inFont(QLatin1Char('0')))
        return;
    std::fprintf(stderr,
        "%s: warning: the window's font \"%s\" resolves to no installed font; every character will show "
        "as an empty box (install a font, such as Debian's fonts-dejavu-core)\n",
        programName().c_str(), qPrintable(font.families().value(0)));
}

// Qt looks in the runtime folder for a flatpak marker while it starts. Where
// XDG_RUNTIME_DIR is unset it makes /tmp/runtime-<user> and says so; where it
// names a folder that is not there, it makes that folder. The game keeps
// nothing there, so the toolkit is pointed at a private folder that already
// exists: the one the system keeps for this user, or the home folder when
// only its owner can enter it. A folder that exists is left as it is.
void keepRuntimeFolderUntouched()
{
    const std::string given = environment("XDG_RUNTIME_DIR");
    struct stat info {};
    if (!given.empty() && stat(given.c_str(), &info) == 0)
        return;
    const auto isPrivate = [](const std::string& path) {
        struct stat s {};
        return !path.empty() && stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode) && s.st_uid == geteuid()
            && (s.st_mode & 07777) == 0700;
    };
    for (const std::string& candidate : {"/run/user/" + std::to_string(geteuid()), environment("HOME")})
        if (isPrivate(candidate)) {
            setenv("XDG_RUNTIME_DIR", candidate.c_str(), 1);
            return;
        }
}

// --- A start that does not finish ------------------------------------------------------

// From the moment the toolkit starts until the main form's first frame, an
// alarm checks on the start. A service the toolkit waits on may accept a
// connection and never answer (a stopped session bus, a frozen X server); then
// Qt waits with it, for minutes or for ever, showing nothing. The alarm names
// the one that does not answer after a few seconds, and ends a start that is
// still held by it a while later.
//
// It is an alarm, not a thread, because a start may fail for want of threads;
// so everything it does is safe in a signal handler: every message is written
// out beforehand, and the probes are plain socket calls with a time limit.
namespace watch {

constexpr unsigned noticeSeconds = 3;
constexpr unsigned giveUpSeconds = 15;

struct Service {
    sockaddr_un address {};
    socklen_t length = 0;
    // What is sent first; each of these protocols answers it at once.
    std::string hello;
    std::string notice;
    std::string giveUp;
};

std::vector<Service> services;
std::string noThreadNotice;
std::string noThreadGiveUp;
volatile sig_atomic_t threadFailed = 0;
volatile sig_atomic_t stage = 0; // 0 off, 1 before the notice, 2 after it
int errorOutput = STDERR_FILENO;

// "unix:path=/p" and "unix:abstract=n" (the first of a list) as a socket address.
bool busAddress(const std::string& address, sockaddr_un& out, socklen_t& length)
{
    const std::string first = address.substr(0, address.find(';'));
    if (first.rfind("unix:", 0) != 0)
        return false;
    std::string path;
    bool abstract = false;
    std::size_t at = 5;
    while (at < first.size()) {
        const std::size_t comma = first.find(',', at);
        const std::string pair = first.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (pair.rfind("path=", 0) == 0)
            path = pair.substr(5);
        else if (pair.rfind("abstract=", 0) == 0) {
            path = pair.substr(9);
            abstract = true;
        }
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    if (path.empty() || path.size() + 1 >= sizeof out.sun_path)
        return false;
    out = {};
    out.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    std::memcpy(out.sun_path + offset, path.data(), path.size());
    length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
    return true;
}

bool socketAddress(const std::string& path, sockaddr_un& out, socklen_t& length)
{
    if (path.empty() || path.size() + 1 >= sizeof out.sun_path)
        return false;
    out = {};
    out.sun_family = AF_UNIX;
    std::memcpy(out.sun_path, path.data(), path.size());
    length = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

void add(const sockaddr_un& address, socklen_t length, std::string hello, const std::string& what)
{
    const std::string name = programName();
    services.push_back({address, length, std::move(hello),
        name + ": still starting after " + std::to_string(noticeSeconds) + " s: " + what
            + " accepts a connection but does not answer; the window waits on it\n",
        name + ": gave up starting after " + std::to_string(giveUpSeconds) + " s: " + what
            + " never answered\n"});
}

// The services Qt may wait on at start, from what the environment names.
void collect()
{
    sockaddr_un address {};
    socklen_t length = 0;
    // The X server: a connection set-up without authorisation gets an answer,
    // refused or not.
    const std::string display = environment("DISPLAY");
    const std::size_t colon = display.rfind(':');
    const std::string host = colon == std::string::npos ? "" : display.substr(0, colon);
    if (colon != std::string::npos && (host.empty() || host == "unix")) {
        const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
        if (!number.empty() && socketAddress("/tmp/.X11-unix/X" + number, address, length))
            add(address, length, std::string("l\0\x0b\0\0\0\0\0\0\0\0\0", 12),
                "the X server on DISPLAY=" + display);
    }
    // The session bus, which the accessibility bridge asks: a bus answers an
    // empty AUTH with the mechanisms it offers.
    const std::string auth("\0AUTH\r\n", 7);
    const std::string bus = environment("DBUS_SESSION_BUS_ADDRESS");
    if (!bus.empty() && busAddress(bus, address, length))
        add(address, length, auth, "the session bus (DBUS_SESSION_BUS_ADDRESS=" + bus + ")");
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    if (bus.empty() && !runtime.empty() && socketAddress(runtime + "/bus", address, length)
        && access((runtime + "/bus").c_str(), F_OK) == 0)
        add(address, length, auth, "the session bus (" + runtime + "/bus)");
    const std::string accessibility = environment("AT_SPI_BUS_ADDRESS");
    if (!accessibility.empty() && busAddress(accessibility, address, length))
        add(address, length, auth, "the accessibility bus (AT_SPI_BUS_ADDRESS=" + accessibility + ")");
    // A Wayland compositor answers a sync request on the display object.
    const std::string wayland = environment("WAYLAND_DISPLAY");
    if (!wayland.empty()) {
        const std::string path = wayland.front() == '/' ? wayland : runtime + "/" + wayland;
        if ((wayland.front() == '/' || !runtime.empty()) && socketAddress(path, address, length))
            add(address, length, std::string("\x01\0\0\0\0\0\x0c\0\x02\0\0\0", 12),
                "the Wayland compositor (WAYLAND_DISPLAY=" + wayland + ")");
    }
    // The session manager: "local/host:/path,unix/host:/path,tcp/...". An ICE
    // peer answers the byte-order message.
    const std::string manager = environment("SESSION_MANAGER");
    std::size_t at = 0;
    while (at < manager.size()) {
        const std::size_t comma = manager.find(',', at);
        const std::string entry = manager.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const std::size_t pathAt = entry.find(':');
        if ((entry.rfind("local/", 0) == 0 || entry.rfind("unix/", 0) == 0) && pathAt != std::string::npos
            && socketAddress(entry.substr(pathAt + 1), address, length)) {
            add(address, length, std::string("\0\x01\0\0\0\0\0\0", 8),
                "the session manager (SESSION_MANAGER=" + manager + ")");
            break;
        }
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    const std::string name = programName();
    noThreadNotice = name + ": still starting after " + std::to_string(noticeSeconds)
        + " s: the toolkit could not create a thread; the limit on memory or processes (ulimit -v, ulimit -u) "
          "is too low\n";
    noThreadGiveUp = name + ": gave up starting after " + std::to_string(giveUpSeconds)
        + " s: the toolkit could not create a thread; the limit on memory or processes (ulimit -v, ulimit -u) "
          "is too low\n";
}

// Whether the service sends anything, or closes, within half a second.
bool answers(const Service& service)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    bool answered = true;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&service.address), service.length) == 0
        || errno == EINPROGRESS) {
        pollfd ready {fd, POLLOUT, 0};
        if (poll(&ready, 1, 500) == 1 && (ready.revents & POLLOUT)
            && send(fd, service.hello.data(), service.hello.size(), MSG_NOSIGNAL) >= 0) {
            pollfd reply {fd, POLLIN, 0};
            answered = poll(&reply, 1, 500) != 0;
        }
    }
    close(fd);
    return answered;
}

void say(const std::string& line)
{
    // A short write to a pipe or terminal is all or nothing.
    [[maybe_unused]] const ssize_t written = write(errorOutput, line.data(), line.size());
}

void onAlarm(int)
{
    const int savedErrno = errno;
    const bool giveUp = stage == 2;
    const std::string* line = nullptr;
    for (const Service& service : services)
        if (!answers(service)) {
            line = giveUp ? &service.giveUp : &service.notice;
            break;
        }
    if (!line && threadFailed)
        line = giveUp ? &noThreadGiveUp : &noThreadNotice;
    if (giveUp && line) {
        say(*line);
        _exit(2);
    }
    if (line && stage == 1)
        say(*line);
    // After the notice, the rest of the time; a start that is merely slow and
    // held by nothing is left to finish.
    if (stage == 1) {
        stage = 2;
        alarm(giveUpSeconds - noticeSeconds);
    }
    errno = savedErrno;
}

void begin()
{
    collect();
    struct sigaction action {};
    action.sa_handler = onAlarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, nullptr);
    stage = 1;
    alarm(noticeSeconds);
}

void end()
{
    if (stage == 0)
        return;
    alarm(0);
    stage = 0;
    signal(SIGALRM, SIG_DFL);
}

} // namespace watch

// --- Why the window system could not be reached ------------------------------------------

// Everything the toolkit and Xlib said while connecting, one line each.
std::vector<std::string> whatWasSaid(const QString& fatal)
{
    std::vector<std::string> lines;
    for (const HeldMessage& message : held)
        lines.push_back(message.text.toStdString());
    std::size_t at = 0;
    while (at < captured.size()) {
        const std::size_t end = captured.find('\n', at);
        lines.push_back(captured.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? captured.size() : end + 1;
    }
    lines.push_back(fatal.toStdString());
    return lines;
}

bool said(const std::vector<std::string>& lines, std::string_view text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// The name in quotes after `lead` in the first line that has it.
std::string quotedAfter(const std::vector<std::string>& lines, std::string_view lead)
{
    for (const std::string& line : lines) {
        const std::size_t at = line.find(lead);
        if (at == std::string::npos)
            continue;
        const std::size_t from = at + lead.size();
        return line.substr(from, line.find('"', from) - from);
    }
    return {};
}

std::string displayNamed()
{
    const std::string display = environment("DISPLAY");
    return display.empty() ? "DISPLAY is not set" : "DISPLAY=\"" + display + "\"";
}

// The most telling line: the toolkit's own fatal one unless it only says that
// no platform could start, else its first critical line, else its first
// warning; never the notices it makes on the way.
std::string mostSevere(const QString& fatal)
{
    if (!fatal.isEmpty() && !fatal.contains(QLatin1String("no Qt platform plugin could be initialized")))
        return firstLine(fatal);
    for (QtMsgType type : {QtCriticalMsg, QtWarningMsg})
        for (const HeldMessage& message : held)
            if (message.type == type && !message.text.startsWith(QLatin1String("QStandardPaths:")))
                return firstLine(message.text);
    return firstLine(fatal);
}

// One cause for each way the start has been seen to fail, the most particular
// first; the first whose signs are in what was said gives the message.
struct Cause {
    bool (*applies)(const std::vector<std::string>& said);
    std::string (*message)(const std::vector<std::string>& said, const QString& fatal);
};

const Cause causes[] = {
    {[](const auto& lines) { return said(lines, "Maximum number of clients reached"); },
        [](const auto&, const QString&) {
            return "the X server on " + displayNamed()
                + " is full: it has as many clients as it takes; close some of its programs and start again";
        }},
    {[](const auto& lines) {
         return said(lines, "Authorization required") || said(lines, "Invalid MIT-MAGIC-COOKIE")
             || said(lines, "No protocol specified");
     },
        [](const auto&, const QString&) {
            const std::string cookies = environment("XAUTHORITY");
            return "the X server on " + displayNamed() + " refused us: not authorised by the cookie in "
                + (cookies.empty() ? std::string("~/.Xauthority") : "XAUTHORITY=\"" + cookies + "\"")
                + "; start the game from that display's session, or add its cookie with xauth";
        }},
    {[](const auto& lines) {
         return environment("DISPLAY").empty() && !environment("WAYLAND_DISPLAY").empty()
             && said(lines, "Could not find the Qt platform plugin \"wayland\"");
     },
        [](const auto&, const QString&) {
            return "WAYLAND_DISPLAY=\"" + environment("WAYLAND_DISPLAY")
                + "\" is set, but the toolkit's Wayland platform (Debian's qt6-wayland) is not installed "
                  "and DISPLAY is not set; install qt6-wayland, or set DISPLAY to a running X server";
        }},
    {[](const auto& lines) { return said(lines, "could not connect to display"); },
        [](const auto&, const QString&) {
            if (environment("DISPLAY").empty())
                return std::string(
                    "cannot open a display: DISPLAY is not set (platform xcb); set DISPLAY to a running X server");
            return "cannot open the display \"" + environment("DISPLAY")
                + "\" (platform xcb): no X server answers there; set DISPLAY to a running X server";
        }},
    {[](const auto& lines) { return said(lines, "Could not find the Qt platform plugin \""); },
        [](const auto& lines, const QString&) {
            std::string message = "there is no platform \""
                + quotedAfter(lines, "Could not find the Qt platform plugin \"") + "\" (QT_QPA_PLATFORM)";
            for (const std::string& line : lines) {
                const std::size_t at = line.find("Available platform plugins are: ");
                if (at != std::string::npos)
                    message += "; the ones installed are " + line.substr(at + 32, line.find('.', at + 32) - at - 32);
            }
            return message;
        }},
};

[[noreturn]] void failToConnect(const QString& fatal)
{
    endCapture();
    const std::vector<std::string> lines = whatWasSaid(fatal);
    for (const Cause& cause : causes)
        if (cause.applies(lines))
            stop(2, cause.message(lines, fatal));
    const std::string platform = environment("QT_QPA_PLATFORM").empty() ? "xcb" : environment("QT_QPA_PLATFORM");
    stop(2, "cannot start the window system (platform " + platform + "): " + mostSevere(fatal));
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (watch::stage != 0 && text.contains(QLatin1String("Thread creation error")))
        watch::threadFailed = 1;
    if (connecting) {
        if (type == QtFatalMsg)
            failToConnect(text);
        held.push_back({type, context.category ? context.category : "", context.file ? context.file : "",
            context.function ? context.function : "", context.line, text});
        return;
    }
    if (type == QtFatalMsg)
        stop(1, "fatal error in the window system: " + firstLine(text));
    previousHandler(type, context, text);
}

void passOnHeldMessages()
{
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(
            message.file.c_str(), message.line, message.function.c_str(), message.category.c_str());
        previousHandler(message.type, context, message.text);
    }
    held.clear();
}

// Without any of these Qt would try the X display named by nothing and abort.
void requireDisplay(const std::vector<std::string>& arguments)
{
    if (!environment("QT_QPA_PLATFORM").empty() || !environment("DISPLAY").empty()
        || !environment("WAYLAND_DISPLAY").empty())
        return;
    for (const std::string& argument : arguments)
        if (argument == "-platform" || argument == "--platform" || argument == "-display"
            || argument == "--display")
            return;
    stop(2,
        "no display to open: DISPLAY is not set, nor WAYLAND_DISPLAY or QT_QPA_PLATFORM; set DISPLAY "
        "to a running X server");
}

} // namespace

void startupFinished()
{
    watch::end();
    if (watch::errorOutput >= 0 && watch::errorOutput != STDERR_FILENO) {
        close(watch::errorOutput);
        watch::errorOutput = STDERR_FILENO;
    }
}

namespace startup {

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
    arguments.clear();
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    count = static_cast<int>(words.size());
    watch::errorOutput = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    watch::begin();
    beginCapture();
    connecting = true;
    auto application = std::make_unique<QApplication>(count, arguments.data());
    connecting = false;
    endCapture();
    if (!captured.empty())
        std::fputs(captured.c_str(), stderr);
    passOnHeldMessages();
    requirePaintableDepth();
    return application;
}

void requireWidgets()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        stop(1, "the running Qt application cannot show widgets");
}

void warnWithoutFonts()
{
    sayIfNoFontResolves();
}

void restoreMessages()
{
    qInstallMessageHandler(previousHandler);
}

} // namespace startup

} // namespace ui::qt
