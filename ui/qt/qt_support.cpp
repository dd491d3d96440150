// SPDX-License-Identifier: MIT
#include "ui/qt/qt_native.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>
#include <map>

namespace ui::qt {

QWidget* widgetOf(const TControl& control)
{
    const auto* holder = dynamic_cast<const WidgetHolder*>(&detail::nativeOf(control));
    return holder ? holder->widget() : nullptr;
}

QPalette::ColorRole paletteRole(TColor systemColor)
{
    // By the Win32 index of the colour; the ones without a close role in a Qt
    // palette fall back to the window background.
    switch (SystemColorIndex(systemColor)) {
    case 5: return QPalette::Base; // COLOR_WINDOW
    case 6: return QPalette::Shadow; // COLOR_WINDOWFRAME
    case 8: return QPalette::Text; // COLOR_WINDOWTEXT
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button; // COLOR_BTNFACE
    case 16: return QPalette::Dark; // COLOR_BTNSHADOW
    case 17: return QPalette::PlaceholderText; // COLOR_GRAYTEXT
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light; // COLOR_BTNHIGHLIGHT
    case 21: return QPalette::Shadow; // COLOR_3DDKSHADOW
    case 22: return QPalette::Midlight; // COLOR_3DLIGHT
    case 23: return QPalette::ToolTipText; // COLOR_INFOTEXT
    case 24: return QPalette::ToolTipBase; // COLOR_INFOBK
    default: return QPalette::Window;
    }
}

QColor toQColor(TColor color, const QPalette& palette)
{
    if (IsSystemColor(color))
        return palette.color(QPalette::Active, paletteRole(color));
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

namespace {

// The sans fonts closest to the classic dialog font, best first.
const QStringList& fallbackFamilies()
{
    static const QStringList families {
        QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")};
    return families;
}

QStringList familiesFor(const QString& name)
{
    static std::map<QString, QStringList> known;
    auto found = known.find(name);
    if (found != known.end())
        return found->second;
    QStringList families;
    if (QFontDatabase::hasFamily(name))
        families << name;
    for (const QString& fallback : fallbackFamilies())
        if (QFontDatabase::hasFamily(fallback))
            families << fallback;
    if (families.isEmpty())
        families << name;
    return known.emplace(name, families).first->second;
}

} // namespace

QFont toQFont(const TFont& font)
{
    QFont qfont;
    qfont.setFamilies(familiesFor(toQString(font.Name)));
    qfont.setStyleHint(QFont::SansSerif);
    if (font.Height < 0) {
        // The height of the characters without internal leading is the em size.
        qfont.setPixelSize(-font.Height);
    } else if (font.Height > 0) {
        // The height of a whole line: scale the em size to make a line that tall.
        qfont.setPixelSize(font.Height);
        const qreal line = QFontMetricsF(qfont).height();
        qfont.setPixelSize(std::max(1, qRound(font.Height * font.Height / line)));
    } else {
        qfont.setPixelSize(-TFont {}.Height);
    }
    return qfont;
}

void setTextColor(QWidget& widget, TColor color)
{
    QPalette palette = widget.palette();
    const QColor resolved = toQColor(color, QApplication::palette());
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(role, resolved);
    widget.setPalette(palette);
}

} // namespace ui::qt
