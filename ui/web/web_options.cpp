// SPDX-License-Identifier: MIT
#include "ui/toolkit_options.h"

namespace ui {

// A page has no command line.
std::span<const ToolkitOption> toolkitOptions()
{
    return {};
}

} // namespace ui
