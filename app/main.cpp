// SPDX-License-Identifier: MIT
#include "app/command_line.h"
#include "app/console.h"
#include "ui/forms.h"
#include "window/Unit1.h"

#include <cstdio>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    // With an argc of 0 there is no program name to skip, and the range is empty. The views point
    // into argv, which lasts as long as the program.
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const tela::CommandLine line = tela::parseCommandLine(arguments, tela::toolkitOptions());
    if (line.action != tela::CommandLine::Action::Play) {
        // Both calls come before anything is printed: the help is translated while it is built,
        // and the streams need their console by then.
        tela::useParentConsole();
        tela::useTranslations();
    }
    switch (line.action) {
    case tela::CommandLine::Action::Help:
        return tela::writeAll(stdout, tela::helpText("tela", !tela::toolkitOptions().empty()));
    case tela::CommandLine::Action::Version: return tela::writeAll(stdout, tela::versionText());
    case tela::CommandLine::Action::Error:
        std::fprintf(stderr, "tela: %s (try 'tela --help')\n", line.error.c_str());
        // Status 2 marks a bad command line, apart from the 1 of a failed write.
        return 2;
    case tela::CommandLine::Action::Play: break;
    }

    ui::TApplication application;
    application.setDesktopId(TELA_APP_ID);
    application.SetToolkitArguments(line.toolkitArguments);
    application.Initialize();
    application.CreateForm<Ttela>(PlayOptions {line.speed, line.sound});
    application.Run();
    return 0;
}
