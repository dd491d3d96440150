// SPDX-License-Identifier: MIT
// Settings the toolkit takes without complaint but cannot start or draw with:
// each is refused, or said, in one line on stderr before the window is left
// unseen or unreadable.
#include "ui/qt/qt_startup_parts.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ui::qt::startup {

// Qt takes any number here. At 0, below 0 or not a number its geometry turns
// into nonsense and the window runs unseen; below 1 it paints only part of the
// window; past a few dozen the window cannot be made at all.
void requireUsableScale()
{
    const std::string text = environment("QT_SCALE_FACTOR");
    if (text.empty())
        return;
    char* end = nullptr;
    errno = 0;
    const double factor = std::strtod(text.c_str(), &end);
    const bool number = end != text.c_str() && *end == '\0' && errno == 0 && std::isfinite(factor);
    if (!number || factor < 1 || factor > 32)
        stop(2,
            "QT_SCALE_FACTOR=\"" + text
                + "\" is not a scale the window can be drawn at; give a number from 1 to 32, or unset it");
}

// Qt paints through images of 15 bits a pixel or more; on fewer (an 8-bit
// colour map) every paint fails and the window stays black.
void requirePaintableDepth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || screen->depth() >= 15)
        return;
    stop(2,
        "the display has " + std::to_string(screen->depth())
            + " bits a pixel, too few to draw the window on; use a display of 15 bits or more");
}

// With no font at all (fontconfig knows only its aliases) Qt draws every
// character as the same empty box, and says nothing: the board would be
// unreadable. The game still runs.
void sayIfNoFontResolves()
{
    const QFont font = QApplication::font();
    if (!QFontInfo(font).family().isEmpty() && QFontMetrics(font).inFont(QLatin1Char('0')))
        return;
    std::fprintf(stderr,
        "%s: warning: the window's font \"%s\" resolves to no installed font; every character will show "
        "as an empty box (install a font, such as Debian's fonts-dejavu-core)\n",
        programName().c_str(), qPrintable(font.families().value(0)));
}

} // namespace ui::qt::startup
