// SPDX-License-Identifier: MIT
// What starting the toolkit needs of Linux itself: the program's name from
// /proc, stderr held in a memory file while the toolkit connects, a display
// to connect to, and a runtime folder the toolkit does not make.
#include "ui/qt/qt_startup_parts.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ui::qt::startup {

std::string executableName()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.filename().string();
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

// Qt looks in the runtime folder for a flatpak marker while it starts. Where
// XDG_RUNTIME_DIR is unset it makes /tmp/runtime-<user> and says so; where it
// names a folder that is not there, it makes that folder. The game keeps
// nothing there, so the toolkit is pointed at a private folder that already
// exists: the one the system keeps for this user, or the home folder when
// only its owner can enter it. A folder that exists is left as it is.
void keepRuntimeFolderUntouched()
{
    const std::string given = environment("XDG_RUNTIME_DIR");
    struct stat info { };
    if (!given.empty() && stat(given.c_str(), &info) == 0)
        return;
    const auto isPrivate = [](const std::string& path) {
        struct stat s { };
        return !path.empty() && stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode) && s.st_uid == geteuid()
            && (s.st_mode & 07777) == 0700;
    };
    for (const std::string& candidate : {"/run/user/" + std::to_string(geteuid()), environment("HOME")})
        if (isPrivate(candidate)) {
            setenv("XDG_RUNTIME_DIR", candidate.c_str(), 1);
            return;
        }
}

// Xlib writes its reasons for refusing a connection ("Maximum number of clients
// reached") straight to stderr; while the toolkit connects, that goes into a
// memory file instead, to be read for the cause or passed on when all is well.
namespace {
int savedStderr = -1;
int captureFile = -1;
} // namespace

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

std::string endCapture()
{
    std::string captured;
    if (captureFile < 0)
        return captured;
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
    return captured;
}

} // namespace ui::qt::startup
