// SPDX-License-Identifier: MIT
// Starting the toolkit on a desktop that may not let it start: what it cannot
// start with is refused, a connection that fails says why, and a start that
// hangs names what it waits on, each in one line on stderr with status 2,
// instead of the toolkit's abort or silence.
#pragma once

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

namespace ui::qt::startup {

std::unique_ptr<QApplication> connect(const std::vector<std::string>& toolkitArguments);
// A QApplication made by someone else (a test) must be able to show widgets.
void requireWidgets();
// Once the fonts are set: a font that resolves to no real font is said.
void warnWithoutFonts();
// Hands the toolkit's messages back to where they went before connect.
void restoreMessages();

} // namespace ui::qt::startup
