// SPDX-License-Identifier: MIT
// The Qt back end's shared pieces: the widget behind each native object,
// conversions between our types and Qt's, and the base of child controls.
#pragma once

#include "ui/native.h"

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

namespace ui::qt {

// Every native control of this back end is backed by one widget.
class WidgetHolder {
public:
    virtual ~WidgetHolder() = default;
    virtual QWidget* widget() const = 0;
};

// The widget behind a control, for this back end's tests and benchmarks.
QWidget* widgetOf(const TControl& control);
// The window of a form this back end made.
QWidget& formWidget(detail::NativeForm& form);

inline QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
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

// The main form's first frame is up: the start is over, and nothing watches
// it any longer.
void startupFinished();

// Gives every window the program's icon, once; the first paint of a form asks
// for it, so that decoding the pictures does not hold up the first frame.
void installApplicationIcon();

// Tells a control when the platform's focus comes to its widget.
class FocusReporter final : public QObject {
public:
    FocusReporter(QWidget& widget, detail::ControlEvents& events)
        : QObject(&widget)
        , events_(events)
    {
        widget.installEventFilter(this);
    }

private:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            events_.FocusEntered();
        return false;
    }

    detail::ControlEvents& events_;
};

// What all child controls share: a widget in the form's client area, shown
// unless hidden.
template <class Interface, class Widget> class ChildControl : public Interface, public WidgetHolder {
public:
    ChildControl(const ChildControl&) = delete;
    ChildControl& operator=(const ChildControl&) = delete;
    ~ChildControl() override { delete widget_.data(); }

    QWidget* widget() const override { return widget_.data(); }

    TRect bounds() const override { return toTRect(widget_->geometry()); }
    void setBounds(const TRect& bounds) override { widget_->setGeometry(toQRect(bounds)); }
    void setVisible(bool visible) override { widget_->setVisible(visible); }
    void setFocus() override { widget_->setFocus(Qt::OtherFocusReason); }
    void setAccessibleName(std::string_view name) override { widget_->setAccessibleName(toQString(name)); }
    void setAccessibleDescription(std::string_view description) override
    {
        widget_->setAccessibleDescription(toQString(description));
    }

protected:
    ChildControl(Widget* widget, detail::NativeForm& parent)
        : widget_(widget)
    {
        widget_->setParent(&formWidget(parent));
        // Controls are visible unless hidden; shown now, a control appears with
        // its form.
        widget_->show();
    }

    Widget& w() const { return *widget_; }

private:
    QPointer<Widget> widget_;
};

} // namespace ui::qt
