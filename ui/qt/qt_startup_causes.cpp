// SPDX-License-Identifier: MIT
// Why the window system could not be reached: a table of the ways a start has
// been seen to fail, each with the signs it leaves in what the toolkit and
// Xlib said, and the one line that tells the player what to do about it.
#include "ui/qt/qt_startup_parts.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ui::qt::startup {

namespace {

// Everything the toolkit and Xlib said while connecting, one line each.
std::vector<std::string> whatWasSaid(
    const std::vector<HeldMessage>& held, const std::string& captured, const QString& fatal)
{
    std::vector<std::string> lines;
    for (const HeldMessage& message : held)
        lines.push_back(message.text.toStdString());
    std::size_t at = 0;
    while (at < captured.size()) {
        const std::size_t end = captured.find('\n', at);
        lines.push_back(captured.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? captured.size() : end + 1;
    }
    lines.push_back(fatal.toStdString());
    return lines;
}

bool said(const std::vector<std::string>& lines, std::string_view text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// The name in quotes after `lead` in the first line that has it.
std::string quotedAfter(const std::vector<std::string>& lines, std::string_view lead)
{
    for (const std::string& line : lines) {
        const std::size_t at = line.find(lead);
        if (at == std::string::npos)
            continue;
        const std::size_t from = at + lead.size();
        return line.substr(from, line.find('"', from) - from);
    }
    return {};
}

std::string displayNamed()
{
    const std::string display = environment("DISPLAY");
    return display.empty() ? "DISPLAY is not set" : "DISPLAY=\"" + display + "\"";
}

// The most telling line: the toolkit's own fatal one unless it only says that
// no platform could start, else its first critical line, else its first
// warning; never the notices it makes on the way.
std::string mostSevere(const std::vector<HeldMessage>& held, const QString& fatal)
{
    if (!fatal.isEmpty() && !fatal.contains(QLatin1String("no Qt platform plugin could be initialized")))
        return firstLine(fatal);
    for (QtMsgType type : {QtCriticalMsg, QtWarningMsg})
        for (const HeldMessage& message : held)
            if (message.type == type && !message.text.startsWith(QLatin1String("QStandardPaths:")))
                return firstLine(message.text);
    return firstLine(fatal);
}

// One cause for each way the start has been seen to fail, the most particular
// first; the first whose signs are in what was said gives the message.
struct Cause {
    bool (*applies)(const std::vector<std::string>& said);
    std::string (*message)(const std::vector<std::string>& said, const QString& fatal);
};

const Cause causes[] = {
    {[](const auto& lines) { return said(lines, "Maximum number of clients reached"); },
        [](const auto&, const QString&) {
            return "the X server on " + displayNamed()
                + " is full: it has as many clients as it takes; close some of its programs and start again";
        }},
    {[](const auto& lines) {
         return said(lines, "Authorization required") || said(lines, "Invalid MIT-MAGIC-COOKIE")
             || said(lines, "No protocol specified");
     },
        [](const auto&, const QString&) {
            const std::string cookies = environment("XAUTHORITY");
            return "the X server on " + displayNamed() + " refused us: not authorised by the cookie in "
                + (cookies.empty() ? std::string("~/.Xauthority") : "XAUTHORITY=\"" + cookies + "\"")
                + "; start the game from that display's session, or add its cookie with xauth";
        }},
    {[](const auto& lines) {
         return environment("DISPLAY").empty() && !environment("WAYLAND_DISPLAY").empty()
             && said(lines, "Could not find the Qt platform plugin \"wayland\"");
     },
        [](const auto&, const QString&) {
            return "WAYLAND_DISPLAY=\"" + environment("WAYLAND_DISPLAY")
                + "\" is set, but the toolkit's Wayland platform (Debian's qt6-wayland) is not installed "
                  "and DISPLAY is not set; install qt6-wayland, or set DISPLAY to a running X server";
        }},
    {[](const auto& lines) { return said(lines, "could not connect to display"); },
        [](const auto&, const QString&) {
            if (environment("DISPLAY").empty())
                return std::string("cannot open a display: DISPLAY is not set (platform xcb); set DISPLAY to "
                                   "a running X server");
            return "cannot open the display \"" + environment("DISPLAY")
                + "\" (platform xcb): no X server answers there; set DISPLAY to a running X server";
        }},
    {[](const auto& lines) { return said(lines, "Could not find the Qt platform plugin \""); },
        [](const auto& lines, const QString&) {
            std::string message = "there is no platform \""
                + quotedAfter(lines, "Could not find the Qt platform plugin \"") + "\" (QT_QPA_PLATFORM)";
            for (const std::string& line : lines) {
                const std::size_t at = line.find("Available platform plugins are: ");
                if (at != std::string::npos)
                    message += "; the ones installed are "
                        + line.substr(at + 32, line.find('.', at + 32) - at - 32);
            }
            return message;
        }},
};

} // namespace

std::string whyNotConnected(
    const std::vector<HeldMessage>& held, const std::string& captured, const QString& fatal)
{
    const std::vector<std::string> lines = whatWasSaid(held, captured, fatal);
    for (const Cause& cause : causes)
        if (cause.applies(lines))
            return cause.message(lines, fatal);
    const std::string platform
        = environment("QT_QPA_PLATFORM").empty() ? "xcb" : environment("QT_QPA_PLATFORM");
    return "cannot start the window system (platform " + platform + "): " + mostSevere(held, fatal);
}

} // namespace ui::qt::startup
