// SPDX-License-Identifier: MIT
#include "app/console.h"

#include "ui/forms.h"

#include <cerrno>
#include <cstring>

#ifdef TELA_GETTEXT
#include <clocale>
#include <filesystem>

#include <libintl.h>
#endif

#ifdef _WIN32
#include <windows.h>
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

void useTranslations()
{
#ifdef TELA_GETTEXT
    std::setlocale(LC_ALL, "");
    const std::filesystem::path program = ui::TApplication::ExeName();
    if (!program.empty())
        bindtextdomain(
            "tela", (program.parent_path() / TELA_LOCALEDIR_FROM_PROGRAM).lexically_normal().c_str());
    bind_textdomain_codeset("tela", "UTF-8");
#endif
}

int writeAll(std::FILE* stream, std::string_view text)
{
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    // The text may still sit in the stream's buffer: only the flush shows
    // whether it got out.
    const bool flushed = std::fflush(stream) == 0;
    if (written && flushed && !std::ferror(stream))
        return 0;
    const int error = errno;
    if (error != 0)
        std::fprintf(stderr, "tela: write error: %s\n", std::strerror(error));
    else
        std::fputs("tela: write error\n", stderr);
    return 1;
}

} // namespace tela
