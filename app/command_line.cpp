// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include "window/speed.h"

#include <algorithm>

#ifdef TELA_GETTEXT
#include <libintl.h>
#endif

namespace tela {

namespace {

// What a user reads around the game, in the user's language where po/ has
// it; the game's own captions are never translated.
const char* tr(const char* text)
{
#ifdef TELA_GETTEXT
    return dgettext("tela", text);
#else
    return text;
#endif
}

using Value = ToolkitOption::Value;

#ifdef _WIN32
constexpr bool windowsHelp = true;
#else
// Here "/?" is refused as an unexpected argument, because it does not begin with a dash.
constexpr bool windowsHelp = false;
#endif

// Qt reads "--platform" as "-platform".
std::string_view oneDash(std::string_view argument)
{
    // The size test leaves a lone "--" whole, while "--platform=xcb" becomes "-platform=xcb".
    if (argument.size() > 2 && argument.substr(0, 2) == "--")
        argument.remove_prefix(1);
    return argument;
}

} // namespace

std::span<const ToolkitOption> toolkitOptions()
{
    return ui::toolkitOptions();
}

// One pass from left to right, in which the first help, version or error ends the reading: an
// unknown option before "--help" gives an error, one after it is not looked at. The toolkit's
// table decides which other options exist and how each takes its value.
CommandLine parseCommandLine(
    std::span<const std::string_view> arguments, std::span<const ToolkitOption> toolkit)
{
    CommandLine line;
    // Empties the fields meant for Play, so that an error carries nothing read before it, and
    // returns a copy of the result for the caller to return at once.
    auto fail = [&line](std::string message) {
        line.action = CommandLine::Action::Error;
        line.error = std::move(message);
        line.toolkitArguments.clear();
        line.speed.reset();
        line.sound = false;
        return line;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view argument = arguments[i];
        // Help and version win over anything after them, as in most programs.
        // Windows programs take "/?" for help too.
        if (argument == "--help" || argument == "-h" || (windowsHelp && argument == "/?")) {
            line.action = CommandLine::Action::Help;
            line.toolkitArguments.clear();
            line.speed.reset();
            line.sound = false;
            return line;
        }
        if (argument == "--version") {
            line.action = CommandLine::Action::Version;
            line.toolkitArguments.clear();
            line.speed.reset();
            line.sound = false;
            return line;
        }
        // The empty test comes first, since argument[0] needs a character to look at. A bare "--"
        // is refused too, not taken as the end of the options.
        if (argument.empty() || argument[0] != '-' || argument == "-" || argument == "--")
            return fail("unexpected argument '" + std::string(argument) + "'");

        if (argument == "--sound") {
            line.sound = true;
            continue;
        }
        if (argument == "--speed" || argument.starts_with("--speed=")) {
            std::string_view value;
            // "--speed" has 7 characters, so a longer argument has its '=' at index 7 and its
            // value from 8 on: "--speed=slow" gives "slow", and "--speed=" an empty name to look
            // up. Otherwise the next argument is taken and stepped over, even one that starts with
            // a dash.
            if (argument.size() > 7)
                value = argument.substr(8);
            else if (i + 1 < arguments.size())
                value = arguments[++i];
            else
                return fail("option '--speed' needs a value");
            const std::optional<int> speed = speed::named(value);
            if (!speed) {
                std::string names;
                for (const speed::Speed& s : speed::speeds)
                    names += (names.empty() ? "" : ", ") + std::string(s.name);
                return fail("unknown speed '" + std::string(value) + "' (it is one of " + names + ")");
            }
            line.speed = speed;
            continue;
        }

        const std::string_view name = oneDash(argument);
        const std::size_t equals = name.find('=');
        // Without an '=', equals is npos and the whole name is kept. "--style=fusion" is looked up
        // as "-style", so the table's names must be spelled with one dash.
        const std::string_view bare = name.substr(0, equals);
        const auto option = std::find_if(
            toolkit.begin(), toolkit.end(), [bare](const ToolkitOption& o) { return o.name == bare; });
        if (option == toolkit.end())
            return fail("unknown option '" + std::string(argument) + "'");
        if (equals != std::string_view::npos) {
            if (option->value != Value::NextOrAttached && option->value != Value::Attached)
                return fail("option '" + std::string(bare) + "' takes no '=value'");
            // The argument goes on as the user wrote it, double dash included; the shortened name
            // serves only the lookup and the message above.
            line.toolkitArguments.emplace_back(argument);
            continue;
        }
        if (option->value == Value::Attached)
            return fail("option '" + std::string(argument) + "' needs '=value'");
        line.toolkitArguments.emplace_back(argument);
        // The value follows as an entry of its own, so "-platform xcb" adds two. Stepping i past
        // it keeps it from being read as an option itself.
        if (option->value == Value::Next || option->value == Value::NextOrAttached) {
            if (i + 1 == arguments.size())
                return fail("option '" + std::string(argument) + "' needs a value");
            line.toolkitArguments.emplace_back(arguments[++i]);
        }
    }
    return line;
}

std::string helpText(std::string_view program, bool hasToolkitOptions)
{
    // The translated line is searched for "%s" instead of serving as a printf format, so a
    // translation without the mark prints as it stands. In the English text the mark is at 7 and
    // the rest resumes at 9.
    const std::string usage = tr("Usage: %s [OPTION]...\n");
    const std::size_t at = usage.find("%s");
    std::string text
        = at == std::string::npos ? usage : usage.substr(0, at) + std::string(program) + usage.substr(at + 2);
    // Each block is looked up whole, by its exact English text, so a changed word here needs the
    // same change in the translations.
    text += tr("A small arcade game on a board of text cells. Steer P with a, s, d and w,\n"
               "catch the purple enemy before it corners you, and quit with \"fechar\".\n"
               "\n"
               "  -h, --help     print this help and exit\n"
               "      --version  print the version and exit\n");
    // The speeds and step times are written out here, so a change to the speed table needs one
    // here as well.
    text += tr("      --speed NAME\n"
               "                 play at this speed: normal (a step every 300 ms, the\n"
               "                 default), slower (450 ms), slow (600 ms) or slowest (900 ms)\n"
               "      --sound    play with sound cues\n");
    text += tr("\n"
               "Keys that type nothing read the board aloud through a screen reader, and\n"
               "never stop the player:\n"
               "  F2        where you are, and the four cells around you\n"
               "  Shift+F2  the score, and the way to the enemy\n"
               "  F4        your row;  Shift+F4  your column\n"
               "  F8, Pause pause the game, and play on\n"
               "  Ctrl+F2   bring the reading cursor to you\n"
               "The arrow keys move the reading cursor over the board.\n");
    text += tr("\n"
               "For a player who needs more time, or plays by ear:\n"
               "  F9        slower;  Shift+F9  faster (each goes round the ends)\n"
               "  Shift+F8  sound cues on and off: the enemy's roll placed left or right\n"
               "            of you, higher above you and lower below, louder nearer\n"
               "The speed and the sound are remembered for the next game.\n");
    if (hasToolkitOptions)
        text += tr("\n"
                   "The toolkit's own options, such as -platform NAME, -display HOST:N or\n"
                   "-style NAME, are passed on to Qt.\n");
    return text;
}

std::string versionText()
{
    return "tela " TELA_VERSION "\n"
           "Copyright (c) 2026 the tela authors\n"
           "MIT licence: free to use, change and pass on; there is no warranty.\n";
}

} // namespace tela
