// SPDX-License-Identifier: MIT
// Starting the toolkit on a desktop that may not let it start: what it cannot
// start with is refused, a connection that fails says why, and a start that
// hangs names what it waits on, each in one line on stderr instead of the
// toolkit's abort or silence.
#pragma once

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

namespace ui::qt::startup {

// Connects with the toolkit's own arguments. A refused setting, a display it
// cannot reach or draw on, and a start that never finishes end the program
// with status 2.
std::unique_ptr<QApplication> connect(const std::vector<std::string>& toolkitArguments);
// A QApplication made by someone else (a test) must be able to show widgets.
void requireWidgets();
// Once the fonts are set: a window font that resolves to no real font is
// said, and the program goes on.
void warnWithoutFonts();
// Hands the toolkit's messages back to where they went before connect.
void restoreMessages();

// The program's file name, which every line starts with.
const std::string& programName();

// The watch over a start that does not finish (qt_startup_watch.cpp), from
// just before the toolkit connects until startupFinished (qt_native.h).
void watchStart();
// The toolkit said it could not create a thread: the cause to name if the
// start then hangs.
void threadsRefused();

} // namespace ui::qt::startup
