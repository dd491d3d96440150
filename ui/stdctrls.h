// SPDX-License-Identifier: MIT
// Labels, memos and buttons.
#pragma once

#include "ui/controls.h"

#include <string>
#include <string_view>
#include <vector>

namespace ui {

// A caption; its width and height follow the text, the left edge stays.
class TLabel : public TControl {
public:
    explicit TLabel(TForm& parent);
    ~TLabel() override;

    const std::string& Caption() const { return caption_; }
    void setCaption(std::string_view value);
    const TFont& Font() const { return font_; }
    void setFont(const TFont& value);

    // Whether changes of the label are announced to assistive technology, and
    // how urgently. A label that changes every tick would talk without pause:
    // a change is announced only once LiveInterval has passed since the last.
    TLiveSetting LiveSetting() const { return live_; }
    void setLiveSetting(TLiveSetting value);
    static constexpr int LiveInterval = 5000;
    // What a reader hears of the label: its accessible name, or its caption
    // where it has none.
    const std::string& SpokenText() const { return AccessibleName().empty() ? caption_ : AccessibleName(); }

private:
    detail::NativeLabel& native() const;
    void accessibleNameChanged() override { spokenChanged(); }
    void spokenChanged();

    std::string caption_;
    TFont font_;
    TLiveSetting live_ = TLiveSetting::Off;
    // When the last change was announced; none has been yet.
    long long lastLive_ = -LiveInterval;
    std::string lastSpoken_;
};

class TMemo;

// The lines of a memo, kept here whether or not the memo shows them.
class TStrings {
public:
    int Count() const { return int(lines_.size()); }
    // Past the last line reads as the empty text.
    std::string operator[](int index) const;
    void Add(std::string_view line);
    void Clear();

private:
    friend class TMemo;
    explicit TStrings(TMemo& memo)
        : memo_(memo)
    {
    }

    void dropOldest(std::size_t count);

    TMemo& memo_;
    std::vector<std::string> lines_;
};

enum class TScrollStyle { ssNone, ssVertical };

// Multi-line text. A hidden memo is skipped by Tab, and its lines cost no more
// than the strings: the native control is given them only while it shows.
class TMemo : public TWinControl, private detail::ControlEvents {
public:
    explicit TMemo(TForm& parent);
    ~TMemo() override;

    TStrings& Lines() { return lines_; }
    const TStrings& Lines() const { return lines_; }
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void setScrollBars(TScrollStyle value);
    // The most lines the memo keeps, 0 (the default) for no limit. A line
    // added to a full memo first drops the oldest quarter of them at once, so
    // that a memo gaining a line at a time moves its lines only now and then,
    // and the native memo, if it shows, is given them afresh as seldom. A
    // limit below the lines held drops the oldest of them at once.
    int MaxLines() const { return maxLines_; }
    void setMaxLines(int value);

private:
    friend class TStrings;

    detail::NativeMemo& native() const;
    void FocusEntered() override;
    void visibilityChanged() override;
    // `replaced`: lines went other than at the end, so what the native memo
    // holds is no longer the start of the lines.
    void linesChanged(bool replaced);

    TStrings lines_ {*this};
    std::size_t shownLines_ = 0;
    TScrollStyle scrollBars_ = TScrollStyle::ssNone;
    int maxLines_ = 0;
};

// A push button, clicked by the mouse or by Space while it has the focus. It is
// neither the default nor the cancel button, so Enter and Esc elsewhere never
// press it.
class TButton : public TWinControl, private detail::ButtonEvents {
public:
    explicit TButton(TForm& parent);
    ~TButton() override;

    const std::string& Caption() const { return caption_; }
    void setCaption(std::string_view value);

    TNotifyEvent OnClick;

private:
    detail::NativeButton& native() const;
    void Click() override;
    void FocusEntered() override;

    std::string caption_;
};

} // namespace ui
