// SPDX-License-Identifier: MIT
#include "ui/posix/settings_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ui::detail {

namespace {

constexpr std::string_view fileName = "settings";

std::string errorText(int error)
{
    return std::strerror(error);
}

// A descriptor closed however the function that opened it ends.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes it now, for the error close may report.
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Makes `folder` and every missing one above it, private to the user as the
// XDG base directories ask of the folders they name.
bool makeFolders(const std::string& folder, std::string& why)
{
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        why = part + ": " + errorText(errno);
        return false;
    }
    struct stat status { };
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        why = folder + " is not a folder";
        return false;
    }
    return true;
}

bool writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(std::size_t(written));
    }
    return true;
}

} // namespace

std::string configFolder(std::string_view program)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return std::string(config) + "/" + std::string(program);
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
        const passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || home[0] != '/')
        return {};
    return std::string(home) + "/.config/" + std::string(program);
}

SettingsFile::SettingsFile(std::string folder)
    : folder_(std::move(folder))
{
}

std::string SettingsFile::where() const
{
    return folder_.empty() ? std::string("no home folder") : folder_ + "/" + std::string(fileName);
}

StoredSettings SettingsFile::read(std::size_t limit)
{
    StoredSettings stored;
    if (folder_.empty())
        return stored;
    // Not blocking, so that a pipe put in the file's place cannot hold up the
    // start waiting for a writer.
    const Descriptor file(::open(where().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        // The folder may be missing as well, or something else be in its
        // place: nothing was stored.
        if (errno == ENOENT || errno == ENOTDIR)
            return stored;
        stored.state = StoredSettings::State::Unreadable;
        stored.why = errorText(errno);
        return stored;
    }
    struct stat status { };
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        stored.state = StoredSettings::State::Unreadable;
        stored.why = S_ISDIR(status.st_mode) ? "a folder, not a file" : "not a plain file";
        return stored;
    }
    if (std::size_t(status.st_size) > limit) {
        stored.state = StoredSettings::State::TooLarge;
        return stored;
    }
    // The size may have changed since: the read stops past the limit anyway.
    std::vector<char> buffer(limit + 1);
    std::size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t n = ::read(file.get(), buffer.data() + got, buffer.size() - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            stored.state = StoredSettings::State::Unreadable;
            stored.why = errorText(errno);
            return stored;
        }
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    if (got > limit) {
        stored.state = StoredSettings::State::TooLarge;
        return stored;
    }
    stored.state = StoredSettings::State::Read;
    stored.text.assign(buffer.data(), got);
    return stored;
}

bool SettingsFile::write(std::string_view text, std::string& why)
{
    if (folder_.empty()) {
        why = "there is no home folder";
        return false;
    }
    if (!makeFolders(folder_, why))
        return false;
    std::string temporary = folder_ + "/." + std::string(fileName) + ".XXXXXX";
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) {
        why = folder_ + ": " + errorText(errno);
        return false;
    }
    // A rename over the old file is atomic; without the flush before it, a
    // crash soon after could leave the new name on an empty file.
    if (!writeAll(file.get(), text) || ::fsync(file.get()) != 0 || file.close() != 0
        || ::rename(temporary.c_str(), where().c_str()) != 0) {
        why = errorText(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself lasts once the folder is flushed; a folder that
    // cannot be flushed still holds a whole file.
    const Descriptor folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        (void)::fsync(folder.get());
    return true;
}

} // namespace ui::detail
