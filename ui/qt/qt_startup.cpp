// SPDX-License-Identifier: MIT
#include "ui/qt/qt_startup.h"

#include "ui/forms.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ui::qt::startup {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string firstLine(const QString& text)
{
    return text.section(QLatin1Char('\n'), 0, 0).trimmed().toStdString();
}

// xcb writes why a server turned us away ("Maximum number of clients
// reached") straight to stderr. While the toolkit connects, stderr goes into
// a memory file instead, read for the cause or passed on when all is well.
int savedStderr = -1;
int captureFile = -1;

void beginCapture()
{
    captureFile = memfd_create("stderr", MFD_CLOEXEC);
    savedStderr = captureFile < 0 ? -1 : fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (savedStderr >= 0 && dup2(captureFile, STDERR_FILENO) >= 0)
        return;
    for (const int fd : {captureFile, savedStderr})
        if (fd >= 0)
            close(fd);
    captureFile = savedStderr = -1;
}

std::string endCapture()
{
    std::string captured;
    if (captureFile < 0)
        return captured;
    std::fflush(stderr);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    captured.resize(std::size_t(std::max<off_t>(lseek(captureFile, 0, SEEK_END), 0)));
    captured.resize(std::size_t(std::max<ssize_t>(pread(captureFile, captured.data(), captured.size(), 0), 0)));
    close(captureFile);
    captureFile = savedStderr = -1;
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

// While QApplication connects its messages are held back: when it fails, the
// one line saying why replaces them all.
struct HeldMessage {
    QtMsgType type = QtDebugMsg;
    std::string category, file, function;
    int line = 0;
    QString text;
};
bool connecting = false;
std::vector<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;

// The most telling line: the toolkit's fatal one unless it only says that no
// platform could start, else its first critical line, else its first warning;
// never the notices it makes on the way.
std::string mostSevere(const QString& fatal)
{
    if (!fatal.isEmpty() && !fatal.contains(QLatin1String("no Qt platform plugin could be initialized")))
        return firstLine(fatal);
    for (const QtMsgType type : {QtCriticalMsg, QtWarningMsg})
        for (const HeldMessage& message : held)
            if (message.type == type && !message.text.startsWith(QLatin1String("QStandardPaths:")))
                return firstLine(message.text);
    return firstLine(fatal);
}

// The ways a start has been seen to fail, the most particular first, each
// known by what the toolkit and xcb said, and what the player can do about it.
std::string whyNotConnected(const std::string& captured, const QString& fatal)
{
    std::string said;
    for (const HeldMessage& message : held)
        said += message.text.toStdString() + '\n';
    said += captured + '\n' + fatal.toStdString();
    const auto has = [&](std::string_view text) { return said.find(text) != std::string::npos; };
    const std::string display = environment("DISPLAY");
    const std::string named = display.empty() ? "DISPLAY is not set" : "DISPLAY=\"" + display + "\"";
    const std::string wayland = environment("WAYLAND_DISPLAY");
    const std::string noPlugin = "Could not find the Qt platform plugin \"";
    if (has("Maximum number of clients reached"))
        return "the X server on " + named
            + " is full: it has as many clients as it takes; close some of its programs and start again";
    if (has("Authorization required") || has("Invalid MIT-MAGIC-COOKIE") || has("No protocol specified")) {
        const std::string cookies = environment("XAUTHORITY");
        return "the X server on " + named + " refused us: not authorised by the cookie in "
            + (cookies.empty() ? std::string("~/.Xauthority") : "XAUTHORITY=\"" + cookies + "\"")
            + "; start the program from that display's session, or add its cookie with xauth";
    }
    if (display.empty() && !wayland.empty() && has(noPlugin + "wayland\""))
        return "WAYLAND_DISPLAY=\"" + wayland
            + "\" is set, but the toolkit's Wayland platform (Debian's qt6-wayland) is not installed and "
              "DISPLAY is not set; install qt6-wayland, or set DISPLAY to a running X server";
    if (has("could not connect to display"))
        return display.empty()
            ? "cannot open a display: DISPLAY is not set (platform xcb); set DISPLAY to a running X server"
            : "cannot open the display \"" + display
                + "\" (platform xcb): no X server answers there; set DISPLAY to a running X server";
    if (const std::size_t at = said.find(noPlugin); at != std::string::npos) {
        const std::size_t from = at + noPlugin.size();
        std::string message
            = "there is no platform \"" + said.substr(from, said.find('"', from) - from) + "\" (QT_QPA_PLATFORM)";
        const std::string_view lead = "Available platform plugins are: ";
        if (const std::size_t list = said.find(lead); list != std::string::npos)
            message += "; the ones installed are "
                + said.substr(list + lead.size(), said.find('.', list + lead.size()) - list - lead.size());
        return message;
    }
    const std::string platform = environment("QT_QPA_PLATFORM");
    return "cannot start the window system (platform " + (platform.empty() ? "xcb" : platform)
        + "): " + mostSevere(fatal);
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("Thread creation error")))
        threadsRefused();
    if (connecting && type == QtFatalMsg)
        stop(2, whyNotConnected(endCapture(), text));
    if (connecting) {
        held.push_back({type, context.category ? context.category : "", context.file ? context.file : "",
            context.function ? context.function : "", context.line, text});
        return;
    }
    if (type == QtFatalMsg)
        stop(1, "fatal error in the window system: " + firstLine(text));
    previousHandler(type, context, text);
}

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
    if (end == text.c_str() || *end != '\0' || errno != 0 || !std::isfinite(factor) || factor < 1 || factor > 32)
        stop(2,
            "QT_SCALE_FACTOR=\"" + text
                + "\" is not a scale the window can be drawn at; give a number from 1 to 32, or unset it");
}

// Without any of these Qt would try the X display named by nothing and abort.
void requireDisplay(const std::vector<std::string>& arguments)
{
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!environment(variable).empty())
            return;
    for (const std::string& argument : arguments)
        if (argument == "-platform" || argument == "--platform" || argument == "-display" || argument == "--display")
            return;
    stop(2,
        "no display to open: DISPLAY is not set, nor WAYLAND_DISPLAY or QT_QPA_PLATFORM; set DISPLAY "
        "to a running X server");
}

// Qt looks in the runtime folder for a flatpak marker while it starts. Where
// XDG_RUNTIME_DIR is unset it makes /tmp/runtime-<user> and says so; where it
// names a folder that is not there, it makes that folder. Nothing is kept
// there, so the toolkit is pointed at a private folder that already exists:
// the one the system keeps for this user, or the home folder when only its
// owner can enter it. A folder that exists is left as it is.
void keepRuntimeFolderUntouched()
{
    struct stat info { };
    const std::string given = environment("XDG_RUNTIME_DIR");
    if (!given.empty() && stat(given.c_str(), &info) == 0)
        return;
    for (const std::string& candidate : {"/run/user/" + std::to_string(geteuid()), environment("HOME")})
        if (!candidate.empty() && stat(candidate.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
            && info.st_uid == geteuid() && (info.st_mode & 07777) == 0700) {
            setenv("XDG_RUNTIME_DIR", candidate.c_str(), 1);
            return;
        }
}

} // namespace

const std::string& programName()
{
    static const std::string name = [] {
        const std::string file = std::filesystem::path(TApplication::ExeName()).filename().string();
        return file.empty() ? std::string("program") : file;
    }();
    return name;
}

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
    watchStart();
    beginCapture();
    connecting = true;
    auto application = std::make_unique<QApplication>(count, arguments.data());
    connecting = false;
    std::fputs(endCapture().c_str(), stderr);
    for (const HeldMessage& message : held)
        previousHandler(message.type,
            QMessageLogContext(message.file.c_str(), message.line, message.function.c_str(), message.category.c_str()),
            message.text);
    held.clear();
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
