// SPDX-License-Identifier: MIT
// The parts of starting the toolkit, between the files that make them up:
// qt_startup.cpp connects and holds the toolkit's messages back meanwhile,
// qt_refused_settings.cpp refuses what the toolkit cannot start with,
// qt_startup_causes.cpp names why a connection failed. What needs Linux
// itself (a memory file for stderr, /proc, the desktop's sockets) is in
// qt_startup_linux.cpp and qt_startup_watchdog.cpp; elsewhere
// qt_startup_elsewhere.cpp stands in for both and does nothing.
#pragma once

#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

namespace ui::qt::startup {

// --- Shared by all the parts (qt_startup.cpp) -----------------------------------------

// The name Qt sees as the first argument, whatever the program was started as.
const std::string& programName();
std::string environment(const char* name);
std::string firstLine(const QString& text);
// Says `message` in one line on stderr after the program's name and ends the
// program with `status`, tearing down nothing of the toolkit.
[[noreturn]] void stop(int status, const std::string& message);

// A message of the toolkit's, held back while it connects.
struct HeldMessage {
    QtMsgType type = QtDebugMsg;
    std::string category;
    std::string file;
    std::string function;
    int line = 0;
    QString text;
};

// --- Settings the toolkit cannot start with (qt_refused_settings.cpp) --------------------

// Before the toolkit starts: QT_SCALE_FACTOR is a scale the window can be drawn at.
void requireUsableScale();
// Once it has connected: the screen has the bits a pixel the toolkit paints with.
void requirePaintableDepth();
// Once the fonts are set: says so when the window's font resolves to no real font.
void sayIfNoFontResolves();

// --- Why the window system could not be reached (qt_startup_causes.cpp) ------------------

// The one line that says why, from everything the toolkit and Xlib said while
// connecting and the toolkit's fatal message.
std::string whyNotConnected(
    const std::vector<HeldMessage>& held, const std::string& captured, const QString& fatal);

// --- The platform's part (qt_startup_linux.cpp; nothing elsewhere) -----------------------

// The program's file name, or empty where it cannot be known.
std::string executableName();
// Stops when the environment and the arguments name no display at all.
void requireDisplay(const std::vector<std::string>& arguments);
// Points the toolkit at a private runtime folder that exists, so that it makes none.
void keepRuntimeFolderUntouched();
// Holds what is written to stderr (by Xlib) from here on.
void beginCapture();
// Puts stderr back and returns what was written to it meanwhile; empty when
// nothing was held.
std::string endCapture();

// --- A start that does not finish (qt_startup_watchdog.cpp; nothing elsewhere) -----------

namespace watchdog {
// Arms the watch over the start, from what the environment names.
void begin();
// The toolkit said it could not create a thread: the cause to name if the
// start hangs.
void threadCreationFailed();
} // namespace watchdog

} // namespace ui::qt::startup
