// SPDX-License-Identifier: MIT
#include "ui/forms.h"

namespace ui {

namespace detail {

// The reference is good only while the control lives, and a const control still gives a native
// side that can be changed.
NativeControl& nativeOf(const TControl& control)
{
    return *control.native_;
}

} // namespace detail

TControl::TControl(std::unique_ptr<detail::NativeControl> native, bool visible)
    : native_(std::move(native))
    , visible_(visible)
{
}

TControl::~TControl() = default;

// An unchanged name stops here, so neither the native side nor the hook hears of it. The hook runs
// last, when both already hold the new name.
void TControl::setAccessibleName(std::string_view value)
{
    if (value == accessibleName_)
        return;
    accessibleName_ = value;
    native_->setAccessibleName(accessibleName_);
    accessibleNameChanged();
}

void TControl::setAccessibleDescription(std::string_view value)
{
    if (value == accessibleDescription_)
        return;
    accessibleDescription_ = value;
    native_->setAccessibleDescription(accessibleDescription_);
}

int TControl::Left() const
{
    return native_->bounds().Left;
}
int TControl::Top() const
{
    return native_->bounds().Top;
}
int TControl::Width() const
{
    return native_->bounds().Width();
}
int TControl::Height() const
{
    return native_->bounds().Height();
}
TRect TControl::BoundsRect() const
{
    return native_->bounds();
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // The native side takes edges, not a size: 336, 376, 65, 25 becomes 336, 376, 401, 401. Bounds
    // equal to the present ones are not set again.
    const TRect wanted {left, top, left + width, top + height};
    if (wanted == native_->bounds())
        return;
    native_->setBounds(wanted);
}

void TControl::setLeft(int value)
{
    SetBounds(value, Top(), Width(), Height());
}
void TControl::setTop(int value)
{
    SetBounds(Left(), value, Width(), Height());
}
void TControl::setWidth(int value)
{
    SetBounds(Left(), Top(), value, Height());
}
void TControl::setHeight(int value)
{
    SetBounds(Left(), Top(), Width(), value);
}

void TControl::setVisible(bool value)
{
    if (value == visible_)
        return;
    // Set before both hooks, so they find the new value here, while the native side changes only
    // between them.
    visible_ = value;
    visibilityChanging(value);
    native_->setVisible(value);
    visibilityChanged();
}

// Without a parent form_ stays null, which the methods below take to mean the control is itself a
// form; it starts hidden.
TWinControl::TWinControl(std::unique_ptr<detail::NativeControl> native)
    : TControl(std::move(native), false)
{
}

TWinControl::TWinControl(TForm& parent, std::unique_ptr<detail::NativeControl> native)
    : TControl(std::move(native), true)
    , form_(&parent)
{
    // Derived constructors have not run yet, so join may use the control only as a TWinControl.
    parent.join(*this);
}

// The form must outlive its controls, since each one calls it here to leave.
TWinControl::~TWinControl()
{
    if (form_)
        form_->leave(*this);
}

void TWinControl::setTabStop(bool value)
{
    if (value == tabStop_)
        return;
    tabStop_ = value;
    detail::nativeOf(*this).setTabStop(value);
}

void TWinControl::SetFocus()
{
    if (form_)
        form_->focusControl(*this);
    else
        static_cast<TForm&>(*this).BringToFront();
}

bool TWinControl::Focused() const
{
    return form_ && form_->ActiveControl() == this;
}

// Unlike Showing, this holds even while the form itself is hidden.
bool TWinControl::CanFocus() const
{
    return Visible() && form_;
}

bool TWinControl::Showing() const
{
    return Visible() && form_ && form_->Visible();
}

void TWinControl::focusEntered()
{
    if (form_)
        form_->controlFocused(*this);
}

void TWinControl::visibilityChanging(bool visible)
{
    // A hidden control would go on taking the keys: the focus moves on first.
    if (!visible && form_ && Focused())
        form_->controlHiding(*this);
}

} // namespace ui
