// SPDX-License-Identifier: MIT
// The settings file in the user's roaming application data,
// %APPDATA%\<program>\settings.ini, where Windows programs keep what follows
// their user from one machine to the next.
#include "ui/win32/win32_native.h"

#include <shlobj.h>

#include <string>
#include <vector>

namespace ui::win32 {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

FileHandle wrap(HANDLE handle)
{
    return FileHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

class SettingsFile final : public detail::NativeSettings {
public:
    explicit SettingsFile(std::string_view program)
        : program_(widen(program))
    {
    }

    std::string where() const override
    {
        locate();
        return file_.empty() ? "%APPDATA%\\" + narrow(program_) + "\\" + narrow(fileName) : narrow(file_);
    }

    detail::StoredSettings read(std::size_t limit) override
    {
        detail::StoredSettings stored;
        if (!locate()) {
            stored.state = detail::StoredSettings::State::Unreadable;
            stored.why = locateFailure_;
            return stored;
        }
        // Other copies of the program may replace the file while it is open
        // here: sharing its deletion lets their rename go through.
        const FileHandle file = wrap(
            CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
                return stored;
            stored.state = detail::StoredSettings::State::Unreadable;
            stored.why = systemReason(error);
            return stored;
        }
        // One byte past the limit tells a file that is too large.
        std::string text(limit + 1, '\0');
        std::size_t got = 0;
        while (got < text.size()) {
            DWORD read = 0;
            if (!ReadFile(file.get(), text.data() + got, DWORD(text.size() - got), &read, nullptr)) {
                stored.state = detail::StoredSettings::State::Unreadable;
                stored.why = systemReason(GetLastError());
                return stored;
            }
            if (read == 0)
                break;
            got += read;
        }
        if (got > limit) {
            stored.state = detail::StoredSettings::State::TooLarge;
            return stored;
        }
        text.resize(got);
        stored.state = detail::StoredSettings::State::Read;
        stored.text = std::move(text);
        return stored;
    }

    bool write(std::string_view text, std::string& why) override
    {
        if (!locate()) {
            why = locateFailure_;
            return false;
        }
        if (!CreateDirectoryW(folder_.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            why = "cannot make " + narrow(folder_) + ": " + systemReason(GetLastError());
            return false;
        }
        // A name of this process's own, so that two copies saving at once
        // never write into each other's new file.
        const std::wstring fresh = file_ + L"." + std::to_wstring(GetCurrentProcessId()) + L".new";
        if (!writeWhole(fresh, text, why)) {
            DeleteFileW(fresh.c_str());
            return false;
        }
        if (!replace(fresh, file_)) {
            why = "cannot replace " + narrow(file_) + ": " + systemReason(GetLastError());
            DeleteFileW(fresh.c_str());
            return false;
        }
        return true;
    }

private:
    static constexpr std::wstring_view fileName = L"settings.ini";
    // How long a file another program holds open is waited for: 50 ms in all.
    static constexpr int busyAttempts = 25;
    static constexpr DWORD busyWaitMs = 2;

    // Finds the folder once; the shell is not asked before the settings are
    // first wanted.
    bool locate() const
    {
        if (located_)
            return !file_.empty();
        located_ = true;
        wchar_t* roaming = nullptr;
        const HRESULT result
            = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roaming);
        if (FAILED(result) || !roaming || !roaming[0]) {
            locateFailure_ = "the application data folder is unknown (" + systemReason(DWORD(result)) + ")";
            CoTaskMemFree(roaming);
            return false;
        }
        folder_ = std::wstring(roaming) + L"\\" + program_;
        CoTaskMemFree(roaming);
        file_ = folder_ + L"\\" + std::wstring(fileName);
        return true;
    }

    // Windows refuses to rename over a file that is open, even for another
    // copy of the program reading it for a moment, or for the one renaming
    // its own new file over it: such a refusal is waited out, briefly.
    static bool replace(const std::wstring& fresh, const std::wstring& file)
    {
        for (int attempt = 0;; ++attempt) {
            if (MoveFileExW(fresh.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return true;
            const DWORD error = GetLastError();
            if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == busyAttempts)
                return false;
            Sleep(busyWaitMs);
            SetLastError(error);
        }
    }

    static bool writeWhole(const std::wstring& path, std::string_view text, std::string& why)
    {
        const FileHandle file = wrap(CreateFileW(
            path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            why = "cannot write " + narrow(path) + ": " + systemReason(GetLastError());
            return false;
        }
        DWORD written = 0;
        if (!WriteFile(file.get(), text.data(), DWORD(text.size()), &written, nullptr)
            || written != text.size() || !FlushFileBuffers(file.get())) {
            why = "cannot write " + narrow(path) + ": " + systemReason(GetLastError());
            return false;
        }
        return true;
    }

    std::wstring program_;
    mutable bool located_ = false;
    mutable std::wstring folder_;
    mutable std::wstring file_;
    mutable std::string locateFailure_;
};

} // namespace

} // namespace ui::win32

namespace ui::detail {

std::unique_ptr<NativeSettings> createSettings(std::string_view program)
{
    return std::make_unique<win32::SettingsFile>(program);
}

} // namespace ui::detail
