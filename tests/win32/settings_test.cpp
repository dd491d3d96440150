// SPDX-License-Identifier: MIT
// The settings file of the Windows back end, under wine: where it lives, what
// reading finds there, a write replacing the whole file, two programs saving
// at once, and a folder that cannot be made. Each case keeps its settings
// under a program name of its own in the prefix's roaming application data.
#include "ui/native.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using ui::detail::StoredSettings;

// Copies each char into one wchar_t with no code page conversion, so the result has as many units
// as the text has bytes.
std::wstring widened(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// An unset variable gives an empty string, since a std::string cannot be built from null; the
// first test checks for that.
std::string roamingFolder()
{
    // wine sets it, as Windows does, from the same known folder.
    const char* appData = std::getenv("APPDATA");
    return appData ? appData : "";
}

// A program name no other case uses, and its folder, removed at the end.
class Store {
public:
    // The process id keeps two runs of this program at once out of each other's folder. Clearing
    // here too removes what an interrupted run may have left under the same id.
    explicit Store(const std::string& name)
        : program_("tela-test-" + name + "-" + std::to_string(GetCurrentProcessId()))
        , folder_(roamingFolder() + "\\" + program_)
        , settings_(ui::detail::createSettings(program_))
    {
        clear();
    }
    ~Store() { clear(); }

    const std::string& program() const { return program_; }
    const std::string& folder() const { return folder_; }
    std::string file() const { return folder_ + "\\settings.ini"; }
    ui::detail::NativeSettings& settings() { return *settings_; }

    // Writes the bytes without going through the settings object. The ASSERT macros return from
    // this helper only, which is why it returns void; the calling test goes on.
    void put(const std::string& path, const std::string& bytes) const
    {
        // When the path is the folder itself, a plain file must take its place, so the directory
        // is not made. If the directory already exists the call fails harmlessly.
        if (path != folder_)
            CreateDirectoryW(widened(folder_).c_str(), nullptr);
        const HANDLE file = CreateFileW(
            widened(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
        DWORD written = 0;
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
        // Closed before the count is checked, because a failed ASSERT returns at once and would
        // leave the handle open.
        CloseHandle(file);
        ASSERT_EQ(written, bytes.size());
    }

    // The names in the folder, but for "." and "..".
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        WIN32_FIND_DATAW entry;
        const HANDLE search = FindFirstFileW(widened(folder_ + "\\*").c_str(), &entry);
        // A folder that does not exist ends here with an empty list, so clear() can run before
        // anything was made.
        if (search == INVALID_HANDLE_VALUE)
            return found;
        do {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..")
                found.emplace_back(name.begin(), name.end());
        } while (FindNextFileW(search, &entry));
        FindClose(search);
        return found;
    }

private:
    // Goes one level deep: an entry that DeleteFileW refuses, such as a directory in the file's
    // place, is removed as an empty directory. names() has collected the whole list and closed its
    // search before the first removal.
    void clear() const
    {
        for (const std::string& name : names()) {
            const std::wstring path = widened(folder_ + "\\" + name);
            if (!DeleteFileW(path.c_str()))
                RemoveDirectoryW(path.c_str());
        }
        // The folder's path may hold a directory or, in the blocked case, a plain file; the call
        // that does not match fails without effect.
        RemoveDirectoryW(widened(folder_).c_str());
        DeleteFileW(widened(folder_).c_str());
    }

    // Members are initialised in this order, and folder_ and settings_ are both built from
    // program_, so it must stay first.
    std::string program_;
    std::string folder_;
    std::unique_ptr<ui::detail::NativeSettings> settings_;
};

TEST(Win32Settings, LivesInTheRoamingApplicationData)
{
    ASSERT_FALSE(roamingFolder().empty()) << "APPDATA is not set";
    Store store("where");
    EXPECT_EQ(store.settings().where(), store.file());
    // Making the store, and asking where it is, writes nothing.
    EXPECT_EQ(GetFileAttributesW(widened(store.folder()).c_str()), INVALID_FILE_ATTRIBUTES);
}

struct ReadCase {
    const char* name;
    // The file's bytes; null for no file at all.
    const char* bytes;
    std::size_t size;
    StoredSettings::State state;
};

TEST(Win32Settings, ReadingFindsWhatIsThere)
{
    constexpr std::size_t limit = 64;
    const std::string full(limit, 'x');
    const std::string over(limit + 1, 'x');
    // The length is given because the text holds a zero byte: 9 characters, the zero and two high
    // bytes make 12. Without it the string would end at "version=1".
    const std::string binary("version=1\0\xff\xfe", 12);
    const ReadCase cases[] = {
        {"no file", nullptr, 0, StoredSettings::State::Missing},
        {"an empty file", "", 0, StoredSettings::State::Read},
        {"a small text", "version=1\r\nsound=on\r\n", 21, StoredSettings::State::Read},
        {"binary bytes, as they are", binary.data(), binary.size(), StoredSettings::State::Read},
        {"just the limit", full.data(), full.size(), StoredSettings::State::Read},
        {"one byte over the limit", over.data(), over.size(), StoredSettings::State::TooLarge},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row uses the same folder; the destructor empties it before the next row starts.
        Store store("read");
        // Null skips the write altogether, while "" still creates a file of zero bytes: the first
        // must read as Missing, the second as Read.
        if (c.bytes)
            store.put(store.file(), std::string(c.bytes, c.size));
        const StoredSettings stored = store.settings().read(limit);
        EXPECT_EQ(stored.state, c.state);
        if (c.state == StoredSettings::State::Read)
            EXPECT_EQ(stored.text, std::string(c.bytes, c.size));
        else
            EXPECT_EQ(stored.text, "");
    }
}

TEST(Win32Settings, AFileThatCannotBeReadSaysWhy)
{
    Store store("unreadable");
    // A folder where the file should be.
    ASSERT_TRUE(CreateDirectoryW(widened(store.folder()).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(widened(store.file()).c_str(), nullptr));
    const StoredSettings stored = store.settings().read(4096);
    EXPECT_EQ(stored.state, StoredSettings::State::Unreadable);
    EXPECT_NE(stored.why, "");
}

TEST(Win32Settings, AWriteMakesTheFolderAndReplacesTheWholeFile)
{
    Store store("write");
    std::string why;
    const std::string longer = "version=1\nspeed=slowest\nsound=on\n# a longer text than the next\n";
    ASSERT_TRUE(store.settings().write(longer, why)) << why;
    EXPECT_EQ(store.settings().read(4096).text, longer);
    // Shorter than the first text on purpose: a write over the old bytes without cutting the file
    // would leave the longer text's tail behind.
    const std::string shorter = "version=1\nsound=off\n";
    ASSERT_TRUE(store.settings().write(shorter, why)) << why;
    const StoredSettings stored = store.settings().read(4096);
    EXPECT_EQ(stored.state, StoredSettings::State::Read);
    EXPECT_EQ(stored.text, shorter);
    // Nothing of the way there is left beside it.
    EXPECT_EQ(store.names(), std::vector<std::string> {"settings.ini"});
}

TEST(Win32Settings, AFolderThatCannotBeMadeRefusesTheWriteAndSaysWhy)
{
    Store store("blocked");
    // A file stands where the folder should be.
    store.put(store.folder(), "not a folder");
    std::string why;
    EXPECT_FALSE(store.settings().write("version=1\n", why));
    EXPECT_NE(why, "");
    // The reason must name the program, so a message with no hint of the place is not enough.
    EXPECT_NE(why.find(store.program()), std::string::npos) << why;
}

// Starts settings_writer.exe, which saves one of two texts again and again.
PROCESS_INFORMATION startWriter(const std::string& program, char letter, int times)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring writer = self;
    writer = writer.substr(0, writer.find_last_of(L'\\') + 1) + L"settings_writer.exe";
    // The path is quoted in case it holds spaces. The string is not const because CreateProcessW
    // may write into the command line it is given.
    std::wstring command
        = L"\"" + writer + L"\" " + widened(program) + L" " + wchar_t(letter) + L" " + std::to_wstring(times);
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process {};
    if (!CreateProcessW(
            writer.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        ADD_FAILURE() << "cannot start settings_writer.exe (error " << GetLastError() << ")";
    return process;
}

TEST(Win32Settings, TwoProgramsSavingAtOnceLeaveOneWholeFile)
{
    Store store("two");
    constexpr int times = 150;
    const PROCESS_INFORMATION writers[] = {
        startWriter(store.program(), 'a', times),
        startWriter(store.program(), 'b', times),
    };
    ASSERT_NE(writers[0].hProcess, nullptr);
    ASSERT_NE(writers[1].hProcess, nullptr);
    const HANDLE both[] = {writers[0].hProcess, writers[1].hProcess};
    int reads = 0;
    std::vector<std::string> torn;
    // Reads all the while the two write, until both have ended.
    while (WaitForMultipleObjects(2, both, TRUE, 0) == WAIT_TIMEOUT) {
        // The limit leaves room for two texts of 4000 end to end: such a file of 8000 bytes is
        // still read and reported with its size.
        const StoredSettings stored = store.settings().read(8192);
        // Until a first save has landed there is no file, which is neither a read nor a torn one.
        if (stored.state == StoredSettings::State::Missing)
            continue;
        ++reads;
        // The size is tested before front() is called, so an empty text never reaches it. The
        // search finds any letter unlike the first, as in a file of a's that ends in b's.
        const bool whole = stored.state == StoredSettings::State::Read && stored.text.size() == 4000
            && stored.text.find_first_not_of(stored.text.front()) == std::string::npos;
        if (!whole && torn.size() < 3)
            torn.push_back(stored.text.substr(0, 40) + " (" + std::to_string(stored.text.size()) + " bytes) "
                + stored.why);
    }
    for (const PROCESS_INFORMATION& writer : writers) {
        // Starts as a failure, so an exit code that cannot be fetched fails the check below.
        DWORD status = 1;
        GetExitCodeProcess(writer.hProcess, &status);
        EXPECT_EQ(status, 0u) << "a writer could not save every time";
        CloseHandle(writer.hProcess);
        CloseHandle(writer.hThread);
    }
    // Without at least one read the empty list of torn files would prove nothing.
    EXPECT_GT(reads, 0);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(torn.empty()) << torn.front();
    const StoredSettings last = store.settings().read(8192);
    EXPECT_EQ(last.text.size(), 4000u);
    EXPECT_EQ(store.names(), std::vector<std::string> {"settings.ini"});
}

} // namespace
