#include "ui/qt/qt_native.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

namespace ui::qt {

QWidget* widgetOf(const detail::NativeControl& native)
{
    const auto* holder = dynamic_cast<const WidgetHolder*>(&native);
    return holder ? holder->widget() : nullptr;
}

QWidget* widgetOf(const TControl& control)
{
    return widgetOf(control.Native());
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
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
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

void reorderTabChain(QWidget& parent)
{
    // Controls without a tab order of their own keep the order they were made in,
    // after those with one.
    std::vector<QWidget*> chain;
    for (QObject* child : parent.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && widget->focusPolicy() != Qt::NoFocus)
            chain.push_back(widget);
    }
    const auto key = [](const QWidget* w) {
        const QVariant order = w->property(tabOrderProperty);
        return order.isValid() && order.toInt() >= 0 ? order.toInt() : INT_MAX;
    };
    std::stable_sort(chain.begin(), chain.end(), [&](QWidget* a, QWidget* b) { return key(a) < key(b); });
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void focusMoved(QWidget& window)
{
    if (window.isActiveWindow())
        return;
    for (QWidget* child : window.findChildren<QWidget*>())
        if (auto* marker = dynamic_cast<FocusMarker*>(child))
            marker->focusMayHaveMoved();
}

} // namespace ui::qt
