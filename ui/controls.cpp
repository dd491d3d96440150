#include "ui/native.h"

namespace ui {

TControl::TControl(std::unique_ptr<detail::NativeControl> native)
    : native_(std::move(native))
{
}

TControl::~TControl() = default;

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

bool TControl::Visible() const
{
    return native_->visible();
}

void TControl::setVisible(bool value)
{
    if (value == native_->visible())
        return;
    native_->setVisible(value);
}

void TWinControl::setTabOrder(int value)
{
    if (value == tabOrder_)
        return;
    tabOrder_ = value;
    Native().setTabOrder(value);
}

void TWinControl::setTabStop(bool value)
{
    if (value == tabStop_)
        return;
    tabStop_ = value;
    Native().setTabStop(value);
}

void TWinControl::SetFocus()
{
    Native().setFocus();
}
bool TWinControl::Focused() const
{
    return Native().focused();
}

} // namespace ui
