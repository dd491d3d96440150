#include "ui/native.h"

namespace ui {

TLabel::TLabel(TWinControl& parent)
    : TControl(detail::createLabel(*this, parent.Native()))
{
}

TLabel::~TLabel() = default;

detail::NativeLabel& TLabel::native() const
{
    return static_cast<detail::NativeLabel&>(Native());
}

void TLabel::setCaption(std::string_view value)
{
    if (value == caption_)
        return;
    caption_ = value;
    native().setCaption(caption_);
}

void TLabel::setFont(const TFont& value)
{
    if (value == font_)
        return;
    font_ = value;
    native().setFont(font_);
}

int TStrings::Count() const
{
    return memo_.lineCount();
}
std::string TStrings::operator[](int index) const
{
    return memo_.line(index);
}
void TStrings::Add(std::string_view line)
{
    memo_.addLine(line);
}
void TStrings::Clear()
{
    memo_.clear();
}

TMemo::TMemo(TWinControl& parent)
    : TWinControl(detail::createMemo(*this, parent.Native()))
    , lines_(native())
{
}

TMemo::~TMemo() = default;

detail::NativeMemo& TMemo::native() const
{
    return static_cast<detail::NativeMemo&>(Native());
}

void TMemo::setScrollBars(TScrollStyle value)
{
    if (value == scrollBars_)
        return;
    scrollBars_ = value;
    native().setScrollBars(value);
}

TButton::TButton(TWinControl& parent)
    : TWinControl(detail::createButton(*this, parent.Native()))
{
}

TButton::~TButton() = default;

detail::NativeButton& TButton::native() const
{
    return static_cast<detail::NativeButton&>(Native());
}

void TButton::setCaption(std::string_view value)
{
    if (value == caption_)
        return;
    caption_ = value;
    native().setCaption(caption_);
}

void TButton::Click()
{
    if (OnClick)
        OnClick(*this);
}

} // namespace ui
