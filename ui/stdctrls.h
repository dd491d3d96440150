// Labels, memos and buttons.
#pragma once

#include "ui/controls.h"

#include <string>
#include <string_view>

namespace ui {

namespace detail {
class NativeLabel;
class NativeMemo;
class NativeButton;
} // namespace detail

// A caption; its width and height follow the text, the left edge stays.
class TLabel : public TControl {
public:
    explicit TLabel(TWinControl& parent);
    ~TLabel() override;

    const std::string& Caption() const { return caption_; }
    void setCaption(std::string_view value);
    const TFont& Font() const { return font_; }
    void setFont(const TFont& value);

private:
    detail::NativeLabel& native() const;

    std::string caption_;
    TFont font_;
};

// The lines of a memo.
class TStrings {
public:
    explicit TStrings(detail::NativeMemo& memo)
        : memo_(memo)
    {
    }

    int Count() const;
    std::string operator[](int index) const;
    void Add(std::string_view line);
    void Clear();

private:
    detail::NativeMemo& memo_;
};

enum class TScrollStyle { ssNone, ssVertical };

// Multi-line text. A hidden memo is skipped by Tab.
class TMemo : public TWinControl {
public:
    explicit TMemo(TWinControl& parent);
    ~TMemo() override;

    TStrings& Lines() { return lines_; }
    const TStrings& Lines() const { return lines_; }
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void setScrollBars(TScrollStyle value);

private:
    detail::NativeMemo& native() const;

    TStrings lines_;
    TScrollStyle scrollBars_ = TScrollStyle::ssNone;
};

// A push button, clicked by the mouse or by Space while it has the focus. It is
// neither the default nor the cancel button, so Enter and Esc elsewhere never
// press it.
class TButton : public TWinControl {
public:
    explicit TButton(TWinControl& parent);
    ~TButton() override;

    const std::string& Caption() const { return caption_; }
    void setCaption(std::string_view value);

    TNotifyEvent OnClick;

    // Called by the back end.
    void Click();

private:
    detail::NativeButton& native() const;

    std::string caption_;
};

} // namespace ui
