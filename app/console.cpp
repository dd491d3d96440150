// SPDX-License-Identifier: MIT
#include "app/console.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdio>
#endif

namespace tela {

void useParentConsole()
{
#ifdef _WIN32
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE)
        return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // Both streams, so that an error line shows as well as the help; one that
    // cannot be reopened stays as it was, going nowhere.
    if (std::freopen("CONOUT$", "w", stdout) == nullptr)
        return;
    if (std::freopen("CONOUT$", "w", stderr) == nullptr)
        return;
#endif
}

} // namespace tela
