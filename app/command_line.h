// SPDX-License-Identifier: MIT
// The program's own command line: --help, --version, and the toolkit's options
// let through untouched. It knows no toolkit; the back end's options come in as
// a table, so that the same rules hold for every build.
#pragma once

#include "ui/toolkit_options.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tela {

// One option the toolkit reads itself; the back end keeps the table.
using ToolkitOption = ui::ToolkitOption;

// The options of the back end this program is built with: Qt's on Linux, none
// for the plain Win32 one.
std::span<const ToolkitOption> toolkitOptions();

struct CommandLine {
    enum class Action { Play, Help, Version, Error };
    Action action = Action::Play;
    // For Error: the one line that says what is wrong, without the program's name.
    std::string error;
    // For Play: the arguments for the toolkit, in their order, values included.
    std::vector<std::string> toolkitArguments;
    // For Play: the speed asked for (an index into tela::speed::speeds), and
    // whether the sound is to be on, for this game only.
    std::optional<int> speed;
    bool sound = false;
};

// Reads the arguments after the program's name.
CommandLine parseCommandLine(
    std::span<const std::string_view> arguments, std::span<const ToolkitOption> toolkit);

std::string helpText(std::string_view program, bool hasToolkitOptions);
std::string versionText();

} // namespace tela
