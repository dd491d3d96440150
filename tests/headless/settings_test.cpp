// SPDX-License-Identifier: MIT
// The remembered settings: the text read back good and bad, the files the
// Linux desktop keeps them in (through the same code, in a folder of the
// test's own), two writers at once and a folder that cannot be written.
#include "ui/headless/headless.h"
#include "ui/posix/settings_file.h"
#include "ui/settings.h"
#include "window/Unit1.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace hl = ui::headless;
using ui::TSettingChoices;

// The table both the parser and the writer work from. Its order is the order of every Values in
// these tests, and the first word of each setting is the one the cases expect when nothing usable
// is given: normal, off.
const std::vector<TSettingChoices> known = {
    {"speed", {"normal", "slower", "slow", "slowest"}},
    {"sound", {"off", "on"}},
};

using Values = std::vector<std::string>;

// --- The text -------------------------------------------------------------------

struct TextCase {
    const char* name;
    std::string text;
    Values values;
    // Whether the reading should report anything at all; the wording is checked with the files
    // further down.
    bool problems;
};

class Text : public ::testing::TestWithParam<TextCase> { };

TEST_P(Text, givesTheDefaultsForWhatIsBadAndKeepsTheRest)
{
    const TextCase& c = GetParam();
    const ui::TSettingsReading reading = ui::parseSettings(c.text, known);
    EXPECT_EQ(reading.values, c.values);
    EXPECT_EQ(!reading.problems.empty(), c.problems) << ::testing::PrintToString(reading.problems);
}

// A bad line costs just itself: the good lines around it still count, and of a setting given twice
// the first value stays. A wrong or absent version, too much text, or bytes that are no text cost
// everything, even a good speed line before them. The binary case passes its length, 24, because
// the text holds a zero byte: 10 for the version line, 11 for the speed line and 3 bytes after
// them.
INSTANTIATE_TEST_SUITE_P(Cases, Text,
    ::testing::Values(TextCase {"good", "version=1\nspeed=slow\nsound=on\n", {"slow", "on"}, false},
        TextCase {"goodWithCommentsSpacesAndCrLf", "# mine\r\nversion = 1\r\n\r\n  speed = slowest \r\n",
            {"slowest", "off"}, false},
        TextCase {
            "goodWithoutTheLastLineFeed", "version=1\n# caf\xc3\xa9\nsound=on", {"normal", "on"}, false},
        TextCase {"nothingSet", "version=1\n", {"normal", "off"}, false},
        TextCase {"empty", "", {"normal", "off"}, true},
        TextCase {"damagedLine", "version=1\nspeed=slow\n@@}{\nsound=on\n", {"slow", "on"}, true},
        TextCase {"otherVersion", "version=2\nspeed=slow\nsound=on\n", {"normal", "off"}, true},
        TextCase {"noVersion", "speed=slow\nsound=on\n", {"normal", "off"}, true},
        TextCase {
            "huge", "version=1\nspeed=slow\n#" + std::string(5000, 'x') + "\n", {"normal", "off"}, true},
        TextCase {"binary", std::string("version=1\nspeed=slow\n\0\x01\x02", 24), {"normal", "off"}, true},
        TextCase {"notUtf8", "version=1\nspeed=slow\n# \xff\xfe\n", {"normal", "off"}, true},
        TextCase {"outOfRange", "version=1\nspeed=ludicrous\nsound=11\n", {"normal", "off"}, true},
        TextCase {"partlyGood", "version=1\nspeed=slower\nsound=loud\n", {"slower", "off"}, true},
        TextCase {"unknownSetting", "version=1\ncolour=red\nspeed=slow\n", {"slow", "off"}, true},
        TextCase {"givenTwice", "version=1\nspeed=slow\nspeed=slowest\n", {"slow", "off"}, true},
        TextCase {"wordsAreExact", "version=1\nspeed=SLOW\n", {"normal", "off"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Text, everyValueWrittenReadsBackTheSame)
{
    // All 4 x 2 = 8 pairs of speed and sound, so a choice the writer and the parser spell
    // differently would show here.
    for (const std::string& speed : known[0].choices)
        for (const std::string& sound : known[1].choices) {
            const Values values {speed, sound};
            const ui::TSettingsReading reading = ui::parseSettings(ui::formatSettings(known, values), known);
            EXPECT_EQ(reading.values, values);
            EXPECT_TRUE(reading.problems.empty()) << ::testing::PrintToString(reading.problems);
        }
}

// --- The files -------------------------------------------------------------------

std::string contents(const fs::path& path)
{
    // Binary, so that the bytes compare exactly as stored. A file that is not there gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& path, const std::string& text)
{
    // The fixture makes just the configuration folder, so the game's folder inside it has to be
    // made first. The stream is a temporary: it is closed, and the text handed over, before put
    // returns.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A configuration folder of the test's own, as $XDG_CONFIG_HOME.
class Files : public ::testing::Test {
protected:
    Files()
    {
        // mkdtemp replaces the six X in place, so name holds the real path once the call has
        // succeeded. Each test gets a folder of its own.
        std::string name = (fs::temp_directory_path() / "tela-settings-XXXXXX").string();
        config = ::mkdtemp(name.data()) ? fs::path(name) : fs::path();
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        app.Initialize();
        // Moves the headless back end from the store it keeps itself to the files, in the folder
        // the environment names; so XDG_CONFIG_HOME is set first.
        hl::useSettingsFiles();
    }
    ~Files() override
    {
        std::error_code ignored;
        // A test may have taken the write permission away, which would keep the folder's entries
        // from being removed. The error codes matter too: the folder may not exist, and an
        // exception leaving a destructor would end the whole run.
        fs::permissions(folder(), fs::perms::owner_all, ignored);
        fs::remove_all(config, ignored);
    }

    // Built from config and not from the environment, so a test that points XDG_CONFIG_HOME
    // elsewhere still cleans up its own folder.
    fs::path folder() const { return config / "tela"; }
    fs::path file() const { return folder() / "settings"; }
    // What a new set of settings, as the game's, says on stderr when made.
    std::string readBack(std::unique_ptr<ui::TSettings>& settings)
    {
        ::testing::internal::CaptureStderr();
        // The reading happens in the constructor, so the object has to be made while stderr is
        // captured. It goes out through the parameter for the test to change later.
        settings = std::make_unique<ui::TSettings>("tela", known);
        return ::testing::internal::GetCapturedStderr();
    }
    Values values(const ui::TSettings& settings)
    {
        // In the order of the known table, to compare with a Values directly.
        return {settings.Value("speed"), settings.Value("sound")};
    }
    // Every file in the folder but the settings: what a write left behind.
    std::vector<std::string> strays() const
    {
        std::vector<std::string> names;
        std::error_code ignored;
        // With an error code a missing folder gives an empty range instead of an exception, and so
        // no strays.
        for (const auto& entry : fs::directory_iterator(folder(), ignored))
            if (entry.path().filename() != "settings")
                names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path config;
    ui::TApplication app;
};

struct FileCase {
    const char* name;
    // Puts something, or nothing, at the path of the settings file. The folder above it does not
    // exist yet.
    std::function<void(const fs::path& file)> prepare;
    Values values;
    // What stderr says, in its one line; empty for nothing.
    const char* says;
};

class File : public Files, public ::testing::WithParamInterface<FileCase> { };

// Whatever the file, the game gets its settings, a word on stderr at most
// once, and the file stays as it was until a setting changes.
TEST_P(File, isReadOnceAndKeptUntilAChange)
{
    const FileCase& c = GetParam();
    c.prepare(file());
    // False for a missing file, a folder and a pipe. Contents are compared for a plain file alone;
    // opening a pipe here would wait for a writer that never comes.
    const bool plain = fs::is_regular_file(file());
    const std::string before = plain ? contents(file()) : "";

    std::unique_ptr<ui::TSettings> settings;
    const std::string said = readBack(settings);
    EXPECT_EQ(values(*settings), c.values);
    if (*c.says == '\0') {
        EXPECT_EQ(said, "");
    } else {
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        // Searching backwards from position 0 can match at the start only, so this asks for the
        // prefix.
        EXPECT_EQ(said.rfind("tela: ", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    // Reading must not repair the file: even a damaged one keeps its bytes until a setting is
    // changed.
    if (plain) {
        EXPECT_EQ(contents(file()), before);
    }

    // A change writes them all, the good ones read kept.
    if (fs::is_directory(file()) || fs::is_fifo(file()))
        fs::remove(file());
    // It has to differ from the value held, or there would be no change to save: slowest becomes
    // slower, anything else becomes slowest.
    const std::string other = settings->Value("speed") == "slowest" ? "slower" : "slowest";
    settings->setValue("speed", other);
    EXPECT_TRUE(settings->Saving());
    // The whole file is written anew from the values held. For partlyGood that is speed slower
    // with sound off: the bad word maybe is gone, replaced by the default.
    EXPECT_EQ(contents(file()), ui::formatSettings(known, Values {other, c.values[1]}));
    EXPECT_TRUE(strays().empty()) << ::testing::PrintToString(strays());
}

void text(const fs::path& file, const std::string& what)
{
    put(file, what);
}

// For missing not even the folder exists, so the later change also has to make it. The unreadable
// case puts a folder under the file's name, which fails to read for root as well, where a
// permission would not stop it.
INSTANTIATE_TEST_SUITE_P(Cases, File,
    ::testing::Values(FileCase {"missing", [](const fs::path&) {}, {"normal", "off"}, ""},
        FileCase {"good", [](const fs::path& f) { text(f, "version=1\nspeed=slow\nsound=on\n"); },
            {"slow", "on"}, ""},
        FileCase {"unreadable", [](const fs::path& f) { fs::create_directories(f); }, {"normal", "off"},
            "cannot read the settings"},
        FileCase {"notAPlainFile",
            [](const fs::path& f) {
                // mkfifo does not make the folders above it. A plain open for reading would block
                // on a pipe without a writer, so this case would hang if the reading did not turn
                // it down first.
                fs::create_directories(f.parent_path());
                ::mkfifo(f.c_str(), 0600);
            },
            {"normal", "off"}, "cannot read the settings"},
        FileCase {"damaged", [](const fs::path& f) { text(f, "version=1\nsound=on\n}{\x7b\n"); },
            {"normal", "on"}, "line 3: no '='"},
        FileCase {"otherVersion", [](const fs::path& f) { text(f, "version=7\nspeed=slow\n"); },
            {"normal", "off"}, "version '7', not 1"},
        FileCase {"huge",
            [](const fs::path& f) { text(f, "version=1\nspeed=slow\n" + std::string(1 << 20, '#')); },
            {"normal", "off"}, "longer than 4096 bytes"},
        FileCase {"binary",
            [](const fs::path& f) {
                std::string bytes;
                // Every byte value once, the zero byte and bytes that are not valid UTF-8 among
                // them.
                for (int i = 0; i < 256; ++i)
                    bytes += char(i);
                text(f, bytes);
            },
            {"normal", "off"}, "not a text file"},
        FileCase {"outOfRange", [](const fs::path& f) { text(f, "version=1\nspeed=-1\nsound=2\n"); },
            {"normal", "off"}, "is not one of"},
        FileCase {"partlyGood", [](const fs::path& f) { text(f, "version=1\nspeed=slowest\nsound=maybe\n"); },
            {"slowest", "off"}, "sound 'maybe' is not one of off, on"}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder that cannot be written: the settings hold for the game, that is
// said once, and no write is tried again.
struct FolderCase {
    const char* name;
    // Makes the configuration folder `config` one that cannot be written,
    // and gives the folder the settings would go in; none where it cannot.
    std::function<std::optional<fs::path>(const fs::path& config)> block;
};

class Unwritable : public Files, public ::testing::WithParamInterface<FolderCase> { };

TEST_P(Unwritable, saysOnceAndPlaysOn)
{
    // Before the settings are made, since a case may change XDG_CONFIG_HOME, which decides where
    // they go.
    const std::optional<fs::path> blocked = GetParam().block(config);
    if (!blocked)
        GTEST_SKIP() << "root writes in a folder whatever its permissions";
    std::unique_ptr<ui::TSettings> settings;
    // To the reading, a blocked folder is just one without a settings file, which is no problem.
    // The trouble shows at the first write.
    EXPECT_EQ(readBack(settings), "");
    ::testing::internal::CaptureStderr();
    // Three changes, yet one line on stderr: after the first failure Saving() is false and the
    // later ones change the values in memory alone.
    settings->setValue("speed", "slow");
    settings->setValue("sound", "on");
    settings->setValue("speed", "slowest");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(
        said.find("the settings cannot be saved in " + (*blocked / "settings").string()), std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_FALSE(settings->Saving());
    EXPECT_EQ(values(*settings), (Values {"slowest", "on"}));
    // Where a plain file stands in the folder's place, a path below it counts as not found, so
    // this gives false and does not throw.
    EXPECT_FALSE(fs::exists(*blocked / "settings"));
}

INSTANTIATE_TEST_SUITE_P(Cases, Unwritable,
    ::testing::Values(FolderCase {"aFileInTheFoldersPlace",
                          [](const fs::path& config) -> std::optional<fs::path> {
                              put(config / "tela", "not a folder");
                              return config / "tela";
                          }},
        FolderCase {"aFolderWithoutWritePermission",
            [](const fs::path& config) -> std::optional<fs::path> {
                fs::create_directories(config / "tela");
                // Execute permission stays, so that looking for the file inside finds it missing
                // instead of being refused, and the reading stays silent.
                fs::permissions(config / "tela", fs::perms::owner_read | fs::perms::owner_exec);
                // Root passes this check whatever the mode says, and then the case could not fail
                // as it should; giving no folder makes the test skip.
                if (::access((config / "tela").c_str(), W_OK) == 0)
                    return std::nullopt;
                return config / "tela";
            }},
        // Not even root may make a folder in sysfs.
        FolderCase {"aFolderThatCannotBeMade",
            [](const fs::path&) -> std::optional<fs::path> {
                ::setenv("XDG_CONFIG_HOME", "/sys", 1);
                return fs::path("/sys/tela");
            }}),
    [](const auto& info) { return std::string(info.param.name); });

// The store refusing is not asked again at every change.
TEST(Memory, aRefusedStoreIsNotAskedAgain)
{
    ui::TApplication app;
    app.Initialize();
    // On the back end's own store, without files. The refusal is set before the first change.
    hl::setSettingsWritable(false);
    ui::TSettings settings("tela", known);
    ::testing::internal::CaptureStderr();
    for (const char* speed : {"slow", "slower", "slowest", "normal"})
        settings.setValue("speed", speed);
    EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
    // Each of the four words differs from the one before it, so each is a real change. The refused
    // attempt is counted, and it is the only one.
    EXPECT_EQ(hl::settingsWrites(), 1);
}

// Two games saving at once leave one whole file: a reader meanwhile finds
// one writer's text or the other's, never a mix or a part.
TEST_F(Files, twoWritersLeaveOneWholeFile)
{
    // The comment line makes this text 3036 bytes against 33 for the other, still under the 4096
    // limit. With lengths so far apart, a short text written over a long one, or a long one cut
    // off, would match neither.
    const std::string one
        = ui::formatSettings(known, Values {"slowest", "on"}) + "# " + std::string(3000, '1') + "\n";
    const std::string two = ui::formatSettings(known, Values {"slower", "off"});
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    std::atomic<int> reads = 0;
    // Each thread has a SettingsFile of its own, so they share nothing but the folder on disk, as
    // separate games would.
    std::thread reader([&] {
        ui::detail::SettingsFile file(folder().string());
        while (!done) {
            const ui::detail::StoredSettings stored = file.read(ui::settingsMaxBytes);
            // Before the first write there is nothing to read, which is no fault and does not
            // count as a read. After that, anything but one writer's whole text counts as torn.
            if (stored.state == ui::detail::StoredSettings::State::Missing)
                continue;
            ++reads;
            if (stored.state != ui::detail::StoredSettings::State::Read
                || (stored.text != one && stored.text != two))
                ++torn;
        }
    });
    std::atomic<int> failed = 0;
    // The threads just count; the expectations are checked on the main thread once all have been
    // joined.
    auto writer = [&](const std::string& text) {
        ui::detail::SettingsFile file(folder().string());
        for (int i = 0; i < 300; ++i) {
            std::string why;
            if (!file.write(text, why))
                ++failed;
        }
    };
    std::thread first(writer, one);
    std::thread second(writer, two);
    first.join();
    second.join();
    // Set after both writers are done, so the reader runs against all 600 writes; it must come
    // before the reader is joined, or that join would never return.
    done = true;
    reader.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    // Without a single read, finding nothing torn would prove nothing.
    EXPECT_GT(reads, 0);
    const std::string last = contents(file());
    // Which writer comes last is up to the scheduler, so either text will do, as long as it is
    // whole.
    EXPECT_TRUE(last == one || last == two);
    EXPECT_TRUE(strays().empty()) << ::testing::PrintToString(strays());
}

TEST_F(Files, theFolderFollowsXdgConfigHomeAndFallsBackToHome)
{
    EXPECT_EQ(ui::detail::configFolder("tela"), folder().string());
    // HOME belongs to the whole process and later tests run in it, so it is kept here and put back
    // at the end.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
    ::setenv("HOME", "/home/somebody", 1);
    // A relative XDG_CONFIG_HOME is passed over, as if it were not set.
    EXPECT_EQ(ui::detail::configFolder("tela"), "/home/somebody/.config/tela");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ui::detail::configFolder("tela"), "/home/somebody/.config/tela");
    ::setenv("HOME", home.c_str(), 1);
}

// What a game changes is in the file for the next one to start with.
TEST_F(Files, theNextGameStartsWithWhatTheLastChanged)
{
    // The function keys have consecutive codes, so F8 is F1 plus 7.
    constexpr int vkF8 = ui::vkF1 + 7;
    constexpr int vkF9 = ui::vkF1 + 8;
    Ttela& form = app.CreateForm<Ttela>();
    form.Show();
    hl::processPending();
    // Twice from normal: slower, then slow. Shift+F8 then turns the sound on.
    hl::typeKey(form, vkF9);
    hl::typeKey(form, vkF9);
    hl::typeKey(form, vkF8, ui::ssShift);
    // Already in the file while the game still runs: the changes do not wait for it to close.
    EXPECT_EQ(contents(file()), "version=1\nspeed=slow\nsound=on\n");

    std::unique_ptr<ui::TSettings> next;
    EXPECT_EQ(readBack(next), "");
    EXPECT_EQ(values(*next), (Values {"slow", "on"}));
}

} // namespace
