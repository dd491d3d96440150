// SPDX-License-Identifier: MIT
// A start that does not finish. A service the toolkit waits on at start may
// take the connection and never answer (a stopped session bus, a frozen X
// server); Qt then waits with it, for minutes or for ever, showing nothing.
// From just before the toolkit connects until the main form's first frame a
// thread watches: after a few seconds it asks each service the environment
// names, in turn, through the service's own library, and names the first that
// does not answer; a while later it ends a start that is still held by it.
#include "ui/qt/qt_native.h"
#include "ui/qt/qt_startup.h"

#include <X11/ICE/ICElib.h>
#include <dbus/dbus.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace ui::qt {

namespace {

using namespace std::chrono_literals;
constexpr auto noticeAfter = 3s;
constexpr auto giveUpAfter = 15s;
const std::string noThreads = "the toolkit could not create a thread; the limit on memory or processes "
                              "(ulimit -v, ulimit -u) is too low";

// Each returns once the service has answered, or refused.
void askX(const char* display)
{
    xcb_disconnect(xcb_connect(display, nullptr));
}
void askBus(const char* address)
{
    DBusError error;
    dbus_error_init(&error);
    if (DBusConnection* bus = dbus_connection_open_private(address, &error)) {
        dbus_connection_set_change_sigpipe(FALSE);
        dbus_bus_register(bus, &error);
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
    dbus_error_free(&error);
}
void askWayland(const char* name)
{
    if (wl_display* display = wl_display_connect(name)) {
        wl_display_roundtrip(display);
        wl_display_disconnect(display);
    }
}
void askSessionManager(const char* networkIds)
{
    char error[256] = {};
    if (IceConn ice = IceOpenConnection(const_cast<char*>(networkIds), nullptr, False, 0, sizeof error, error))
        IceCloseConnection(ice);
}

struct Service {
    std::string what;
    std::string address;
    void (*ask)(const char*);
};

// Never freed: a question still waiting on a silent service the toolkit got
// past outlives the start, and must not find its state gone at exit.
struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Service> services;
    std::size_t answered = 0;
    bool asking = false;
    bool finished = true;
    bool threadsRefused = false;
    std::thread watcher;
    // The stderr the program started with, which the toolkit's start holds back.
    int errorOutput = STDERR_FILENO;
    std::string alarmLine;
}& watch = *new Watch;

void say(const std::string& line)
{
    [[maybe_unused]] const ssize_t written = ::write(watch.errorOutput, line.data(), line.size());
}

std::vector<Service> namedServices()
{
    std::vector<Service> named;
    const auto add = [&named](const char* variable, const char* what, void (*ask)(const char*)) {
        if (const char* value = std::getenv(variable); value && *value)
            named.push_back({std::string(what) + " (" + variable + "=" + value + ")", value, ask});
    };
    add("DISPLAY", "the X server", askX);
    add("DBUS_SESSION_BUS_ADDRESS", "the session bus", askBus);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string bus = runtime ? std::string(runtime) + "/bus" : "";
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") && runtime && access(bus.c_str(), F_OK) == 0)
        named.push_back({"the session bus (" + bus + ")", "unix:path=" + bus, askBus});
    add("AT_SPI_BUS_ADDRESS", "the accessibility bus", askBus);
    add("WAYLAND_DISPLAY", "the Wayland compositor", askWayland);
    add("SESSION_MANAGER", "the session manager", askSessionManager);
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

// What holds the start: the first service that has not answered, or a toolkit
// that could not make its threads; nothing where the start is only slow.
std::string holding(const char* silence)
{
    if (watch.asking && watch.answered < watch.services.size())
        return watch.services[watch.answered].what + silence;
    return watch.threadsRefused ? noThreads : "";
}

void watchOver(std::chrono::steady_clock::time_point begun)
{
    std::unique_lock lock(watch.mutex);
    const auto over = [] { return watch.finished; };
    if (watch.changed.wait_until(lock, begun + noticeAfter, over))
        return;
    try {
        std::thread(askInTurn).detach();
        watch.asking = true;
    } catch (const std::system_error&) {
        watch.threadsRefused = true;
    }
    // A service that answers at all answers at once.
    watch.changed.wait_for(lock, 1s, [] { return watch.finished || watch.answered == watch.services.size(); });
    if (watch.finished)
        return;
    const std::string name = startup::programName();
    if (const std::string cause = holding(" accepts a connection but does not answer; the window waits on it");
        !cause.empty())
        say(name + ": still starting after 3 s: " + cause + "\n");
    if (watch.changed.wait_until(lock, begun + giveUpAfter, over))
        return;
    if (const std::string cause = holding(" never answered"); !cause.empty()) {
        say(name + ": gave up starting after 15 s: " + cause + "\n");
        _exit(2);
    }
}

// Where no thread can be made at all, an alarm stands in for the watch. Its
// handler only writes a line made beforehand and ends the program, which is
// all that is safe in a signal handler.
void onAlarm(int)
{
    say(watch.alarmLine);
    _exit(2);
}

} // namespace

namespace startup {

void watchStart()
{
    startupFinished();
    watch.errorOutput = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (watch.errorOutput < 0)
        watch.errorOutput = STDERR_FILENO;
    const std::lock_guard lock(watch.mutex);
    watch.services = namedServices();
    watch.answered = 0;
    watch.asking = watch.finished = watch.threadsRefused = false;
    try {
        watch.watcher = std::thread(watchOver, std::chrono::steady_clock::now());
    } catch (const std::system_error&) {
        watch.alarmLine = startup::programName() + ": gave up starting after 15 s: " + noThreads + "\n";
        struct sigaction action { };
        action.sa_handler = onAlarm;
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, nullptr);
        alarm(std::chrono::seconds(giveUpAfter).count());
    }
}

void threadsRefused()
{
    const std::lock_guard lock(watch.mutex);
    watch.threadsRefused = true;
}

} // namespace startup

void startupFinished()
{
    {
        const std::lock_guard lock(watch.mutex);
        watch.finished = true;
    }
    watch.changed.notify_all();
    if (watch.watcher.joinable())
        watch.watcher.join();
    if (!watch.alarmLine.empty()) {
        alarm(0);
        signal(SIGALRM, SIG_DFL);
        watch.alarmLine.clear();
    }
    if (watch.errorOutput != STDERR_FILENO)
        close(std::exchange(watch.errorOutput, STDERR_FILENO));
}

} // namespace ui::qt
