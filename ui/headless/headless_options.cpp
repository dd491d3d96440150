// SPDX-License-Identifier: MIT
#include "ui/toolkit_options.h"

namespace ui {

// The back end in memory reads no options of its own.
std::span<const ToolkitOption> toolkitOptions()
{
    return {};
}

} // namespace ui
