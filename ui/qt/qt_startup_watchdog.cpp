// SPDX-License-Identifier: MIT
// A start that does not finish, on Linux. From the moment the toolkit starts
// until the main form's first frame, an alarm checks on the start. A service
// the toolkit waits on may accept a connection and never answer (a stopped
// session bus, a frozen X server); then Qt waits with it, for minutes or for
// ever, showing nothing. The alarm names the one that does not answer after a
// few seconds, and ends a start that is still held by it a while later.
//
// It is an alarm, not a thread, because a start may fail for want of threads;
// so its handler keeps to what is safe in a signal handler (see onAlarm).
#include "ui/qt/qt_native.h"
#include "ui/qt/qt_startup_parts.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace ui::qt {

namespace startup::watchdog {

namespace {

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
        const std::string pair
            = first.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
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
        const std::string entry
            = manager.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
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
    const std::string noThread = " s: the toolkit could not create a thread; the limit on memory or "
                                 "processes (ulimit -v, ulimit -u) is too low\n";
    noThreadNotice = name + ": still starting after " + std::to_string(noticeSeconds) + noThread;
    noThreadGiveUp = name + ": gave up starting after " + std::to_string(giveUpSeconds) + noThread;
}

// Whether the service sends anything, or closes, within half a second.
bool answers(const Service& service)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    bool answered = true;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&service.address), service.length) == 0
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

// The signal handler. Everything it and the probes it runs call is
// async-signal-safe (socket, connect, poll, send, close, write, alarm, _exit);
// it allocates nothing, takes no lock and touches no stdio: every line it may
// write and every address it probes were made by collect() before the alarm
// was armed, and the list is not changed while it is.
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

void end()
{
    if (stage == 0)
        return;
    alarm(0);
    stage = 0;
    signal(SIGALRM, SIG_DFL);
}

} // namespace

void begin()
{
    // The handler writes to stderr as it was before the toolkit's start held it back.
    errorOutput = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    collect();
    struct sigaction action { };
    action.sa_handler = onAlarm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, nullptr);
    stage = 1;
    alarm(noticeSeconds);
}

void threadCreationFailed()
{
    if (stage != 0)
        threadFailed = 1;
}

} // namespace startup::watchdog

void startupFinished()
{
    namespace watch = startup::watchdog;
    watch::end();
    if (watch::errorOutput >= 0 && watch::errorOutput != STDERR_FILENO) {
        close(watch::errorOutput);
        watch::errorOutput = STDERR_FILENO;
    }
}

} // namespace ui::qt
