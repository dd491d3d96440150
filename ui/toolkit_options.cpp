// SPDX-License-Identifier: MIT
// The table of a back end whose platform reads no command line of its own
// (ui/CMakeLists.txt builds it for every back end that brings none).
#include "ui/toolkit_options.h"

namespace ui {

std::span<const ToolkitOption> toolkitOptions()
{
    return {};
}

} // namespace ui
