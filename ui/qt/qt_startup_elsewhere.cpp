// SPDX-License-Identifier: MIT
// Starting the toolkit where Linux's part is not built (ui/qt/CMakeLists.txt):
// no start-up watch, stderr left as it is, no display required. The toolkit's
// own messages and the refused settings still say what stands in the way.
#include "ui/qt/qt_native.h"
#include "ui/qt/qt_startup_parts.h"

namespace ui::qt {

namespace startup {

std::string executableName()
{
    return {};
}

void requireDisplay(const std::vector<std::string>&)
{
}

void keepRuntimeFolderUntouched()
{
}

void beginCapture()
{
}

std::string endCapture()
{
    return {};
}

namespace watchdog {

void begin()
{
}

void threadCreationFailed()
{
}

} // namespace watchdog

} // namespace startup

void startupFinished()
{
}

} // namespace ui::qt
