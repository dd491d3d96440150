// SPDX-License-Identifier: MIT
#include "app/command_line.h"
#include "app/console.h"
#include "ui/forms.h"
#include "window/Unit1.h"

#include <cstdio>
#include <string_view>
#include <vector>

#ifdef TELA_GETTEXT
#include <clocale>
#include <filesystem>
#include <system_error>

#include <libintl.h>
#endif

#if defined(TELA_QT)
#include <QGuiApplication>
#include <QString>
#elif defined(_WIN32)
#include <windows.h>

#include <bit>
#endif

namespace {

// The desktop links a window to its menu entry and icon by an id. Without
// this, Qt gives Wayland the program's file name as the window's app_id, and
// Windows groups the window on the taskbar by the path of the exe.
void declareDesktopId()
{
#if defined(TELA_QT)
    QGuiApplication::setDesktopFileName(QStringLiteral(TELA_APP_ID));
#elif defined(_WIN32)
    // Windows 7 has it, Vista not: looked up, so that the program still starts
    // there. A name the taskbar would not take only leaves it grouping by path.
    using SetId = HRESULT(WINAPI*)(const wchar_t*);
    if (HMODULE shell = LoadLibraryW(L"shell32.dll")) {
        if (FARPROC set = GetProcAddress(shell, "SetCurrentProcessExplicitAppUserModelID"))
            (void)std::bit_cast<SetId>(set)(L"" TELA_APP_ID);
    }
#endif
}

// The help and the program's other messages in the user's language, from the
// translations installed beside the program.
void useTranslations()
{
#ifdef TELA_GETTEXT
    std::setlocale(LC_ALL, "");
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path locales
            = (program.parent_path() / TELA_LOCALEDIR_FROM_PROGRAM).lexically_normal();
        bindtextdomain("tela", locales.c_str());
    }
    bind_textdomain_codeset("tela", "UTF-8");
#endif
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const tela::CommandLine line = tela::parseCommandLine(arguments, tela::toolkitOptions());
    if (line.action != tela::CommandLine::Action::Play) {
        tela::useParentConsole();
        useTranslations();
    }
    switch (line.action) {
    case tela::CommandLine::Action::Help:
        return tela::writeAll(stdout, tela::helpText("tela", !tela::toolkitOptions().empty()));
    case tela::CommandLine::Action::Version: return tela::writeAll(stdout, tela::versionText());
    case tela::CommandLine::Action::Error:
        std::fprintf(stderr, "tela: %s (try 'tela --help')\n", line.error.c_str());
        return 2;
    case tela::CommandLine::Action::Play: break;
    }

    declareDesktopId();
    ui::TApplication application;
    application.SetToolkitArguments(line.toolkitArguments);
    application.Initialize();
    application.CreateForm<Ttela>(PlayOptions {line.speed, line.sound});
    application.Run();
    return 0;
}
