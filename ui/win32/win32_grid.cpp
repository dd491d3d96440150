// SPDX-License-Identifier: MIT
// The string grid: one window the layer paints, with its keys, mouse and focus.
#include "ui/win32/win32_native.h"

#include <windowsx.h>

#include <optional>
#include <span>

namespace ui::win32 {

namespace {

// The grid's fonts, made once each: a repaint selects the cell font 360 times.
class FontCache {
public:
    HFONT get(const TFont& font, const Scale& scale)
    {
        if (!(scale == scale_)) {
            entries_.clear();
            scale_ = scale;
        }
        for (const Entry& entry : entries_)
            if (entry.name == font.Name && entry.height == font.Height)
                return entry.handle.get();
        entries_.push_back({font.Name, font.Height, makeFont(font, scale)});
        return entries_.back().handle.get();
    }

private:
    struct Entry {
        std::string name;
        int height = 0;
        FontHandle handle;
    };
    std::vector<Entry> entries_;
    Scale scale_;
};

// The layer's canvas over a device context, in layout pixels.
class GdiCanvas final : public TCanvas {
public:
    GdiCanvas(HDC dc, FontCache& fonts, const Scale& scale)
        : dc_(dc)
        , fonts_(fonts)
        , scale_(scale)
        , savedFont_(GetCurrentObject(dc, OBJ_FONT))
    {
        SetBkMode(dc_, TRANSPARENT);
        SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    }
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;
    ~GdiCanvas() override { SelectObject(dc_, savedFont_); }

    void FillRect(const TRect& rect) override
    {
        const RECT r = scale_.fillToScreen(rect);
        SetDCBrushColor(dc_, resolve(Brush().Color()));
        ::FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    }

    void TextAt(int x, int y, std::string_view text) override
    {
        if (text.empty())
            return;
        const std::wstring wide = widen(text);
        SelectObject(dc_, fonts_.get(Font(), scale_));
        SetTextColor(dc_, resolve(Font().Color));
        ::TextOutW(dc_, scale_.toScreen(x), scale_.toScreen(y), wide.data(), int(wide.size()));
    }

    void DrawFocusRect(const TRect& rect) override
    {
        // Along the edge of the cell as its fill lands.
        const RECT r = scale_.fillToScreen(rect);
        // The dotted pattern takes the text and background colours; black on
        // white inverts to the usual frame on any cell.
        SetTextColor(dc_, RGB(0, 0, 0));
        SetBkColor(dc_, RGB(255, 255, 255));
        ::DrawFocusRect(dc_, &r);
    }

private:
    HDC dc_;
    FontCache& fonts_;
    Scale scale_;
    HGDIOBJ savedFont_;
};

struct BitmapDeleter {
    void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
};
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

TShiftState keyShift()
{
    TShiftState shift = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return shift;
}

TShiftState mouseShift(WPARAM keys)
{
    TShiftState shift = 0;
    if (keys & MK_SHIFT)
        shift |= ssShift;
    if (keys & MK_CONTROL)
        shift |= ssCtrl;
    if (keys & MK_LBUTTON)
        shift |= ssLeft;
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return shift;
}

class GridWindow final : public Control<detail::NativeGrid> {
public:
    GridWindow(detail::GridEvents& grid, FormWindow& form)
        : Control(form, &grid)
        , grid_(grid)
    {
        create(WS_EX_CLIENTEDGE, gridClass, WS_CHILD | WS_VISIBLE | WS_TABSTOP, form.hwnd(), nullptr);
        joinForm();
        access_.emplace(grid, hwnd());
    }

    void setAccessibleName(std::string_view name) override { access_->setName(name); }
    void setAccessibleDescription(std::string_view description) override
    {
        access_->setDescription(description);
    }
    void cellsChanged(std::span<const detail::GridCell> cells) override { access_->cellsChanged(cells); }
    void currentCellMoved() override { access_->currentCellMoved(); }

    void invalidate(std::span<const TRect> rects) override
    {
        for (const TRect& rect : rects) {
            const RECT r = scale().paintedToScreen(rect);
            InvalidateRect(hwnd(), &r, FALSE);
        }
    }
    void invalidateAll() override { InvalidateRect(hwnd(), nullptr, FALSE); }
    void setDoubleBuffered(bool on) override
    {
        doubleBuffered_ = on;
        if (!on)
            buffer_.reset();
        invalidateAll();
    }

    void rescaled() override
    {
        buffer_.reset();
        Child::rescaled();
        invalidateAll();
    }

private:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paint();
    void typed(wchar_t unit);
    int x(LPARAM lParam) const { return scale().pointFromScreen(GET_X_LPARAM(lParam)); }
    int y(LPARAM lParam) const { return scale().pointFromScreen(GET_Y_LPARAM(lParam)); }

    detail::GridEvents& grid_;
    bool doubleBuffered_ = false;
    FontCache fonts_;
    BitmapHandle buffer_;
    SIZE bufferSize_ {};
    wchar_t highSurrogate_ = 0;
    std::optional<GridAccess> access_;
};

void GridWindow::paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd(), &ps);
    RECT client;
    GetClientRect(hwnd(), &client);
    if (doubleBuffered_ && client.right > 0 && client.bottom > 0) {
        // The picture is kept in a bitmap off the screen. Only what needs it is
        // drawn there anew, then copied on, so a repaint never shows a cell half
        // drawn and a tick that changed four cells draws four cells.
        RECT dirty = ps.rcPaint;
        if (!buffer_ || bufferSize_.cx != client.right || bufferSize_.cy != client.bottom) {
            buffer_.reset(CreateCompatibleBitmap(dc, client.right, client.bottom));
            bufferSize_ = {client.right, client.bottom};
            dirty = client;
        }
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ saved = SelectObject(memory, buffer_.get());
        {
            GdiCanvas canvas(memory, fonts_, scale());
            grid_.Paint(canvas, scale().coverFromScreen(dirty));
        }
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
            ps.rcPaint.bottom - ps.rcPaint.top, memory, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
        SelectObject(memory, saved);
        DeleteDC(memory);
    } else {
        GdiCanvas canvas(dc, fonts_, scale());
        grid_.Paint(canvas, scale().coverFromScreen(ps.rcPaint));
    }
    EndPaint(hwnd(), &ps);
}

// Characters outside the basic plane come as two UTF-16 halves, one message each.
void GridWindow::typed(wchar_t unit)
{
    if (unit >= 0xD800 && unit < 0xDC00) {
        highSurrogate_ = unit;
        return;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
        const wchar_t high = highSurrogate_;
        highSurrogate_ = 0;
        if (high)
            grid_.KeyPress(0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(unit) - 0xDC00));
        return;
    }
    highSurrogate_ = 0;
    grid_.KeyPress(char32_t(unit));
}

LRESULT GridWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: paint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: buffer_.reset(); break;
    case WM_GETDLGCODE: {
        // The arrow keys and the characters, and not Tab, which moves the focus on.
        // Enter and Esc would otherwise be taken by the dialog manager; here they
        // are characters like any other.
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        const auto* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg && msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
            code |= DLGC_WANTMESSAGE;
        return code;
    }
    case WM_GETOBJECT: {
        LRESULT answered = 0;
        if (access_ && access_->answer(wParam, lParam, answered))
            return answered;
        break;
    }
    case WM_SETFOCUS: {
        const LRESULT result = Child::handle(message, wParam, lParam);
        if (access_)
            access_->focusEntered();
        return result;
    }
    case WM_KEYDOWN: grid_.KeyDown(int(wParam), keyShift()); return 0;
    case WM_CHAR: typed(wchar_t(wParam)); return 0;
    case WM_LBUTTONDOWN:
        // The layer gives the grid the focus for the click.
        SetCapture(hwnd());
        grid_.MouseDown(x(lParam), y(lParam), mouseShift(wParam));
        return 0;
    case WM_MOUSEMOVE: grid_.MouseMove(x(lParam), y(lParam), mouseShift(wParam)); return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd())
            ReleaseCapture();
        // Without the button held the move ends the drag.
        grid_.MouseMove(x(lParam), y(lParam), mouseShift(wParam));
        return 0;
    default: break;
    }
    return Child::handle(message, wParam, lParam);
}

} // namespace

} // namespace ui::win32

namespace ui::detail {

std::unique_ptr<NativeGrid> createGrid(GridEvents& grid, NativeForm& parent)
{
    return std::make_unique<win32::GridWindow>(grid, win32::formOf(parent));
}

} // namespace ui::detail
