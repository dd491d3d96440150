// SPDX-License-Identifier: MIT
// Where the program's own messages (help, version, a bad argument) go.
#pragma once

namespace tela {

// A Windows program with a window has no console of its own: started from a
// command prompt, what it prints would go nowhere. This joins the prompt's
// console when the output is not redirected already. Elsewhere it does nothing.
void useParentConsole();

} // namespace tela
