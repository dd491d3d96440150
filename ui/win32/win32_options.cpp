// SPDX-License-Identifier: MIT
#include "ui/toolkit_options.h"

namespace ui {

// Win32 reads no options of its own from the command line.
std::span<const ToolkitOption> toolkitOptions()
{
    return {};
}

} // namespace ui
