// SPDX-License-Identifier: MIT
// Labels, memos and buttons on the system's STATIC, EDIT and BUTTON classes.
#include "ui/win32/win32_native.h"

#include <span>
#include <string>

namespace ui::win32 {

namespace {

class LabelWindow final : public Control<detail::NativeLabel> {
public:
    explicit LabelWindow(FormWindow& form)
        : Control(form, nullptr)
    {
        createSystem(
            0, L"STATIC", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, form.hwnd(), nullptr);
        joinForm();
    }

    void setBounds(const TRect& bounds) override
    {
        setPlaced(bounds);
        fit();
    }
    void setCaption(std::string_view caption) override
    {
        caption_ = widen(caption);
        SetWindowTextW(hwnd(), caption_.c_str());
        fit();
    }
    void setFont(const TFont& font) override
    {
        spec_ = font;
        applyFont();
        fit();
    }

    // The label is a live region: readers read its name, which is what the
    // layer says is spoken, when told.
    void setLiveSetting(TLiveSetting setting) override { win32::setLiveSetting(hwnd(), setting); }
    void liveChanged(std::string_view) override { raiseLiveRegionChanged(hwnd()); }

    HBRUSH controlColor(HDC dc) override
    {
        SetTextColor(dc, resolve(spec_.Color));
        SetBkColor(dc, form().color());
        return form().brush();
    }

    void rescaled() override
    {
        applyFont();
        fit();
    }

private:
    void applyFont()
    {
        FontHandle previous = std::move(font_);
        font_ = makeFont(spec_, scale());
        SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), TRUE);
    }

    // The label is as wide as its caption and one line high, from its left edge.
    void fit()
    {
        HDC dc = GetDC(hwnd());
        HGDIOBJ saved = SelectObject(dc, font_.get());
        SIZE extent {};
        GetTextExtentPoint32W(dc, caption_.c_str(), int(caption_.size()), &extent);
        TEXTMETRICW metrics {};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, saved);
        ReleaseDC(hwnd(), dc);

        const TRect& at = placed();
        SetWindowPos(hwnd(), nullptr, scale().toScreen(at.Left), scale().toScreen(at.Top), extent.cx,
            metrics.tmHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        setPlaced({at.Left, at.Top, at.Left + scale().fromScreen(extent.cx),
            at.Top + scale().fromScreen(metrics.tmHeight)});
    }

    std::wstring caption_;
    TFont spec_;
    FontHandle font_;
};

class MemoWindow final : public Control<detail::NativeMemo> {
public:
    MemoWindow(detail::ControlEvents& memo, FormWindow& form)
        : Control(form, &memo)
    {
        createSystem(WS_EX_CLIENTEDGE, L"EDIT",
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, form.hwnd(),
            reinterpret_cast<HMENU>(INT_PTR(form.nextCommandId())));
        // Past the default limit of some 32000 characters the log would quietly
        // stop growing.
        SendMessageW(hwnd(), EM_SETLIMITTEXT, 0, 0);
        joinForm();
    }

    void setLines(std::span<const std::string> lines) override
    {
        SetWindowTextW(hwnd(), joined(lines).c_str());
        empty_ = lines.empty();
    }

    void appendLines(std::span<const std::string> lines) override
    {
        if (lines.empty())
            return;
        const std::wstring text = (empty_ ? L"" : L"\r\n") + joined(lines);
        const int end = GetWindowTextLengthW(hwnd());
        SendMessageW(hwnd(), EM_SETSEL, WPARAM(end), LPARAM(end));
        SendMessageW(hwnd(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
        empty_ = false;
    }

    void setVerticalScrollBar(bool on) override
    {
        LONG_PTR bits = GetWindowLongPtrW(hwnd(), GWL_STYLE) & ~LONG_PTR(WS_VSCROLL);
        if (on)
            bits |= WS_VSCROLL;
        SetWindowLongPtrW(hwnd(), GWL_STYLE, bits);
        SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0,
            SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }

    bool followsFormFont() const override { return true; }

private:
    static std::wstring joined(std::span<const std::string> lines)
    {
        std::wstring text;
        for (const std::string& line : lines) {
            if (&line != &lines.front())
                text += L"\r\n";
            text += widen(line);
        }
        return text;
    }

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Tab moves on to the next control instead of typing a tab.
        if (message == WM_GETDLGCODE)
            return pass(message, wParam, lParam) & ~LRESULT(DLGC_WANTTAB | DLGC_WANTALLKEYS);
        return Control::handle(message, wParam, lParam);
    }

    bool empty_ = true;
};

class ButtonWindow final : public Control<detail::NativeButton> {
public:
    ButtonWindow(detail::ButtonEvents& button, FormWindow& form)
        : Control(form, &button)
        , button_(button)
        , id_(form.nextCommandId())
    {
        // A plain push button. As on Windows' own dialogs it is the default
        // button while it has the focus, so that Enter presses it as Space
        // does; with the focus elsewhere no button is the default one, and
        // Enter presses nothing.
        createSystem(0, L"BUTTON", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, form.hwnd(),
            reinterpret_cast<HMENU>(INT_PTR(id_)));
        joinForm();
    }

    void setCaption(std::string_view caption) override { SetWindowTextW(hwnd(), widen(caption).c_str()); }

    void command(WORD code, WORD id) override
    {
        if (code == BN_CLICKED && id == id_)
            button_.Click();
    }

    bool followsFormFont() const override { return true; }
    int defaultCommand() const override { return id_; }

private:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The dialog manager asks the focused control whether it is a default
        // push button, and if it is, sends its click for Enter.
        if (message == WM_SETFOCUS || message == WM_KILLFOCUS)
            SendMessageW(
                hwnd(), BM_SETSTYLE, message == WM_SETFOCUS ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        return Control::handle(message, wParam, lParam);
    }

    detail::ButtonEvents& button_;
    int id_ = 0;
};

} // namespace

} // namespace ui::win32

namespace ui::detail {

std::unique_ptr<NativeLabel> createLabel(NativeForm& parent)
{
    return std::make_unique<win32::LabelWindow>(win32::formOf(parent));
}

std::unique_ptr<NativeMemo> createMemo(ControlEvents& memo, NativeForm& parent)
{
    return std::make_unique<win32::MemoWindow>(memo, win32::formOf(parent));
}

std::unique_ptr<NativeButton> createButton(ButtonEvents& button, NativeForm& parent)
{
    return std::make_unique<win32::ButtonWindow>(button, win32::formOf(parent));
}

} // namespace ui::detail
