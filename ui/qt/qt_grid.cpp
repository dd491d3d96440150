// SPDX-License-Identifier: MIT
// The string grid: one painted frame. The drawing and the behaviour live in
// TStringGrid; this widget only hands it a canvas, keys, the mouse and focus.
#include "ui/qt/qt_access.h"
#include "ui/qt/qt_keys.h"
#include "ui/qt/qt_native.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStaticText>

#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace ui::qt {

namespace {

// Laid-out texts for the grid's cells, which hold the same few short texts
// again and again: shaping a text is most of the cost of drawing it, and a
// repaint draws every cell. Kept per grid, across repaints.
class TextCache {
public:
    const QStaticText& get(std::string_view text, const QFont& font)
    {
        for (const Entry& entry : entries_)
            if (entry.text == text && entry.font == font)
                return entry.laidOut;
        if (entries_.size() >= maxEntries)
            entries_.clear();
        Entry& entry = entries_.emplace_back(Entry {std::string(text), font, QStaticText(toQString(text))});
        entry.laidOut.setTextFormat(Qt::PlainText);
        entry.laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        entry.laidOut.prepare(QTransform(), font);
        return entry.laidOut;
    }

private:
    static constexpr std::size_t maxEntries = 64;
    struct Entry {
        std::string text;
        QFont font;
        QStaticText laidOut;
    };
    std::vector<Entry> entries_;
};

class PainterCanvas final : public TCanvas {
public:
    PainterCanvas(QPainter& painter, const QPalette& palette, TextCache& texts)
        : painter_(painter)
        , palette_(palette)
        , texts_(texts)
    {
    }

    void FillRect(const TRect& rect) override
    {
        painter_.fillRect(toQRect(rect), toQColor(Brush().Color(), palette_));
    }

    // (x, y) is the top left of the text, as the classic canvas has it; Qt draws
    // from the baseline.
    void TextAt(int x, int y, std::string_view text) override
    {
        if (text.empty())
            return;
        useFont();
        painter_.setPen(toQColor(Font().Color, palette_));
        const QStaticText& laidOut = texts_.get(text, painter_.font());
        // A laid-out text is placed by the top of its line, which lies the
        // font's ascent above the baseline.
        painter_.drawStaticText(QPointF(x, y + ascent_ - ascentF_), laidOut);
    }

    // The classic focus frame: every other pixel along the inside edge of the
    // rectangle inverted, so that drawing it twice takes it away again.
    void DrawFocusRect(const TRect& rect) override
    {
        if (rect.Width() <= 0 || rect.Height() <= 0)
            return;
        painter_.save();
        painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
        const auto dot = [this](int x, int y) {
            if ((x + y) % 2 == 0)
                painter_.fillRect(QRect(x, y, 1, 1), Qt::white);
        };
        const int right = rect.Right - 1;
        const int bottom = rect.Bottom - 1;
        for (int x = rect.Left; x <= right; ++x) {
            dot(x, rect.Top);
            if (bottom != rect.Top)
                dot(x, bottom);
        }
        for (int y = rect.Top + 1; y < bottom; ++y) {
            dot(rect.Left, y);
            if (right != rect.Left)
                dot(right, y);
        }
        painter_.restore();
    }

private:
    void useFont()
    {
        if (fontSet_ && Font() == font_)
            return;
        font_ = Font();
        fontSet_ = true;
        painter_.setFont(toQFont(font_));
        ascent_ = painter_.fontMetrics().ascent();
        ascentF_ = QFontMetricsF(painter_.font()).ascent();
    }

    QPainter& painter_;
    const QPalette& palette_;
    TextCache& texts_;
    TFont font_;
    bool fontSet_ = false;
    int ascent_ = 0;
    qreal ascentF_ = 0;
};

class GridWidget final : public QFrame, public AccessibleGrid {
public:
    explicit GridWidget(detail::GridEvents& grid)
        : grid_(&grid)
    {
        // Room for the sunken edge the layer paints around the client area.
        setFrameStyle(QFrame::NoFrame);
        const int edge = detail::gridEdgeWidth;
        setContentsMargins(edge, edge, edge, edge);
        // The grid lies inside the form, never along a screen's cut-out or
        // rounded edge: its contents are its own margins alone, which every
        // repaint request reads.
        setAttribute(Qt::WA_ContentsMarginsRespectsSafeArea, false);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled);
        // The grid paints every pixel inside its edge.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void detach() { grid_ = nullptr; }

    const detail::GridEvents* accessibleEvents() const override { return grid_; }
    QPoint clientOrigin() const override { return contentsRect().topLeft(); }

    // A rectangle at a time: Qt adds each to the widget's dirty region itself,
    // more cheaply than through a region built here first.
    void invalidate(std::span<const TRect> rects)
    {
        const QRect contents = contentsRect();
        for (const TRect& rect : rects)
            update(toQRect(rect).translated(contents.topLeft()).intersected(contents));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!grid_)
            return;
        QPainter painter(this);
        const QRect contents = contentsRect();
        // The layer paints in client coordinates, its edge included.
        painter.translate(contents.topLeft());
        PainterCanvas canvas(painter, palette(), texts_);
        if (!contents.contains(event->rect()))
            grid_->PaintEdge(canvas);
        const QRect dirty = event->rect().intersected(contents).translated(-contents.topLeft());
        if (dirty.isEmpty())
            return;
        painter.setClipRect(QRect(QPoint(0, 0), contents.size()));
        grid_->Paint(canvas, toTRect(dirty));
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Tab belongs to the window's focus chain, whatever is held with it.
        if (!grid_ || event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
            QFrame::keyPressEvent(event);
            return;
        }
        const int key = virtualKey(event->key());
        const TShiftState shift = shiftState(event->modifiers());
        if (key)
            grid_->KeyDown(key, shift);
        const QList<uint> text = event->text().toUcs4();
        const std::u32string platformText(text.begin(), text.end());
        for (char32_t ch : detail::typedCharacters(key, shift, platformText))
            grid_->KeyPress(ch);
        event->accept();
    }

    // Characters composed by an input method arrive here instead of as keys.
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        if (grid_)
            for (char32_t ch : event->commitString().toUcs4())
                grid_->KeyPress(ch);
        event->accept();
    }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override
    {
        switch (query) {
        case Qt::ImEnabled: return true;
        case Qt::ImHints: return int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        case Qt::ImCursorRectangle:
            if (grid_)
                return toQRect(grid_->CurrentCellRect()).translated(contentsRect().topLeft());
            return QRect();
        default: return QFrame::inputMethodQuery(query);
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (!grid_ || event->button() != Qt::LeftButton) {
            QFrame::mousePressEvent(event);
            return;
        }
        // The layer gives the grid the focus for the click.
        const QPoint at = clientPoint(*event);
        grid_->MouseDown(at.x(), at.y(), shiftState(event->modifiers()) | ssLeft);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!grid_)
            return;
        const QPoint at = clientPoint(*event);
        grid_->MouseMove(at.x(), at.y(), mouseShiftState(*event));
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A move without the left button held ends a drag.
        if (!grid_ || event->button() != Qt::LeftButton)
            return;
        const QPoint at = clientPoint(*event);
        grid_->MouseMove(at.x(), at.y(), mouseShiftState(*event));
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QFrame::focusInEvent(event);
        if (grid_)
            grid_->FocusEntered();
        // Qt tells of the focus on the grid itself once this returns; the
        // current cell's focus comes after it.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (hasFocus())
                    gridCurrentMoved(*this);
            },
            Qt::QueuedConnection);
    }

private:
    QPoint clientPoint(const QMouseEvent& event) const
    {
        const QPointF at = event.position() - QPointF(contentsRect().topLeft());
        return {int(std::floor(at.x())), int(std::floor(at.y()))};
    }

    static TShiftState mouseShiftState(const QMouseEvent& event)
    {
        TShiftState shift = shiftState(event.modifiers());
        if (event.buttons() & Qt::LeftButton)
            shift |= ssLeft;
        return shift;
    }

    detail::GridEvents* grid_ = nullptr;
    TextCache texts_;
};

class QtGrid final : public ChildControl<detail::NativeGrid, GridWidget> {
public:
    QtGrid(detail::GridEvents& grid, detail::NativeForm& parent)
        : ChildControl(new GridWidget(grid), parent)
    {
    }
    ~QtGrid() override
    {
        if (widget())
            w().detach();
    }

    void invalidate(std::span<const TRect> rects) override { w().invalidate(rects); }
    void invalidateAll() override { w().update(); }
    // The backing store already paints every change off the screen first.
    void setDoubleBuffered(bool) override { }
    void cellsChanged(std::span<const detail::GridCell> cells) override { gridCellsChanged(w(), cells); }
    void currentCellMoved() override { gridCurrentMoved(w()); }
};

} // namespace

} // namespace ui::qt

namespace ui::detail {

std::unique_ptr<NativeGrid> createGrid(GridEvents& grid, NativeForm& parent)
{
    return std::make_unique<qt::QtGrid>(grid, parent);
}

} // namespace ui::detail
