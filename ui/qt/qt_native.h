// The Qt back end's shared pieces: the widget behind each native control,
// conversions between our types and Qt's, and the child-control base.
#pragma once

#include "ui/native.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

namespace ui::qt {

// The dynamic property that carries a control's TabOrder on its widget.
inline constexpr const char* tabOrderProperty = "telaTabOrder";

// Every native control of this back end is backed by one widget.
class WidgetHolder {
public:
    virtual ~WidgetHolder() = default;
    virtual QWidget* widget() const = 0;
};

// The widget behind a control, for tests and for the back end itself; null for
// a control of another back end.
QWidget* widgetOf(const TControl& control);
QWidget* widgetOf(const detail::NativeControl& native);

inline QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}
inline std::string toStdString(const QString& text)
{
    return text.toStdString();
}
inline QRect toQRect(const TRect& r)
{
    return {r.Left, r.Top, r.Width(), r.Height()};
}
inline TRect toTRect(const QRect& r)
{
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// System colours are looked up in the palette given, others taken as they are.
QColor toQColor(TColor color, const QPalette& palette);
// The palette role standing for a system colour.
QPalette::ColorRole paletteRole(TColor systemColor);
// Our fonts name families that may be missing here; this falls back to a close
// sans font and keeps the pixel heights.
QFont toQFont(const TFont& font);
// Sets the colour a widget writes its text in.
void setTextColor(QWidget& widget, TColor color);

// A widget that marks the focus itself and must hear of every focus move.
class FocusMarker {
public:
    virtual ~FocusMarker() = default;
    virtual void focusMayHaveMoved() = 0;
};

// Gives every window the program's icon, once; the first paint of a form asks
// for it, so that decoding the pictures does not hold up the first frame.
void installApplicationIcon();

// Chains the focus order of a parent's controls by their TabOrder values.
void reorderTabChain(QWidget& parent);
// Setting the focus in a window that is not active moves no focus events, so
// the grids there are told to repaint their focus marks.
void focusMoved(QWidget& window);

// What all child controls share: a widget in the parent's client area, shown
// unless hidden, in the parent's tab order.
template <class Interface, class Widget> class ChildControl : public Interface, public WidgetHolder {
public:
    ChildControl(const ChildControl&) = delete;
    ChildControl& operator=(const ChildControl&) = delete;
    ~ChildControl() override { delete widget_.data(); }

    QWidget* widget() const override { return widget_.data(); }

    TRect bounds() const override { return toTRect(widget_->geometry()); }
    void setBounds(const TRect& bounds) override { widget_->setGeometry(toQRect(bounds)); }
    bool visible() const override { return !widget_->isHidden(); }
    void setVisible(bool visible) override { widget_->setVisible(visible); }

    void setTabOrder(int order) override
    {
        widget_->setProperty(tabOrderProperty, order);
        if (QWidget* parent = widget_->parentWidget())
            reorderTabChain(*parent);
    }
    void setTabStop(bool stop) override
    {
        const int policy = widget_->focusPolicy();
        widget_->setFocusPolicy(Qt::FocusPolicy(stop ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
    }
    void setFocus() override
    {
        widget_->setFocus(Qt::OtherFocusReason);
        focusMoved(*widget_->window());
    }
    bool focused() const override { return widget_->window()->focusWidget() == widget_.data(); }

protected:
    ChildControl(Widget* widget, const detail::NativeControl& parent)
        : widget_(widget)
    {
        widget_->setParent(widgetOf(parent));
        // Controls are visible unless hidden; shown now, a control appears with
        // its parent.
        widget_->show();
    }

    Widget& w() const { return *widget_; }

private:
    QPointer<Widget> widget_;
};

} // namespace ui::qt
