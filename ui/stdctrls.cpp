// SPDX-License-Identifier: MIT
#include "ui/stdctrls.h"

#include "ui/event_scope.h"
#include "ui/forms.h"

#include <algorithm>
#include <cstddef>

namespace ui {

// Keeps the state of labels, memos and buttons on this side and passes changes on to a native
// counterpart. Setters compare with the stored value first, so an unchanged value costs no native
// call; constructors therefore push the initial values themselves. A memo's text takes a longer
// path: TStrings edits the lines, then calls TMemo::linesChanged, which uses shownLines_ to decide
// whether the native memo gets everything or only the tail. Clicks and focus come back through the
// event overrides.
TLabel::TLabel(TForm& parent)
    : TControl(detail::createLabel(detail::nativeOf(parent)), true)
{
    native().setFont(font_);
    native().setCaption(caption_);
}

TLabel::~TLabel() = default;

detail::NativeLabel& TLabel::native() const
{
    // The cast holds because the constructor gave the base class the result of createLabel.
    return static_cast<detail::NativeLabel&>(detail::nativeOf(*this));
}

void TLabel::setCaption(std::string_view value)
{
    if (value == caption_)
        return;
    caption_ = value;
    native().setCaption(caption_);
    spokenChanged();
}

void TLabel::setLiveSetting(TLiveSetting value)
{
    if (value == live_)
        return;
    live_ = value;
    native().setLiveSetting(live_);
}

// A change of the name or of the caption counts; a label that falls silent
// has nothing to say.
void TLabel::spokenChanged()
{
    const std::string& spoken = SpokenText();
    if (live_ == TLiveSetting::Off || spoken.empty() || spoken == lastSpoken_)
        return;
    const long long now = detail::monotonicMs();
    // Too early a change is dropped, not queued, and lastSpoken_ stays as it was, so a later call
    // can still announce that text. After an announcement at 12000, one at 16999 is withheld and
    // one at 17000 goes out.
    if (now - lastLive_ < LiveInterval)
        return;
    lastLive_ = now;
    lastSpoken_ = spoken;
    native().liveChanged(spoken);
}

void TLabel::setFont(const TFont& value)
{
    if (value == font_)
        return;
    font_ = value;
    native().setFont(font_);
}

std::string TStrings::operator[](int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return lines_[std::size_t(index)];
}

void TStrings::Add(std::string_view line)
{
    const std::size_t limit = std::size_t(memo_.MaxLines());
    const bool full = limit != 0 && lines_.size() >= limit;
    // With a limit of 100 and 100 lines held, 25 go and the new one makes 76. The max keeps limits
    // below 4 working, where a quarter rounds down to 0.
    if (full)
        dropOldest(lines_.size() - limit + std::max<std::size_t>(1, limit / 4));
    lines_.emplace_back(line);
    memo_.linesChanged(full);
}

void TStrings::Clear()
{
    lines_.clear();
    memo_.linesChanged(true);
}

// Leaves the native memo untouched, so callers must follow it with linesChanged(true).
void TStrings::dropOldest(std::size_t count)
{
    lines_.erase(lines_.begin(), lines_.begin() + std::ptrdiff_t(std::min(count, lines_.size())));
}

TMemo::TMemo(TForm& parent)
    : TWinControl(parent, detail::createMemo(*this, detail::nativeOf(parent)))
{
    native().setVerticalScrollBar(scrollBars_ == TScrollStyle::ssVertical);
}

TMemo::~TMemo() = default;

detail::NativeMemo& TMemo::native() const
{
    return static_cast<detail::NativeMemo&>(detail::nativeOf(*this));
}

void TMemo::setScrollBars(TScrollStyle value)
{
    if (value == scrollBars_)
        return;
    scrollBars_ = value;
    native().setVerticalScrollBar(value == TScrollStyle::ssVertical);
}

void TMemo::setMaxLines(int value)
{
    // A negative limit counts as 0, no limit.
    value = std::max(value, 0);
    if (value == maxLines_)
        return;
    maxLines_ = value;
    if (value == 0 || lines_.lines_.size() <= std::size_t(value))
        return;
    lines_.dropOldest(lines_.lines_.size() - std::size_t(value));
    linesChanged(true);
}

void TMemo::FocusEntered()
{
    detail::EventScope scope;
    focusEntered();
}

// Hands the native memo the lines it has not had yet, if it can be seen.
void TMemo::linesChanged(bool replaced)
{
    const std::vector<std::string>& lines = lines_.lines_;
    if (replaced) {
        shownLines_ = 0;
        // A hidden memo lets go of the old lines now, and is given the lines
        // afresh when it shows.
        if (!Visible() || lines.empty()) {
            native().setLines({});
            return;
        }
    }
    if (!Visible() || shownLines_ == lines.size())
        return;
    // From a pointer and a count: the libc++ of Emscripten 3.1 has no span
    // from two iterators.
    const std::span<const std::string> added(lines.data() + shownLines_, lines.size() - shownLines_);
    // With 10 lines shown and 12 held, only the last 2 are appended. At 0, setLines also replaces
    // whatever the native memo still held.
    if (shownLines_ == 0)
        native().setLines(added);
    else
        native().appendLines(added);
    shownLines_ = lines.size();
}

// Catches up on lines added while hidden; on hiding, linesChanged returns without sending any.
void TMemo::visibilityChanged()
{
    linesChanged(false);
}

TButton::TButton(TForm& parent)
    : TWinControl(parent, detail::createButton(*this, detail::nativeOf(parent)))
{
    native().setCaption(caption_);
}

TButton::~TButton() = default;

detail::NativeButton& TButton::native() const
{
    return static_cast<detail::NativeButton&>(detail::nativeOf(*this));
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
    detail::EventScope scope;
    if (OnClick)
        OnClick(*this);
}

void TButton::FocusEntered()
{
    detail::EventScope scope;
    focusEntered();
}

} // namespace ui
