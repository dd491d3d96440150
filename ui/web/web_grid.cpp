// SPDX-License-Identifier: MIT
// The string grid: one focusable canvas. The drawing and the behaviour live in
// TStringGrid; this hands it a canvas, keys, the mouse and the focus.
#include "ui/web/web_native.h"

#include <string>
#include <vector>

namespace ui::web {

namespace {

// Draws on the grid's canvas in client coordinates; the page scales them by
// the device pixel ratio.
class PageCanvas final : public TCanvas {
public:
    explicit PageCanvas(int grid)
        : grid_(grid)
    {
    }

    // Empty and inverted rectangles are dropped here. The brush colour goes through schemeColor on
    // each call, so no translated colour is kept between paints.
    void FillRect(const TRect& rect) override
    {
        if (rect.Width() > 0 && rect.Height() > 0)
            tela_web_fill(
                grid_, rect.Left, rect.Top, rect.Width(), rect.Height(), schemeColor(Brush().Color()));
    }

    void TextAt(int x, int y, std::string_view text) override
    {
        // Returning before useFont means empty text never costs a font change on the page.
        if (text.empty())
            return;
        useFont();
        tela_web_draw_text(grid_, x, y, text.data(), int(text.size()), schemeColor(Font().Color));
    }

    void DrawFocusRect(const TRect& rect) override
    {
        if (rect.Width() > 0 && rect.Height() > 0)
            tela_web_focus_frame(grid_, rect.Left, rect.Top, rect.Right, rect.Bottom);
    }

private:
    // Sends the font to the page only when it differs from the last one sent. A Height of -11
    // gives a string that starts "11px", a Height of 16 one that starts "13px" (16 * 5 / 6,
    // rounded down).
    void useFont()
    {
        if (fontSet_ && Font() == font_)
            return;
        font_ = Font();
        fontSet_ = true;
        css_ = std::to_string(cssPixels(font_)) + "px " + cssFamilies(font_);
        tela_web_canvas_font(grid_, css_.data(), int(css_.size()));
    }

    int grid_;
    TFont font_;
    std::string css_;
    // Needed because the first font used may equal a default TFont: comparing with font_ alone
    // would then skip telling the page.
    bool fontSet_ = false;
};

// Repainting is deferred: the invalidate calls only record what is stale and schedule the grid,
// and paintPending later draws it all through canvas_. Input takes the other way, from handle to
// events_.
class Grid final : public detail::NativeGrid, public Target, public Painter {
public:
    Grid(detail::GridEvents& events, detail::NativeForm& parent)
        : events_(events)
    {
        tela_web_grid_create(formId(parent), id());
    }
    // The scheduler refers to this object, so a paint still pending must be withdrawn before the
    // grid is gone.
    ~Grid() override { unschedulePaint(*this); }

    TRect bounds() const override { return bounds_; }
    void setBounds(const TRect& bounds) override
    {
        // Compared before bounds_ is overwritten. A mere move repaints nothing.
        const bool resized = bounds.Width() != bounds_.Width() || bounds.Height() != bounds_.Height();
        bounds_ = bounds;
        tela_web_grid_bounds(id(), bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        if (resized)
            invalidateAll();
    }
    void setVisible(bool visible) override { tela_web_visible(id(), visible); }
    void setFocus() override { tela_web_focus(id()); }
    void setAccessibleName(std::string_view name) override { accessName(id(), name); }
    void setAccessibleDescription(std::string_view text) override { accessDescription(id(), text); }
    void setLanguage(std::string_view language) override { accessLanguage(id(), language); }
    void cellsChanged(std::span<const detail::GridCell> cells) override { accessCells(id(), events_, cells); }
    void currentCellMoved() override { accessCurrent(id(), events_); }

    void invalidate(std::span<const TRect> rects) override
    {
        // Once everything is stale, single rectangles add nothing. The paint is scheduled even so,
        // since all_ starts out true with nothing scheduled yet.
        if (!all_)
            dirty_.insert(dirty_.end(), rects.begin(), rects.end());
        schedulePaint(*this);
    }
    void invalidateAll() override
    {
        all_ = true;
        dirty_.clear();
        schedulePaint(*this);
    }
    // The browser already composes the page off screen: there is nothing to add.
    void setDoubleBuffered(bool) override { }

    void paintPending() override
    {
        const TRect area = client();
        // With no client area, all_ and dirty_ stay as they are, so the stale parts are still
        // known when a later paint is scheduled.
        if (area.Width() <= 0 || area.Height() <= 0)
            return;
        if (all_) {
            paint(area, true);
        } else {
            // Each rectangle is cut to the client area: in one of 100 by 80, {-5, 10, 30, 90} is
            // painted as {0, 10, 30, 80}.
            for (const TRect& rect : dirty_)
                if (rect.Intersects(area))
                    paint({std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, area.Right),
                              std::min(rect.Bottom, area.Bottom)},
                        false);
        }
        all_ = false;
        dirty_.clear();
    }

    void handle(const Event& event) override
    {
        switch (event.kind) {
        case EventKind::KeyDown: {
            const auto shift = TShiftState(event.shift);
            // A key code of 0 raises no KeyDown, but its text can still arrive as KeyPress below.
            if (event.a)
                events_.KeyDown(event.a, shift);
            std::u32string_view text(event.text);
            for (char32_t ch : detail::typedCharacters(event.a, shift, text))
                events_.KeyPress(ch);
            break;
        }
        case EventKind::MouseDown:
            events_.MouseDown(event.a, event.b, TShiftState(event.shift) | ssLeft);
            break;
        case EventKind::MouseMove: events_.MouseMove(event.a, event.b, TShiftState(event.shift)); break;
        // A release is passed on as a move with the left button cleared from the shift state.
        case EventKind::MouseUp:
            events_.MouseMove(event.a, event.b, TShiftState(event.shift) & ~ssLeft);
            break;
        case EventKind::Focus: events_.FocusEntered(); break;
        case EventKind::Rescaled: invalidateAll(); break;
        default: break;
        }
    }

private:
    TRect client() const { return detail::gridClientRect(bounds_); }

    // The edge and the client area are painted under separate clips, so that drawing cells cannot
    // spill onto the edge. Client coordinates start inside the edge: were it 2 wide, bounds of 100
    // by 60 would give a clip from (-2, -2) to (98, 58).
    void paint(const TRect& rect, bool edge)
    {
        if (edge) {
            // The clip of the whole canvas, the edge around the client area.
            const int o = -detail::gridEdgeWidth;
            tela_web_paint_begin(id(), o, o, o + bounds_.Width(), o + bounds_.Height());
            events_.PaintEdge(canvas_);
            tela_web_paint_end(id());
        }
        tela_web_paint_begin(id(), rect.Left, rect.Top, rect.Right, rect.Bottom);
        events_.Paint(canvas_, rect);
        tela_web_paint_end(id());
    }

    detail::GridEvents& events_;
    // The id is valid here because the Target base is constructed before any member.
    PageCanvas canvas_ {id()};
    TRect bounds_;
    // Kept from one paint to the next, so that a tick's paint allocates nothing.
    std::vector<TRect> dirty_;
    bool all_ = true;
};

} // namespace

} // namespace ui::web

namespace ui::detail {

// The parent must be a form made by this back end, as formId casts it without a check.
std::unique_ptr<NativeGrid> createGrid(GridEvents& grid, NativeForm& parent)
{
    return std::make_unique<web::Grid>(grid, parent);
}

} // namespace ui::detail
