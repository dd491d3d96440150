// SPDX-License-Identifier: MIT
// The form and the controls that are elements of the page: a label, a memo
// and a button. They only carry out what the layer asks and report focus and
// clicks back.
#include "ui/web/web_native.h"

#include <algorithm>
#include <array>

namespace ui::web {

std::string cssFamilies(const TFont& font)
{
    // The classic dialog font where the system has it, else the sans fonts
    // closest to it, as on the Linux desktop.
    std::string families = "\"" + font.Name + "\", \"Liberation Sans\", Arimo, \"DejaVu Sans\", sans-serif";
    std::erase_if(families, [](char c) { return c == ';' || c == '{' || c == '}'; });
    return families;
}

int cssPixels(const TFont& font)
{
    // A negative height is the em size; a positive one a whole line, of which
    // the em of a sans font is about five sixths.
    if (font.Height < 0)
        return -font.Height;
    if (font.Height > 0)
        return std::max(1, font.Height * 5 / 6);
    return -TFont {}.Height;
}

namespace {

void applyFont(int id, const TFont& font)
{
    const std::string families = cssFamilies(font);
    tela_web_font(id, families.data(), int(families.size()), cssPixels(font), ClassicColor(font.Color));
}

class Form final : public detail::NativeForm, public Target {
public:
    explicit Form(detail::FormEvents& events)
        : events_(events)
    {
        tela_web_form_create(id());
    }

    TRect bounds() const override { return bounds_; }
    // The element is the client area: the outer size less the classic frame.
    void setBounds(const TRect& bounds) override
    {
        bounds_ = bounds;
        tela_web_form_client(id(), std::max(0, bounds.Width() - 2 * frameWidth),
            std::max(0, bounds.Height() - 2 * frameWidth - captionHeight));
    }
    void setVisible(bool visible) override { tela_web_form_show(id(), visible); }
    void setCaption(std::string_view caption) override
    {
        // A page has no title bar: the caption is the document's title, shown
        // on its tab.
        tela_web_form_caption(caption.data(), int(caption.size()));
    }
    void setColor(TColor color) override { tela_web_form_color(id(), ClassicColor(color)); }
    void setFont(const TFont& font) override { applyFont(id(), font); }
    void activate() override { tela_web_form_activate(id()); }
    // The page is not a screen to place windows on: the form stays where the
    // page lays it out.
    TRect workArea(const TRect&) const override { return {}; }
    void setAccessibleName(std::string_view name) override { accessName(id(), name); }
    void setAccessibleDescription(std::string_view text) override { accessDescription(id(), text); }
    void announce(std::string_view text, TLiveSetting politeness) override
    {
        accessAnnounce(text, politeness);
    }

    void handle(const Event& event) override
    {
        switch (event.kind) {
        case EventKind::Tab: events_.TabPressed(event.a != 0); break;
        case EventKind::Activated: events_.Activated(); break;
        default: break;
        }
    }

private:
    detail::FormEvents& events_;
    TRect bounds_;
};

template <class Interface> class Child : public Interface, public Target {
public:
    TRect bounds() const override { return bounds_; }
    void setBounds(const TRect& bounds) override
    {
        bounds_ = bounds;
        tela_web_bounds(id(), bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    }
    void setVisible(bool visible) override { tela_web_visible(id(), visible); }
    void setFocus() override { tela_web_focus(id()); }
    void setAccessibleName(std::string_view name) override { accessName(this->id(), name); }
    void setAccessibleDescription(std::string_view text) override { accessDescription(this->id(), text); }

    void handle(const Event& event) override
    {
        if (event.kind == EventKind::Focus && focusEvents_)
            focusEvents_->FocusEntered();
    }

protected:
    explicit Child(detail::ControlEvents* focusEvents)
        : focusEvents_(focusEvents)
    {
    }

    TRect bounds_;

private:
    detail::ControlEvents* focusEvents_;
};

class Label final : public Child<detail::NativeLabel> {
public:
    explicit Label(detail::NativeForm& parent)
        : Child(nullptr)
    {
        tela_web_label_create(formId(parent), id());
    }

    // The size follows the caption as the page lays it out; only the place is
    // taken from here.
    TRect bounds() const override
    {
        std::array<int, 2> size {};
        tela_web_measure(id(), size.data());
        return {bounds_.Left, bounds_.Top, bounds_.Left + size[0], bounds_.Top + size[1]};
    }
    void setBounds(const TRect& bounds) override
    {
        bounds_ = bounds;
        tela_web_move(id(), bounds.Left, bounds.Top);
    }
    void setCaption(std::string_view caption) override
    {
        lastLabelCaption = caption;
        tela_web_text(id(), caption.data(), int(caption.size()));
    }
    void setFont(const TFont& font) override { applyFont(id(), font); }
    void setLiveSetting(TLiveSetting setting) override { accessLiveSetting(id(), setting); }
    void liveChanged(std::string_view spoken) override { accessLiveChanged(id(), spoken); }
};

class Memo final : public Child<detail::NativeMemo> {
public:
    Memo(detail::ControlEvents& events, detail::NativeForm& parent)
        : Child(&events)
    {
        tela_web_memo_create(formId(parent), id());
    }

    void setLines(std::span<const std::string> lines) override { put(lines, false); }
    void appendLines(std::span<const std::string> lines) override { put(lines, true); }
    void setVerticalScrollBar(bool on) override { tela_web_memo_scroll_bar(id(), on); }

private:
    void put(std::span<const std::string> lines, bool append)
    {
        std::string text;
        for (const std::string& line : lines) {
            if (&line != &lines.front())
                text += '\n';
            text += line;
        }
        tela_web_memo_lines(id(), text.data(), int(text.size()), append);
    }
};

class Button final : public Child<detail::NativeButton> {
public:
    Button(detail::ButtonEvents& events, detail::NativeForm& parent)
        : Child(&events)
        , events_(events)
    {
        tela_web_button_create(formId(parent), id());
    }

    void setCaption(std::string_view caption) override
    {
        tela_web_text(id(), caption.data(), int(caption.size()));
        accessCaption(id(), caption);
    }

    // The page's own button: pressed by the mouse, and by Space or Enter while
    // it has the focus.
    void handle(const Event& event) override
    {
        if (event.kind == EventKind::Click)
            events_.Click();
        else
            Child::handle(event);
    }

private:
    detail::ButtonEvents& events_;
};

} // namespace

int formId(const detail::NativeForm& form)
{
    // Every native form of this build is a Form; the cast only crosses from
    // the contract's side to ours.
    return static_cast<const Form&>(form).id();
}

} // namespace ui::web

namespace ui::detail {

std::unique_ptr<NativeForm> createForm(FormEvents& form)
{
    return std::make_unique<web::Form>(form);
}

std::unique_ptr<NativeLabel> createLabel(NativeForm& parent)
{
    return std::make_unique<web::Label>(parent);
}

std::unique_ptr<NativeMemo> createMemo(ControlEvents& memo, NativeForm& parent)
{
    return std::make_unique<web::Memo>(memo, parent);
}

std::unique_ptr<NativeButton> createButton(ButtonEvents& button, NativeForm& parent)
{
    return std::make_unique<web::Button>(button, parent);
}

} // namespace ui::detail
