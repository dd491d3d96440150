// SPDX-License-Identifier: MIT
// Pixels: the box font and the canvas that paints a grid into memory.
#include "ui/headless/headless_native.h"

#include <algorithm>

namespace ui::headless {

// Text is measured and painted as plain boxes, each half the font's height wide with a one-pixel
// gap to the next, so sizes follow from arithmetic alone. The canvas shifts its coordinates by an
// origin into the picture's, cuts them to a clip fixed at construction and writes straight into
// the picture's pixels. Measuring and drawing step through text by the same rule and must change
// together, or a label's bounds would not match its drawn boxes.
int em(const TFont& font)
{
    if (font.Height == 0)
        return -TFont {}.Height;
    // Heights -12 and 12 both give 12.
    return font.Height < 0 ? -font.Height : font.Height;
}

int glyphWidth(const TFont& font)
{
    return std::max(1, em(font) / 2);
}

namespace {

// Code points, not bytes, each take a box.
int characterCount(std::string_view text)
{
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts
    // once.
    return int(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

TRect intersection(const TRect& a, const TRect& b)
{
    TRect r {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
        std::min(a.Bottom, b.Bottom)};
    // Spans 0 to 10 and 20 to 30 give left 20, right 10; right becomes 20, an empty span instead
    // of a negative width.
    if (r.Right < r.Left)
        r.Right = r.Left;
    if (r.Bottom < r.Top)
        r.Bottom = r.Top;
    return r;
}

} // namespace

int textWidth(std::string_view text, const TFont& font)
{
    const int n = characterCount(text);
    // Three characters 6 wide take 3 * 6 + 2 = 20; without the zero case, empty text would measure
    // -1.
    return n == 0 ? 0 : n * glyphWidth(font) + (n - 1);
}

PixelCanvas::PixelCanvas(Picture& picture, const TRect& clip, int originX, int originY)
    : picture_(picture)
    , originX_(originX)
    , originY_(originY)
    , clip_(intersection(toPicture(clip), {0, 0, picture.width, picture.height}))
{
}

void PixelCanvas::fill(const TRect& rect, TColor color)
{
    const TRect r = intersection(toPicture(rect), clip_);
    for (int y = r.Top; y < r.Bottom; ++y)
        std::fill_n(picture_.pixels.begin() + (y * picture_.width + r.Left), r.Width(), color);
}

void PixelCanvas::FillRect(const TRect& rect)
{
    fill(rect, ClassicColor(Brush().Color()));
}

void PixelCanvas::TextAt(int x, int y, std::string_view text)
{
    const TColor color = ClassicColor(Font().Color);
    // Noted in picture coordinates even when the clip hides the boxes.
    picture_.texts.push_back({x + originX_, y + originY_, std::string(text), color});
    const int width = glyphWidth(Font());
    const int height = em(Font());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80)
            continue;
        if (byte != ' ')
            fill({x, y, x + width, y + height}, color);
        x += width + 1;
    }
}

// Every other pixel of the inside edge inverted, those where x + y is even, so
// that drawing the frame twice takes it away.
void PixelCanvas::DrawFocusRect(const TRect& clientRect)
{
    const TRect rect = toPicture(clientRect);
    const TRect r = intersection(rect, clip_);
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            // Tested against the uncut rectangle, so a clip's border is not taken for an edge.
            const bool edge = x == rect.Left || x == rect.Right - 1 || y == rect.Top || y == rect.Bottom - 1;
            if (edge && (x + y) % 2 == 0)
                picture_.pixels[std::size_t(y * picture_.width + x)] ^= 0xFFFFFF;
        }
}

} // namespace ui::headless
