// SPDX-License-Identifier: MIT
// Saves the settings of a program again and again, as another copy of the
// game would: 4000 times one letter, so that a reader can tell a whole file
// from a mix of two. For the settings test.
//
//   settings_writer.exe <program> <letter> <times>
#include "ui/native.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: settings_writer.exe <program> <letter> <times>\n");
        return 2;
    }
    const auto settings = ui::detail::createSettings(argv[1]);
    const std::string text(4000, argv[2][0]);
    const int times = std::atoi(argv[3]);
    for (int i = 0; i < times; ++i) {
        std::string why;
        if (!settings->write(text, why)) {
            std::fprintf(stderr, "settings_writer: %s\n", why.c_str());
            return 1;
        }
    }
    return 0;
}
