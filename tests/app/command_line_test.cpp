// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>

#include <string>
#include <string_view>
#include <vector>

namespace {

using tela::CommandLine;
using tela::ToolkitOption;
using Action = CommandLine::Action;
using Value = ToolkitOption::Value;

// One option of each kind the toolkit has.
constexpr ToolkitOption toolkit[] = {
    {"-flag", Value::None},
    {"-platform", Value::Next},
    {"-style", Value::NextOrAttached},
    {"-debugger", Value::Attached},
};

struct Case {
    std::vector<std::string_view> arguments;
    Action action;
    // The arguments for the toolkit when it plays, the error line otherwise.
    std::vector<std::string> toolkitArguments;
    std::string error;
};

void PrintTo(const Case& c, std::ostream* out)
{
    for (std::string_view a : c.arguments)
        *out << '[' << a << ']';
}

class CommandLineTest : public testing::TestWithParam<Case> { };

TEST_P(CommandLineTest, Reads)
{
    const Case& c = GetParam();
    const CommandLine line = tela::parseCommandLine(c.arguments, toolkit);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.toolkitArguments, c.toolkitArguments);
    EXPECT_EQ(line.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest,
    testing::Values(
        // No arguments: the game, and the toolkit sees nothing.
        Case {{}, Action::Play, {}, ""}, Case {{"--help"}, Action::Help, {}, ""},
        Case {{"-h"}, Action::Help, {}, ""}, Case {{"--version"}, Action::Version, {}, ""},
        // Help and version stop the reading, as soon as they come.
        Case {{"-platform", "offscreen", "--help"}, Action::Help, {}, ""},
        Case {{"--version", "--bogus"}, Action::Version, {}, ""},
        Case {{"--bogus", "--version"}, Action::Error, {}, "unknown option '--bogus'"},
        // What nobody reads is an error, never passed on or dropped.
        Case {{"-x"}, Action::Error, {}, "unknown option '-x'"},
        Case {{"--flagged"}, Action::Error, {}, "unknown option '--flagged'"},
        Case {{"-v"}, Action::Error, {}, "unknown option '-v'"},
        Case {{"board.txt"}, Action::Error, {}, "unexpected argument 'board.txt'"},
        Case {{"-"}, Action::Error, {}, "unexpected argument '-'"},
        Case {{"--"}, Action::Error, {}, "unexpected argument '--'"},
        Case {{""}, Action::Error, {}, "unexpected argument ''"},
        Case {{"-platform", "offscreen", "extra"}, Action::Error, {}, "unexpected argument 'extra'"},
        // The toolkit's options go through in order with their values, with
        // one dash or two, as the toolkit itself reads them.
        Case {{"-platform", "offscreen"}, Action::Play, {"-platform", "offscreen"}, ""},
        Case {{"--platform", "offscreen"}, Action::Play, {"--platform", "offscreen"}, ""},
        Case {{"-style", "windows", "-flag", "--style=fusion"}, Action::Play,
            {"-style", "windows", "-flag", "--style=fusion"}, ""},
        // A value that looks like an option is still the value.
        Case {{"-platform", "-flag"}, Action::Play, {"-platform", "-flag"}, ""},
        Case {{"-debugger=port:1234"}, Action::Play, {"-debugger=port:1234"}, ""},
        // Values in the wrong place.
        Case {{"-platform"}, Action::Error, {}, "option '-platform' needs a value"},
        Case {{"-flag", "-style"}, Action::Error, {}, "option '-style' needs a value"},
        Case {{"-debugger"}, Action::Error, {}, "option '-debugger' needs '=value'"},
        Case {{"-flag=1"}, Action::Error, {}, "option '-flag' takes no '=value'"},
        Case {{"-platform=offscreen"}, Action::Error, {}, "option '-platform' takes no '=value'"}));

// The game's own options: a speed by its name and the sound on, for this game,
// beside the toolkit's; any other speed is an error that names them.
struct PlayCase {
    std::vector<std::string_view> arguments;
    Action action;
    std::optional<int> speed;
    bool sound;
    std::vector<std::string> toolkitArguments;
    std::string error;
};

void PrintTo(const PlayCase& c, std::ostream* out)
{
    for (std::string_view a : c.arguments)
        *out << '[' << a << ']';
}

class PlayOptionsTest : public testing::TestWithParam<PlayCase> { };

TEST_P(PlayOptionsTest, Reads)
{
    const PlayCase& c = GetParam();
    const CommandLine line = tela::parseCommandLine(c.arguments, toolkit);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.speed, c.speed);
    EXPECT_EQ(line.sound, c.sound);
    EXPECT_EQ(line.toolkitArguments, c.toolkitArguments);
    EXPECT_EQ(line.error, c.error);
}

const std::string badSpeed = "unknown speed 'fast' (it is one of normal, slower, slow, slowest)";

INSTANTIATE_TEST_SUITE_P(Cases, PlayOptionsTest,
    testing::Values(PlayCase {{}, Action::Play, std::nullopt, false, {}, ""},
        PlayCase {{"--speed", "normal"}, Action::Play, 0, false, {}, ""},
        PlayCase {{"--speed", "slowest"}, Action::Play, 3, false, {}, ""},
        PlayCase {{"--speed=slow"}, Action::Play, 2, false, {}, ""},
        PlayCase {{"--sound"}, Action::Play, std::nullopt, true, {}, ""},
        PlayCase {{"-flag", "--speed", "slower", "--sound", "-platform", "offscreen"}, Action::Play, 1, true,
            {"-flag", "-platform", "offscreen"}, ""},
        // The last speed given wins, as with most programs' options.
        PlayCase {{"--speed", "slow", "--speed", "normal"}, Action::Play, 0, false, {}, ""},
        PlayCase {{"--speed", "fast"}, Action::Error, std::nullopt, false, {}, badSpeed},
        PlayCase {{"--sound", "--speed=fast"}, Action::Error, std::nullopt, false, {}, badSpeed},
        PlayCase {{"--speed=SLOW"}, Action::Error, std::nullopt, false, {},
            "unknown speed 'SLOW' (it is one of normal, slower, slow, slowest)"},
        PlayCase {{"--speed"}, Action::Error, std::nullopt, false, {}, "option '--speed' needs a value"},
        PlayCase {{"--speedy"}, Action::Error, std::nullopt, false, {}, "unknown option '--speedy'"},
        PlayCase {{"--sound=on"}, Action::Error, std::nullopt, false, {}, "unknown option '--sound=on'"},
        PlayCase {{"--speed", "slow", "--sound", "--help"}, Action::Help, std::nullopt, false, {}, ""}));

// The table the program is built with: Qt's options on Linux, none on Windows.
TEST(ToolkitOptions, MatchTheBackEnd)
{
    const std::vector<std::string_view> platform {"-platform", "offscreen"};
    const CommandLine line = tela::parseCommandLine(platform, tela::toolkitOptions());
#ifdef TELA_QT_OPTIONS
    EXPECT_EQ(line.action, Action::Play);
    for (std::string_view option : {"-style", "-display", "-geometry", "-reverse", "-qwindowtitle"}) {
        bool found = false;
        for (const ToolkitOption& o : tela::toolkitOptions())
            found = found || o.name == option;
        EXPECT_TRUE(found) << option;
    }
#else
    EXPECT_EQ(line.action, Action::Error);
    EXPECT_TRUE(tela::toolkitOptions().empty());
#endif
}

// Windows programs take "/?" for help, wherever it comes; elsewhere it is a
// file name like any other.
TEST(CommandLine, SlashQuestionMark)
{
    for (const std::vector<std::string_view>& arguments : {std::vector<std::string_view> {"/?"},
             std::vector<std::string_view> {"-platform", "offscreen", "/?"}}) {
        const CommandLine line = tela::parseCommandLine(arguments, toolkit);
        EXPECT_TRUE(line.toolkitArguments.empty());
#ifdef _WIN32
        EXPECT_EQ(line.action, Action::Help);
        EXPECT_EQ(line.error, "");
#else
        EXPECT_EQ(line.action, Action::Error);
        EXPECT_EQ(line.error, "unexpected argument '/?'");
#endif
    }
}

} // namespace
