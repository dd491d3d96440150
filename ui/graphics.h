// SPDX-License-Identifier: MIT
// Colours, rectangles, fonts and the drawing surface of our component layer.
// Every coordinate here is in pixels of a 96-ppi layout; a back end scales to
// the screen it draws on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

// $00BBGGRR: red in the low byte. Values with the top bit set name a system
// colour by its Win32 index, resolved by the back end at drawing time.
using TColor = std::uint32_t;

constexpr TColor RGBColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return TColor(red) | TColor(green) << 8 | TColor(blue) << 16;
}
constexpr std::uint8_t RedOf(TColor c)
{
    return std::uint8_t(c);
}
constexpr std::uint8_t GreenOf(TColor c)
{
    return std::uint8_t(c >> 8);
}
constexpr std::uint8_t BlueOf(TColor c)
{
    return std::uint8_t(c >> 16);
}

constexpr TColor clSystemColor = 0x80000000;
constexpr bool IsSystemColor(TColor c)
{
    return (c & clSystemColor) != 0;
}
constexpr int SystemColorIndex(TColor c)
{
    return int(c & 0xFF);
}

constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;

constexpr TColor clBlack = RGBColor(0, 0, 0);
constexpr TColor clWhite = RGBColor(255, 255, 255);
constexpr TColor clSilver = RGBColor(0xC0, 0xC0, 0xC0);
constexpr TColor clGray = RGBColor(0x80, 0x80, 0x80);

// The classic desktop scheme: what each system colour is where the platform
// has no scheme of its own to take it from (the page, the tests' back end, and
// Qt, whose desktop themes would otherwise show through). Win32 asks the
// system instead. Any other colour is itself.
constexpr TColor ClassicColor(TColor color)
{
    if (!IsSystemColor(color))
        return color & 0xFFFFFF;
    switch (color) {
    case clWindow: return clWhite;
    case clWindowFrame: return clBlack;
    case clWindowText: return clBlack;
    case clHighlight: return RGBColor(10, 36, 106);
    case clHighlightText: return clWhite;
    case clBtnShadow: return clGray;
    case clGrayText: return clGray;
    case clBtnText: return clBlack;
    case clBtnHighlight: return clWhite;
    case cl3DDkShadow: return RGBColor(64, 64, 64);
    case cl3DLight:
    case clBtnFace:
    default: return RGBColor(212, 208, 200); // and what has no colour of its own in the scheme
    }
}

// Right and Bottom are exclusive.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    bool Intersects(const TRect& o) const
    {
        return Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom;
    }
    friend bool operator==(const TRect&, const TRect&) = default;
};

// A negative Height is the height of the characters in pixels, without internal
// leading; a positive one is the height of the whole cell of a line.
struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    TColor Color = clWindowText;

    friend bool operator==(const TFont&, const TFont&) = default;
};

class TBrush {
public:
    TColor Color() const { return color_; }
    void setColor(TColor value) { color_ = value; }

private:
    TColor color_ = clWhite;
};

// The surface a control paints on. It is only valid while the control paints.
class TCanvas {
public:
    virtual ~TCanvas() = default;

    TBrush& Brush() { return brush_; }
    const TFont& Font() const { return font_; }
    void setFont(const TFont& value) { font_ = value; }

    // Fills with the brush colour.
    virtual void FillRect(const TRect& rect) = 0;
    // Draws in the font and its colour, leaving the background as it is.
    virtual void TextAt(int x, int y, std::string_view text) = 0;
    // The dotted frame of the keyboard focus, drawn by inverting.
    virtual void DrawFocusRect(const TRect& rect) = 0;

private:
    TBrush brush_;
    TFont font_;
};

} // namespace ui
