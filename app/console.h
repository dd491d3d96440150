// SPDX-License-Identifier: MIT
// Where the program's own messages (help, version, a bad argument) go.
#pragma once

#include <cstdio>
#include <string_view>

namespace tela {

// A Windows program with a window has no console of its own: started from a
// command prompt, what it prints would go nowhere. This joins the prompt's
// console when the output is not redirected already. Elsewhere it does nothing.
void useParentConsole();

// The help and the program's other messages in the user's language, from the
// translations installed beside the program. Where the program is built
// without translations it does nothing.
void useTranslations();

// Writes the text and flushes the stream. A write that fails (a full disk, a
// closed pipe, `tela --help >/dev/full`) is reported on stderr in one line, as
// coreutils' programs do, so that a script sees it: the status to exit with is
// 0 when all of it was written, 1 otherwise.
int writeAll(std::FILE* stream, std::string_view text);

} // namespace tela
