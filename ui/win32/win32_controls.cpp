#include "ui/win32/win32_native.h"

#include <algorithm>

namespace ui::win32 {

namespace {

class LabelWindow final : public Control<detail::NativeLabel> {
public:
    LabelWindow(TLabel&, FormWindow& form)
        : Control(form)
    {
        createSystem(
            0, L"STATIC", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, form.hwnd(), nullptr);
        applyFont();
        joinForm();
        fit();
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

    HBRUSH controlColor(HDC dc) override
    {
        SetTextColor(dc, resolve(spec_.Color));
        SetBkColor(dc, form().color());
        return form().brush();
    }

private:
    void applyFont()
    {
        FontHandle previous = std::move(font_);
        font_ = makeFont(spec_);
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
        SetWindowPos(hwnd(), nullptr, toScreen(at.Left), toScreen(at.Top), extent.cx, metrics.tmHeight,
            SWP_NOZORDER | SWP_NOACTIVATE);
        setPlaced({at.Left, at.Top, at.Left + fromScreen(extent.cx), at.Top + fromScreen(metrics.tmHeight)});
    }

    std::wstring caption_;
    TFont spec_;
    FontHandle font_;
};

class MemoWindow final : public Control<detail::NativeMemo> {
public:
    MemoWindow(TMemo&, FormWindow& form)
        : Control(form)
    {
        createSystem(WS_EX_CLIENTEDGE, L"EDIT",
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, form.hwnd(),
            reinterpret_cast<HMENU>(INT_PTR(form.nextCommandId())));
        // Past the default limit of some 32000 characters the log would quietly
        // stop growing.
        SendMessageW(hwnd(), EM_SETLIMITTEXT, 0, 0);
        joinForm();
    }

    // An edit control always has a line, if only an empty one; an empty memo
    // has none.
    int lineCount() const override { return empty_ ? 0 : int(SendMessageW(hwnd(), EM_GETLINECOUNT, 0, 0)); }

    std::string line(int index) const override
    {
        if (index < 0 || index >= lineCount())
            return {};
        const LRESULT start = SendMessageW(hwnd(), EM_LINEINDEX, WPARAM(index), 0);
        const int length = int(SendMessageW(hwnd(), EM_LINELENGTH, WPARAM(start), 0));
        // EM_GETLINE reads the room in the buffer from its first character.
        std::wstring text(std::size_t(std::max(length, 1)), L'\0');
        text[0] = wchar_t(length);
        const int copied
            = int(SendMessageW(hwnd(), EM_GETLINE, WPARAM(index), reinterpret_cast<LPARAM>(text.data())));
        text.resize(std::size_t(std::clamp(copied, 0, length)));
        return narrow(text);
    }

    void addLine(std::string_view line) override
    {
        const std::wstring text = (empty_ ? L"" : L"\r\n") + widen(line);
        const int end = GetWindowTextLengthW(hwnd());
        SendMessageW(hwnd(), EM_SETSEL, WPARAM(end), LPARAM(end));
        SendMessageW(hwnd(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
        empty_ = false;
    }

    void clear() override
    {
        SetWindowTextW(hwnd(), L"");
        empty_ = true;
    }

    void setScrollBars(TScrollStyle style) override
    {
        LONG_PTR bits = GetWindowLongPtrW(hwnd(), GWL_STYLE) & ~LONG_PTR(WS_VSCROLL);
        if (style == TScrollStyle::ssVertical)
            bits |= WS_VSCROLL;
        SetWindowLongPtrW(hwnd(), GWL_STYLE, bits);
        SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0,
            SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }

    bool takesFocus() const override { return true; }
    bool followsFormFont() const override { return true; }

private:
    bool empty_ = true;
};

class ButtonWindow final : public Control<detail::NativeButton> {
public:
    ButtonWindow(TButton& button, FormWindow& form)
        : Control(form)
        , button_(button)
        , id_(form.nextCommandId())
    {
        // A plain push button, never the default one: Enter elsewhere does not
        // press it, and Space presses it while it has the focus.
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

    bool takesFocus() const override { return true; }
    bool followsFormFont() const override { return true; }

private:
    TButton& button_;
    int id_ = 0;
};

} // namespace

} // namespace ui::win32

namespace ui::detail {

std::unique_ptr<NativeLabel> createLabel(TLabel& label, NativeControl& parent)
{
    return std::make_unique<win32::LabelWindow>(label, win32::formOf(parent));
}

std::unique_ptr<NativeMemo> createMemo(TMemo& memo, NativeControl& parent)
{
    return std::make_unique<win32::MemoWindow>(memo, win32::formOf(parent));
}

std::unique_ptr<NativeButton> createButton(TButton& button, NativeControl& parent)
{
    return std::make_unique<win32::ButtonWindow>(button, win32::formOf(parent));
}

} // namespace ui::detail
