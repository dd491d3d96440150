// SPDX-License-Identifier: MIT
// The native form and controls: state in memory, the platform's focus, and
// the grid's screen.
#include "ui/headless/headless_native.h"

#include <algorithm>

namespace ui::headless {

// Keeps native controls as plain memory objects that a window, its children and the shared world
// link to by raw pointers, which constructors add and destructors take out. Focus is one pointer
// per window, and it counts as real focus just while that window is the active one. A grid gathers
// repaint requests until repaint paints them into its kept screen, while the grab functions paint
// a fresh picture and leave that screen alone. The free functions let a caller read this state
// through the public control types, and the create functions at the end hand each new object to
// its owner.
Node::Node(Window* window, detail::ControlEvents* focusEvents, bool visible)
    : window_(window)
    , focusEvents_(focusEvents)
    , visible_(visible)
{
    if (window_)
        window_->children.push_back(this);
    else
        isWindow_ = true;
}

Node::~Node()
{
    // A window is its own window_, and its children list is already destroyed when this runs, so
    // it must not be touched. For a child the list has to be alive still, which means that
    // children go before their window.
    if (isWindow_)
        return;
    std::erase(window_->children, this);
    if (window_->focused == this)
        window_->focused = nullptr;
}

bool Node::showing() const
{
    // For a window both halves read the same flag, as it is its own window.
    return visible_ && window_->visible_;
}

void Node::takeFocus()
{
    if (window_->focused == this)
        return;
    // Set before the event, so a handler that asks for the same focus again returns at the check
    // above. focusEvents_ must not be null here; setFocus and the click path test it first.
    window_->focused = this;
    focusEvents_->FocusEntered();
}

void Node::changeVisibility(bool visible)
{
    if (visible == visible_)
        return;
    visible_ = visible;
    // A hidden control has no focus; where it goes next is the layer's choice.
    if (!visible && window_->focused == this)
        window_->focused = nullptr;
    // Comes after visible_ is stored, because overrides read showing() to learn the new state.
    visibilityChanged();
}

const std::string& Node::caption() const
{
    // Returned by reference, so the empty string has to outlive the call.
    static const std::string none;
    return none;
}

const TFont& Node::font() const
{
    static const TFont none;
    return none;
}

Node& nodeOf(const TControl& control)
{
    // Every native object of this build is a Node; the cast only crosses from
    // the contract's side to ours.
    auto* node = dynamic_cast<Node*>(&detail::nativeOf(control));
    if (!node)
        fail("a control whose native object is not this back end's");
    return *node;
}

Window::Window(detail::FormEvents& events)
    : Node(nullptr, nullptr, false)
    , events_(events)
{
    // The base constructor got no window, so until this line window() has nothing to return.
    window_ = this;
    world().windows.push_back(this);
}

Window::~Window()
{
    World& w = world();
    std::erase(w.windows, this);
    // The world's pointers do not own the window, so both are cleared here, or a later activation
    // would reach a destroyed object.
    if (w.active == this)
        w.active = nullptr;
    if (w.toActivate == this)
        w.toActivate = nullptr;
}

void Window::setVisible(bool visible)
{
    changeVisibility(visible);
}

void Window::visibilityChanged()
{
    World& w = world();
    if (visible()) {
        // As a window manager does, the window becomes the active one once
        // the program is back in its loop.
        w.toActivate = this;
    } else {
        if (w.active == this)
            w.active = nullptr;
        if (w.toActivate == this)
            w.toActivate = nullptr;
    }
    // A child keeps its own visible flag when the window hides, but its showing() changes with the
    // window's, and a grid must hear of that to drop its exposed state.
    for (Node* child : children)
        child->visibilityChanged();
}

void Window::activate()
{
    world().activateWindow(*this);
}

TRect Window::workArea(const TRect&) const
{
    // There is one work area for the whole world, so the bounds asked about make no difference.
    return world().workArea;
}

bool Window::isActive() const
{
    return world().active == this;
}

Grid::Grid(detail::GridEvents& events, detail::NativeForm& parent)
    : Child(parent, &events)
    , events_(events)
{
    world().grids.push_back(this);
}

Grid::~Grid()
{
    std::erase(world().grids, this);
}

void Grid::invalidate(std::span<const TRect> rects)
{
    // Counts calls, not rectangles: one call with three rectangles adds 1, and so does one with
    // none.
    ++requests;
    dirty_.insert(dirty_.end(), rects.begin(), rects.end());
}

void Grid::invalidateAll()
{
    ++requests;
    dirtyAll_ = true;
}

void Grid::cellsChanged(std::span<const detail::GridCell> cells)
{
    // The cells are copied into the notice, since a span does not keep its elements alive.
    world().notices.push_back(
        {Notice::Kind::CellsChanged, {}, TLiveSetting::Off, {cells.begin(), cells.end()}});
}

void Grid::currentCellMoved()
{
    world().notices.push_back({Notice::Kind::CurrentCellMoved, {}, TLiveSetting::Off, {}});
}

void Window::announce(std::string_view text, TLiveSetting politeness)
{
    world().notices.push_back({Notice::Kind::Announcement, std::string(text), politeness, {}});
}

TRect Grid::client() const
{
    return detail::gridClientRect(bounds_);
}

namespace {

Picture blank(const TRect& client)
{
    return {client.Width(), client.Height(),
        std::vector<TColor>(std::size_t(client.Width() * client.Height()), unpainted), {}};
}

} // namespace

Picture Grid::paintAll()
{
    // A picture of its own, so that neither the screen nor the list of pending repaints changes.
    Picture picture = blank(client());
    PixelCanvas canvas(picture, client());
    events_.Paint(canvas, client());
    return picture;
}

Picture Grid::paintWhole()
{
    // This platform draws no edge of its own: the layer paints it.
    const TRect whole {0, 0, bounds_.Width(), bounds_.Height()};
    Picture picture = blank(whole);
    const int edge = detail::gridEdgeWidth;
    {
        // The origin moves client coordinates inwards by the edge, so the clip starts at minus the
        // edge to reach the picture's corner. With an edge of 2 and a width of 100, the clip from
        // -2 to 98 lands on 0 to 100.
        PixelCanvas canvas(picture, {-edge, -edge, whole.Right - edge, whole.Bottom - edge}, edge, edge);
        events_.PaintEdge(canvas);
    }
    // Painted after the edge and clipped to the client area, so the cells cannot overwrite the
    // frame beyond it.
    PixelCanvas canvas(picture, client(), edge, edge);
    events_.Paint(canvas, client());
    return picture;
}

void Grid::repaint()
{
    const TRect area = client();
    // Requests made while hidden can be dropped, because exposed_ is false by then and the next
    // showing repaint covers the whole area.
    if (!showing()) {
        dirty_.clear();
        dirtyAll_ = false;
        return;
    }
    // A window that has just shown, or a grid of a new size, is painted whole.
    if (!exposed_ || screen.width != area.Width() || screen.height != area.Height()) {
        // The new picture starts out unpainted, so the old rectangles would not be enough to fill
        // it.
        screen = blank(area);
        exposed_ = true;
        dirtyAll_ = true;
    }
    if (!dirtyAll_ && dirty_.empty())
        return;
    // Into a list kept from paint to paint, so that painting what a tick asked
    // for allocates nothing: a paint handler may ask for more meanwhile.
    painting_.clear();
    if (dirtyAll_)
        painting_.push_back(area);
    else
        painting_.insert(painting_.end(), dirty_.begin(), dirty_.end());
    // Emptied before any painting starts, so what a paint handler invalidates stays pending for
    // the next repaint and is not lost.
    dirty_.clear();
    dirtyAll_ = false;
    // Texts are kept for the latest repaint alone, while pixels outside the painted rectangles
    // stay from earlier ones.
    screen.texts.clear();
    for (const TRect& rect : painting_) {
        // Skipping these keeps the cut below from producing a rectangle whose right lies left of
        // its left.
        if (!rect.Intersects(area))
            continue;
        PixelCanvas canvas(screen, rect);
        // The handler is told the part within the client area: a rectangle from -5 to 20 is passed
        // on as 0 to 20.
        const TRect inside {std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, area.Right),
            std::min(rect.Bottom, area.Bottom)};
        events_.Paint(canvas, inside);
    }
}

void Grid::visibilityChanged()
{
    if (!showing())
        exposed_ = false;
}

void Grid::keyPressed(int key, TShiftState shift, std::u32string_view text)
{
    // Key 0 means text without a key, which gives character events alone. Otherwise KeyDown comes
    // before the characters of the same press.
    if (key)
        events_.KeyDown(key, shift);
    for (char32_t ch : detail::typedCharacters(key, shift, text))
        events_.KeyPress(ch);
}

void Grid::press(int x, int y, TShiftState shift)
{
    buttonHeld_ = true;
    events_.MouseDown(x, y, shift | ssLeft);
}

void Grid::move(int x, int y, TShiftState shift)
{
    // The left button's bit follows buttonHeld_, whatever the caller passes: ssLeft is added
    // during a press and removed outside one.
    events_.MouseMove(x, y, buttonHeld_ ? shift | ssLeft : shift & ~ssLeft);
}

void Grid::release(int x, int y, TShiftState shift)
{
    buttonHeld_ = false;
    // The grid learns of the release from a move without ssLeft, so the flag is cleared and the
    // bit masked out.
    events_.MouseMove(x, y, shift & ~ssLeft);
}

void Grid::clicked(int x, int y, TShiftState shift)
{
    press(x, y, shift);
    release(x, y, shift);
}

namespace {

class Label final : public Child<detail::NativeLabel> {
public:
    explicit Label(detail::NativeForm& parent)
        : Child(parent, nullptr)
    {
    }

    // The size always follows the caption; only the place is taken from here.
    void setBounds(const TRect& bounds) override
    {
        bounds_.Left = bounds.Left;
        bounds_.Top = bounds.Top;
        // Right and bottom are worked out anew from the place, as the old ones belong to the
        // former position.
        fit();
    }
    void setCaption(std::string_view caption) override
    {
        caption_ = caption;
        fit();
    }
    void setFont(const TFont& font) override
    {
        font_ = font;
        fit();
    }

    const std::string& caption() const override { return caption_; }
    const TFont& font() const override { return font_; }

    void setLiveSetting(TLiveSetting setting) override { live = setting; }
    void liveChanged(std::string_view spoken) override
    {
        world().notices.push_back({Notice::Kind::LiveChange, std::string(spoken), live, {}});
    }

    TLiveSetting live = TLiveSetting::Off;

private:
    void fit()
    {
        // With a height of 12, "abc" at left 10 measures 20 and ends at right 30. Place, caption
        // and font all feed this, so each setter has to call fit.
        bounds_.Right = bounds_.Left + textWidth(caption_, font_);
        bounds_.Bottom = bounds_.Top + em(font_);
    }

    std::string caption_;
    TFont font_;
};

class Memo final : public Child<detail::NativeMemo> {
public:
    Memo(detail::ControlEvents& events, detail::NativeForm& parent)
        : Child(parent, &events)
    {
    }

    void setLines(std::span<const std::string> lines) override { lines_.assign(lines.begin(), lines.end()); }
    void appendLines(std::span<const std::string> lines) override
    {
        lines_.insert(lines_.end(), lines.begin(), lines.end());
    }
    void setVerticalScrollBar(bool on) override { scrollBar_ = on; }

    const std::vector<std::string>& lines() const { return lines_; }
    bool scrollBar() const { return scrollBar_; }

private:
    std::vector<std::string> lines_;
    bool scrollBar_ = false;
};

class Button final : public Child<detail::NativeButton> {
public:
    Button(detail::ButtonEvents& events, detail::NativeForm& parent)
        : Child(parent, &events)
        , events_(events)
    {
    }

    void setCaption(std::string_view caption) override { caption_ = caption; }
    const std::string& caption() const override { return caption_; }

    // Space presses a focused push button, and so does Enter on it.
    void keyPressed(int key, TShiftState shift, std::u32string_view) override
    {
        // Ctrl or Alt with the key stops the press, while Shift does not.
        if ((key == vkSpace || key == vkReturn) && !(shift & (ssCtrl | ssAlt)))
            events_.Click();
    }
    void clicked(int, int, TShiftState) override { events_.Click(); }

private:
    detail::ButtonEvents& events_;
    std::string caption_;
};

const Memo& memoOf(const TMemo& memo)
{
    // The cast is not checked at run time; it rests on createMemo giving a memo a Memo. gridOf
    // rests on createGrid in the same way.
    return static_cast<const Memo&>(nodeOf(memo));
}

Grid& gridOf(const TStringGrid& grid)
{
    return static_cast<Grid&>(nodeOf(grid));
}

} // namespace

Picture grab(const TStringGrid& grid)
{
    return gridOf(grid).paintAll();
}

Picture grabWhole(const TStringGrid& grid)
{
    return gridOf(grid).paintWhole();
}

const Picture& screen(const TStringGrid& grid)
{
    // A reference to the kept screen, which the next repaint may change; a caller that compares
    // before and after needs a copy.
    return gridOf(grid).screen;
}

int repaintRequests(const TStringGrid& grid)
{
    return gridOf(grid).requests;
}

bool doubleBuffered(const TStringGrid& grid)
{
    return gridOf(grid).doubleBuffered;
}

bool showing(const TControl& control)
{
    return nodeOf(control).showing();
}

const std::string& caption(const TControl& control)
{
    return nodeOf(control).caption();
}

const std::vector<Notice>& notices()
{
    return world().notices;
}

void clearNotices()
{
    world().notices.clear();
}

const std::string& accessibleName(const TControl& control)
{
    return nodeOf(control).accessibleName;
}

const std::string& accessibleDescription(const TControl& control)
{
    return nodeOf(control).accessibleDescription;
}

TLiveSetting liveSetting(const TLabel& label)
{
    return static_cast<const Label&>(nodeOf(label)).live;
}

std::string accessibleCellPosition(const TStringGrid& grid, int col, int row)
{
    return gridOf(grid).events().AccessibleCellPosition(col, row);
}

detail::CellStates accessibleCellStates(const TStringGrid& grid, int col, int row)
{
    // The focus passed along is the real one, so a grid that is merely remembered as focused in an
    // inactive window reports false.
    return gridOf(grid).events().AccessibleCellStates(col, row, hasFocus(grid));
}

std::optional<detail::GridCell> accessibleCellAt(const TStringGrid& grid, int x, int y)
{
    return gridOf(grid).events().AccessibleCellAt(x, y);
}

detail::GridShape accessibleShape(const TStringGrid& grid)
{
    return gridOf(grid).events().AccessibleShape();
}

std::string accessibleCellName(const TStringGrid& grid, int col, int row)
{
    return gridOf(grid).events().AccessibleCellName(col, row);
}

std::string accessibleCellPlace(const TStringGrid& grid, int col, int row)
{
    return gridOf(grid).events().AccessibleCellPlace(col, row);
}

TColor color(const TForm& form)
{
    // The node of a form is its own window, which gives access to Window's members without a cast.
    return nodeOf(form).window().color();
}

const TFont& font(const TControl& control)
{
    return nodeOf(control).font();
}

const std::vector<std::string>& lines(const TMemo& memo)
{
    return memoOf(memo).lines();
}

bool verticalScrollBar(const TMemo& memo)
{
    return memoOf(memo).scrollBar();
}

bool isActive(const TForm& form)
{
    return nodeOf(form).window().isActive();
}

bool hasFocus(const TControl& control)
{
    const Node& node = nodeOf(control);
    // An inactive window still remembers its focused child, so the pointer alone is not enough.
    return node.window().isActive() && node.window().focused == &node;
}

} // namespace ui::headless

namespace ui::detail {

std::unique_ptr<NativeForm> createForm(FormEvents& form)
{
    // The caller owns the result, while the world lists it by plain pointer until the destructor
    // runs. The events object is held by reference and has to outlive the window.
    return std::make_unique<headless::Window>(form);
}

std::unique_ptr<NativeGrid> createGrid(GridEvents& grid, NativeForm& parent)
{
    return std::make_unique<headless::Grid>(grid, parent);
}

std::unique_ptr<NativeLabel> createLabel(NativeForm& parent)
{
    return std::make_unique<headless::Label>(parent);
}

std::unique_ptr<NativeMemo> createMemo(ControlEvents& memo, NativeForm& parent)
{
    return std::make_unique<headless::Memo>(memo, parent);
}

std::unique_ptr<NativeButton> createButton(ButtonEvents& button, NativeForm& parent)
{
    return std::make_unique<headless::Button>(button, parent);
}

} // namespace ui::detail
