// SPDX-License-Identifier: MIT
// The command-line options the toolkit takes itself. The program lets them
// through to the back end untouched, and lists only what the back end it is
// built with reads: a back end with options defines the table, and the shared
// half gives the others an empty one (toolkit_options.cpp).
#pragma once

#include <span>
#include <string_view>

namespace ui {

// One option the toolkit reads itself, written as the toolkit documents it
// ("-platform"). Qt also takes each with two dashes, and a few with "=value".
struct ToolkitOption {
    enum class Value {
        None, // -reverse
        Next, // -platform offscreen
        NextOrAttached, // -style windows, -style=windows
        Attached, // -qmljsdebugger=port:1234
    };
    std::string_view name;
    Value value = Value::None;
};

// Qt's options on the Qt back end; none for Win32, the page and the headless
// back end, whose platforms read no command line of their own.
std::span<const ToolkitOption> toolkitOptions();

} // namespace ui
