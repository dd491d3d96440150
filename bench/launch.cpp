// SPDX-License-Identifier: MIT
// Runs programs from outside and measures them as whole processes, taking turns
// between the program and its floor so that the noise of a shared machine falls
// on both alike. Prints medians.
//
//   tela_bench_launch first-paint RUNS "PROGRAM ARGS" "FLOOR ARGS" ["OTHER ARGS"...]
//       start to first paint: each program prints "first-paint-ns N" on the
//       monotonic clock when its first window has been painted, then exits.
//       Any others are compared with the floor too.
//   tela_bench_launch rss RUNS SECONDS "PROGRAM ARGS" "FLOOR ARGS"
//       peak resident memory of each, stopped by SIGTERM after SECONDS.
//   tela_bench_launch cpu SECONDS "PROGRAM ARGS"
//       CPU time used over SECONDS once the program has settled, as a share of
//       one core; then stops it by SIGTERM.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

long long monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "tela_bench_launch: %s\n", what.c_str());
    std::exit(1);
}

std::vector<std::string> words(const std::string& command)
{
    std::istringstream in(command);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    if (out.empty())
        fail("empty command");
    return out;
}

struct Child {
    pid_t pid = -1;
    int out = -1;
};

// Starts a command with its standard output on a pipe (or thrown away).
Child start(const std::string& command, bool readOutput)
{
    std::vector<std::string> argv = words(command);
    std::vector<char*> args;
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int fds[2] = {-1, -1};
    if (readOutput) {
        if (pipe(fds) != 0)
            fail("pipe");
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    Child child;
    const int rc = posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        fail("cannot start " + argv[0] + ": " + std::strerror(rc));
    if (readOutput) {
        close(fds[1]);
        child.out = fds[0];
    }
    return child;
}

// Waits for the child and returns its resource use; the status must be a clean
// exit or the SIGTERM we sent.
rusage finish(const Child& child, bool terminated)
{
    int status = 0;
    rusage usage {};
    if (wait4(child.pid, &status, 0, &usage) != child.pid)
        fail("wait4");
    if (child.out >= 0)
        close(child.out);
    const bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
    if (!clean && !(terminated && killed)) {
        char what[64];
        std::snprintf(what, sizeof what, "child ended with status 0x%x", status);
        fail(what);
    }
    return usage;
}

// Reads the child's output up to the first-paint line.
long long readFirstPaint(const Child& child)
{
    std::string text;
    char buffer[256];
    for (;;) {
        const auto at = text.find("first-paint-ns ");
        if (at != std::string::npos && text.find('\n', at) != std::string::npos)
            return std::atoll(text.c_str() + at + 15);
        const ssize_t n = read(child.out, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail("the program ended without reporting its first paint");
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void report(
    const char* what, const char* unit, const std::vector<double>& program, const std::vector<double>& floor)
{
    const double p = median(program);
    const double f = median(floor);
    std::printf("%s: program %.2f %s, floor %.2f %s, ratio %.3f (medians of %zu runs each, taken in turn)\n",
        what, p, unit, f, unit, p / f, program.size());
}

// CPU time of all the process's threads, in nanoseconds: the scheduler's own
// account, far finer than the clock ticks of /proc/PID/stat.
long long cpuNs(pid_t pid)
{
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    long long total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        long long ns = 0;
        if (in >> ns)
            total += ns;
    }
    if (error)
        fail("cannot read " + tasks.string());
    return total;
}

void sleepSeconds(double s)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "first-paint" && argc >= 5) {
        const int runs = std::atoi(argv[2]);
        const int programs = argc - 3;
        std::vector<std::vector<double>> ms(static_cast<std::size_t>(programs));
        // One run of each first, not counted, so all start from a warm cache.
        for (int i = -1; i < runs; ++i) {
            for (int which = 0; which < programs; ++which) {
                const long long t0 = monotonicNs();
                const Child child = start(argv[3 + which], true);
                const long long painted = readFirstPaint(child);
                finish(child, false);
                if (i >= 0)
                    ms[static_cast<std::size_t>(which)].push_back(static_cast<double>(painted - t0) / 1e6);
            }
        }
        report("start to first paint", "ms", ms[0], ms[1]);
        for (int which = 2; which < programs; ++which)
            report(argv[3 + which], "ms", ms[static_cast<std::size_t>(which)], ms[1]);
        return 0;
    }
    if (mode == "rss" && argc == 6) {
        const int runs = std::atoi(argv[2]);
        const double seconds = std::atof(argv[3]);
        std::vector<double> mib[2];
        for (int i = 0; i < runs; ++i) {
            for (int which = 0; which < 2; ++which) {
                const Child child = start(argv[4 + which], false);
                sleepSeconds(seconds);
                kill(child.pid, SIGTERM);
                mib[which].push_back(static_cast<double>(finish(child, true).ru_maxrss) / 1024.0);
            }
        }
        report("peak resident memory", "MiB", mib[0], mib[1]);
        return 0;
    }
    if (mode == "cpu" && argc == 4) {
        const double seconds = std::atof(argv[2]);
        const Child child = start(argv[3], false);
        // Start-up is not play: let the window come up and the ticks begin.
        sleepSeconds(2.0);
        const long long before = cpuNs(child.pid);
        const long long t0 = monotonicNs();
        sleepSeconds(seconds);
        const long long after = cpuNs(child.pid);
        const long long t1 = monotonicNs();
        kill(child.pid, SIGTERM);
        finish(child, true);
        const double cpu = static_cast<double>(after - before) / 1e9;
        const double wall = static_cast<double>(t1 - t0) / 1e9;
        std::printf("CPU while playing: %.3f %% of one core (%.1f ms of CPU over %.1f s)\n",
            100.0 * cpu / wall, cpu * 1e3, wall);
        return 0;
    }
    std::fprintf(stderr,
        "usage: tela_bench_launch first-paint RUNS PROGRAM FLOOR [OTHER...]\n"
        "       tela_bench_launch rss RUNS SECONDS PROGRAM FLOOR\n"
        "       tela_bench_launch cpu SECONDS PROGRAM\n");
    return 2;
}
