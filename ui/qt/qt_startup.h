// SPDX-License-Identifier: MIT
// Starting the toolkit: the connection to the window system, and what stands
// in its way said plainly.
#pragma once

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

namespace ui::qt::startup {

// Connects to the window system with the toolkit's own arguments. A setting
// the toolkit cannot start with, a display it cannot reach or draw on, and a
// start that never finishes end the program with one line on stderr and
// status 2; a start that is only slow names what it waits on.
std::unique_ptr<QApplication> connect(const std::vector<std::string>& toolkitArguments);
// A QApplication made by someone else (a test) must be able to show widgets.
void requireWidgets();
// Once the style and fonts are set: a window font that resolves to no real
// font is said, and the game goes on.
void warnWithoutFonts();
// Hands the toolkit's messages back to where they went before connect.
void restoreMessages();

} // namespace ui::qt::startup
