// SPDX-License-Identifier: MIT
// The Win32 back end through Microsoft Active Accessibility: the board as a
// table of named cells, the controls' names and descriptions, live regions
// and the high-contrast setting.
#include "ui/win32/win32_access.h"

#include "ui/win32/win32_native.h"

#include <ole2.h>
#include <oleacc.h>

#include <optional>
#include <utility>

namespace ui::win32 {

namespace {

// UI Automation's live setting, as IAccPropServices annotates a window with
// it; not every SDK's headers have it. Its values are Off 0, Polite 1 and
// Assertive 2.
constexpr GUID liveSettingProperty
    = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
// Windows 8's event for a live region's change; the headers have it only for
// programs that require Windows 8.
constexpr DWORD liveRegionChangedEvent = 0x8019;
constexpr GUID accPropServicesClass
    = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID accPropServicesInterface
    = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID accessibleInterface
    = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Objects are handed out through COM, which the thread must have joined;
// the program's one thread joins once, on the first request.
void ensureCom()
{
    thread_local const bool joined = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    (void)joined;
}

HRESULT bstr(const std::wstring& value, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (value.empty())
        return S_FALSE;
    *out = SysAllocStringLen(value.data(), UINT(value.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

void setLong(VARIANT* out, LONG value)
{
    VariantInit(out);
    out->vt = VT_I4;
    out->lVal = value;
}

bool isSelf(const VARIANT& child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// What COM and IDispatch ask of every accessible object: reference counts
// and no type information (clients call the IAccessible methods directly).
class AccessibleBase : public IAccessible {
public:
    AccessibleBase() = default;
    AccessibleBase(const AccessibleBase&) = delete;
    AccessibleBase& operator=(const AccessibleBase&) = delete;
    virtual ~AccessibleBase() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)
            || IsEqualIID(riid, accessibleInterface)) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0)
            delete this;
        return ULONG(left);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(
        DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    LONG references_ = 1;
};

// The system's own object for a window's client area.
IAccessible* standardObject(HWND hwnd)
{
    void* object = nullptr;
    if (FAILED(CreateStdAccessibleObject(hwnd, OBJID_CLIENT, accessibleInterface, &object)))
        return nullptr;
    return static_cast<IAccessible*>(object);
}

} // namespace

bool asksForClient(LPARAM lParam)
{
    return LONG(DWORD(lParam)) == OBJID_CLIENT;
}

// --- A control's name and description ---------------------------------------------

// The system's object for the window with the layer's name and description in
// place of its own. It outlives the control while a client holds it; from then
// on it says what the system's object says, which is that the window is gone.
class NamedAccessible final : public AccessibleBase {
public:
    NamedAccessible(const AccessibleText& text, IAccessible* standard)
        : text_(&text)
        , standard_(standard)
    {
    }
    ~NamedAccessible() override
    {
        if (standard_)
            standard_->Release();
    }

    void disconnect() { text_ = nullptr; }
    const AccessibleText* text() const { return text_; }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override
    {
        return standard_->get_accParent(out);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* out) override
    {
        return standard_->get_accChildCount(out);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
    {
        return standard_->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override
    {
        return standard_->get_accValue(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override
    {
        return standard_->get_accRole(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override
    {
        return standard_->get_accState(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override
    {
        return standard_->get_accHelp(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override
    {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override
    {
        return standard_->get_accKeyboardShortcut(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override { return standard_->get_accFocus(out); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override
    {
        return standard_->get_accSelection(out);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override
    {
        return standard_->get_accDefaultAction(child, out);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override
    {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* w, LONG* h, VARIANT child) override
    {
        return standard_->accLocation(x, y, w, h, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* out) override
    {
        return standard_->accNavigate(direction, start, out);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* out) override
    {
        return standard_->accHitTest(x, y, out);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        return standard_->accDoDefaultAction(child);
    }

private:
    const AccessibleText* text_;
    IAccessible* standard_;
};

AccessibleText::~AccessibleText()
{
    if (object_) {
        object_->disconnect();
        object_->Release();
    }
}

bool AccessibleText::setName(std::string_view name)
{
    std::wstring wide = widen(name);
    if (wide == name_)
        return false;
    name_ = std::move(wide);
    return true;
}

void AccessibleText::setDescription(std::string_view description)
{
    description_ = widen(description);
}

bool AccessibleText::answer(HWND hwnd, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (!asksForClient(lParam) || (name_.empty() && description_.empty()))
        return false;
    ensureCom();
    if (!object_) {
        IAccessible* standard = standardObject(hwnd);
        if (!standard)
            return false;
        object_ = new NamedAccessible(*this, standard);
    }
    result = LresultFromObject(accessibleInterface, wParam, object_);
    return true;
}

HRESULT NamedAccessible::get_accName(VARIANT child, BSTR* out)
{
    if (text_ && isSelf(child) && !text_->name().empty())
        return bstr(text_->name(), out);
    return standard_->get_accName(child, out);
}

HRESULT NamedAccessible::get_accDescription(VARIANT child, BSTR* out)
{
    if (text_ && isSelf(child) && !text_->description().empty())
        return bstr(text_->description(), out);
    return standard_->get_accDescription(child, out);
}

// --- The grid ----------------------------------------------------------------------

namespace {

// MSAA numbers a table's cells from 1, row after row, as list views number
// their items; CHILDID_SELF (0) is the table.
LONG childId(const detail::GridShape& shape, const detail::GridCell& cell)
{
    return LONG(shape.indexOf(cell) + 1);
}

std::optional<detail::GridCell> cellOfChild(const detail::GridShape& shape, const VARIANT& child)
{
    if (child.vt != VT_I4)
        return std::nullopt;
    return shape.cellAt(int(child.lVal) - 1);
}

} // namespace

// The board: a table whose cells are simple children.
class GridAccessible final : public AccessibleBase {
public:
    GridAccessible(detail::GridEvents& grid, HWND hwnd, IAccessible* standard)
        : grid_(&grid)
        , hwnd_(hwnd)
        , standard_(standard)
    {
    }
    ~GridAccessible() override
    {
        if (standard_)
            standard_->Release();
    }

    // The grid is gone; clients still holding the object hear so.
    void disconnect() { grid_ = nullptr; }

    std::wstring name;
    std::wstring description;

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override
    {
        return connected([&](detail::GridEvents&) { return standard_->get_accParent(out); });
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* out) override
    {
        if (!out)
            return E_POINTER;
        return connected([&](detail::GridEvents& grid) {
            *out = LONG(grid.AccessibleShape().count());
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The cells have no objects of their own: the table answers for them.
        return forCell(child, [&](detail::GridEvents&, detail::GridCell) { return S_FALSE; });
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override
    {
        if (isSelf(child))
            return connected([&](detail::GridEvents&) { return bstr(name, out); });
        return forCell(child, [&](detail::GridEvents& grid, detail::GridCell cell) {
            return bstr(widen(grid.AccessibleCellName(cell.col, cell.row)), out);
        });
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* out) override
    {
        if (out)
            *out = nullptr;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override
    {
        if (isSelf(child))
            return connected([&](detail::GridEvents&) { return bstr(description, out); });
        // MSAA has no table interface to tell a cell's place, so the cell says
        // it, in the form's words.
        return forCell(child, [&](detail::GridEvents& grid, detail::GridCell cell) {
            return bstr(widen(grid.AccessibleCellPosition(cell.col, cell.row)), out);
        });
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override
    {
        if (!out)
            return E_POINTER;
        if (isSelf(child))
            return connected([&](detail::GridEvents&) {
                setLong(out, ROLE_SYSTEM_TABLE);
                return S_OK;
            });
        return forCell(child, [&](detail::GridEvents&, detail::GridCell) {
            setLong(out, ROLE_SYSTEM_CELL);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override
    {
        if (!out)
            return E_POINTER;
        if (isSelf(child))
            return connected([&](detail::GridEvents&) { return standard_->get_accState(child, out); });
        return forCell(child, [&](detail::GridEvents& grid, detail::GridCell cell) {
            const detail::CellStates states
                = grid.AccessibleCellStates(cell.col, cell.row, GetFocus() == hwnd_);
            LONG state = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
            if (states.invisible)
                state |= STATE_SYSTEM_INVISIBLE;
            if (states.current)
                state |= STATE_SYSTEM_SELECTED;
            if (states.focused)
                state |= STATE_SYSTEM_FOCUSED;
            setLong(out, state);
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* out) override
    {
        if (out)
            *out = nullptr;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override
    {
        if (file)
            *file = nullptr;
        if (topic)
            *topic = 0;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* out) override
    {
        if (out)
            *out = nullptr;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override
    {
        if (!out)
            return E_POINTER;
        VariantInit(out);
        return connected([&](detail::GridEvents& grid) {
            // While the grid has the focus, it is on the current cell.
            if (GetFocus() != hwnd_)
                return S_FALSE;
            const detail::GridShape shape = grid.AccessibleShape();
            setLong(out, childId(shape, shape.current));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override
    {
        if (!out)
            return E_POINTER;
        VariantInit(out);
        return connected([&](detail::GridEvents& grid) {
            const detail::GridShape shape = grid.AccessibleShape();
            setLong(out, childId(shape, shape.current));
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT, BSTR* out) override
    {
        if (out)
            *out = nullptr;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(LONG* x, LONG* y, LONG* w, LONG* h, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* out) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }

private:
    // What every question of a client asks first: whether the grid is still
    // there to answer.
    template <class Answer> HRESULT connected(Answer&& answer) const
    {
        return grid_ ? answer(*grid_) : CO_E_OBJNOTCONNECTED;
    }
    // A question about one cell: E_INVALIDARG for a child id of none.
    template <class Answer> HRESULT forCell(const VARIANT& child, Answer&& answer) const
    {
        return connected([&](detail::GridEvents& grid) {
            const auto cell = cellOfChild(grid.AccessibleShape(), child);
            return cell ? answer(grid, *cell) : E_INVALIDARG;
        });
    }

    detail::GridEvents* grid_;
    HWND hwnd_;
    IAccessible* standard_;
};

HRESULT GridAccessible::accSelect(LONG flags, VARIANT child)
{
    if (isSelf(child))
        return connected([&](detail::GridEvents&) {
            if (!(flags & SELFLAG_TAKEFOCUS))
                return E_INVALIDARG;
            SetFocus(hwnd_);
            return S_OK;
        });
    return forCell(child, [&](detail::GridEvents& grid, detail::GridCell cell) {
        if (!(flags & (SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION)))
            return E_INVALIDARG;
        // The grid's one way to a cell from outside is a click on it: the
        // current cell moves there and the grid takes the focus, as for the
        // mouse. The click may take the grid away before the button goes up.
        const TRect r = grid.AccessibleCellRect(cell.col, cell.row);
        const int x = (r.Left + r.Right) / 2;
        const int y = (r.Top + r.Bottom) / 2;
        grid.MouseDown(x, y, ssLeft);
        if (grid_)
            grid_->MouseMove(x, y, 0);
        return S_OK;
    });
}

HRESULT GridAccessible::accLocation(LONG* x, LONG* y, LONG* w, LONG* h, VARIANT child)
{
    if (!x || !y || !w || !h)
        return E_POINTER;
    const auto place = [&](RECT r) {
        POINT origin {r.left, r.top};
        ClientToScreen(hwnd_, &origin);
        *x = origin.x;
        *y = origin.y;
        *w = r.right - r.left;
        *h = r.bottom - r.top;
        return S_OK;
    };
    if (isSelf(child))
        return connected([&](detail::GridEvents&) {
            RECT r;
            GetClientRect(hwnd_, &r);
            return place(r);
        });
    return forCell(child, [&](detail::GridEvents& grid, detail::GridCell cell) {
        return place(scaleOf(hwnd_).toScreen(grid.AccessibleCellRect(cell.col, cell.row)));
    });
}

HRESULT GridAccessible::accNavigate(LONG direction, VARIANT start, VARIANT* out)
{
    if (!out)
        return E_POINTER;
    VariantInit(out);
    const auto answer = [&](const detail::GridShape& shape, detail::GridCell to) {
        if (!shape.contains(to))
            return S_FALSE;
        setLong(out, childId(shape, to));
        return S_OK;
    };
    if (isSelf(start))
        return connected([&](detail::GridEvents& grid) {
            const detail::GridShape shape = grid.AccessibleShape();
            if (direction == NAVDIR_FIRSTCHILD)
                return answer(shape, {0, 0});
            if (direction == NAVDIR_LASTCHILD)
                return answer(shape, {shape.cols - 1, shape.rows - 1});
            // Beside the grid lie the form's other windows.
            return standard_->accNavigate(direction, start, out);
        });
    return forCell(start, [&](detail::GridEvents& grid, detail::GridCell cell) {
        const detail::GridShape shape = grid.AccessibleShape();
        const int index = shape.indexOf(cell);
        switch (direction) {
        case NAVDIR_LEFT: return answer(shape, {cell.col - 1, cell.row});
        case NAVDIR_RIGHT: return answer(shape, {cell.col + 1, cell.row});
        case NAVDIR_UP: return answer(shape, {cell.col, cell.row - 1});
        case NAVDIR_DOWN: return answer(shape, {cell.col, cell.row + 1});
        case NAVDIR_NEXT: {
            const auto next = shape.cellAt(index + 1);
            return next ? answer(shape, *next) : S_FALSE;
        }
        case NAVDIR_PREVIOUS: {
            const auto previous = shape.cellAt(index - 1);
            return previous ? answer(shape, *previous) : S_FALSE;
        }
        default: return E_INVALIDARG;
        }
    });
}

HRESULT GridAccessible::accHitTest(LONG x, LONG y, VARIANT* out)
{
    if (!out)
        return E_POINTER;
    VariantInit(out);
    return connected([&](detail::GridEvents& grid) {
        POINT at {x, y};
        ScreenToClient(hwnd_, &at);
        RECT client;
        GetClientRect(hwnd_, &client);
        if (!PtInRect(&client, at))
            return S_FALSE;
        // Between the cells lies the table itself.
        const Scale scale = scaleOf(hwnd_);
        const auto cell = grid.AccessibleCellAt(scale.pointFromScreen(at.x), scale.pointFromScreen(at.y));
        setLong(out, cell ? childId(grid.AccessibleShape(), *cell) : CHILDID_SELF);
        return S_OK;
    });
}

GridAccess::GridAccess(detail::GridEvents& grid, HWND hwnd)
    : grid_(grid)
    , hwnd_(hwnd)
{
}

GridAccess::~GridAccess()
{
    if (object_) {
        object_->disconnect();
        object_->Release();
    }
}

void GridAccess::setName(std::string_view name)
{
    name_ = widen(name);
    if (object_)
        object_->name = name_;
}

void GridAccess::setDescription(std::string_view description)
{
    description_ = widen(description);
    if (object_)
        object_->description = description_;
}

bool GridAccess::answer(WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (!asksForClient(lParam))
        return false;
    ensureCom();
    if (!object_) {
        IAccessible* standard = standardObject(hwnd_);
        if (!standard)
            return false;
        object_ = new GridAccessible(grid_, hwnd_, standard);
        object_->name = name_;
        object_->description = description_;
    }
    result = LresultFromObject(accessibleInterface, wParam, object_);
    return true;
}

void GridAccess::currentCellMoved()
{
    if (GetFocus() != hwnd_)
        return;
    const detail::GridShape shape = grid_.AccessibleShape();
    NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd_, OBJID_CLIENT, childId(shape, shape.current));
}

void GridAccess::focusEntered()
{
    // The system said the window took the focus; within it, the focus is on
    // the current cell.
    currentCellMoved();
}

void GridAccess::cellsChanged(std::span<const detail::GridCell> cells)
{
    const detail::GridShape shape = grid_.AccessibleShape();
    for (const detail::GridCell& cell : cells)
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd_, OBJID_CLIENT, childId(shape, cell));
}

// --- Live regions and announcements -------------------------------------------------

namespace {

// The system's annotation service, made once; null where there is none.
IAccPropServices* propertyServices()
{
    static IAccPropServices* const services = [] {
        ensureCom();
        void* object = nullptr;
        if (FAILED(CoCreateInstance(
                accPropServicesClass, nullptr, CLSCTX_INPROC_SERVER, accPropServicesInterface, &object)))
            return static_cast<IAccPropServices*>(nullptr);
        return static_cast<IAccPropServices*>(object);
    }();
    return services;
}

LONG liveValue(TLiveSetting setting)
{
    switch (setting) {
    case TLiveSetting::Polite: return 1;
    case TLiveSetting::Assertive: return 2;
    case TLiveSetting::Off: break;
    }
    return 0;
}

} // namespace

void setLiveSetting(HWND hwnd, TLiveSetting setting)
{
    IAccPropServices* services = propertyServices();
    if (!services)
        return;
    VARIANT value;
    setLong(&value, liveValue(setting));
    // Wine keeps no annotations and says so; Windows' UI Automation proxy
    // reads this one to know the window is a live region.
    services->SetHwndProp(hwnd, DWORD(OBJID_CLIENT), CHILDID_SELF, liveSettingProperty, value);
}

void raiseLiveRegionChanged(HWND hwnd)
{
    NotifyWinEvent(liveRegionChangedEvent, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

void raiseNameChanged(HWND hwnd)
{
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
}

void Announcer::say(HWND form, std::string_view text, TLiveSetting politeness)
{
    if (!static_ || !IsWindow(static_)) {
        // Of no size, so it shows nothing, yet visible: readers skip what is
        // hidden, live regions too. Last among the form's children, so that
        // the controls keep their order.
        static_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_LEFTNOWORDWRAP,
            0, 0, 0, 0, form, nullptr, instance(), nullptr);
        if (!static_)
            return;
        SetWindowPos(static_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    setLiveSetting(static_, politeness);
    SetWindowTextW(static_, widen(text).c_str());
    raiseLiveRegionChanged(static_);
}

// --- The message box ----------------------------------------------------------------

namespace {

// The box being opened, and what is to be said from it.
struct BoxSpeech {
    std::string said;
    HWND box = nullptr;
    Announcer announcer;
};
BoxSpeech* openingBox = nullptr;

void CALLBACK sayFromBox(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    if (openingBox && openingBox->box && IsWindow(openingBox->box))
        openingBox->announcer.say(openingBox->box, openingBox->said, TLiveSetting::Assertive);
}

// The box is the first dialog the thread activates once it is asked for. Its
// focus goes to its button after that; the words come later still, from the
// box's own loop, once it has nothing else to do.
LRESULT CALLBACK watchForBox(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && openingBox && !openingBox->box) {
        wchar_t className[16] = {};
        const HWND activated = HWND(wParam);
        if (GetClassNameW(activated, className, 16) && std::wstring_view(className) == L"#32770") {
            openingBox->box = activated;
            SetTimer(nullptr, 0, 0, sayFromBox);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

int messageBoxSaying(HWND owner, std::string_view text, std::string_view caption, std::string_view said)
{
    BoxSpeech speech;
    speech.said = said;
    BoxSpeech* const outer = std::exchange(openingBox, &speech);
    const HHOOK hook
        = said.empty() ? nullptr : SetWindowsHookExW(WH_CBT, watchForBox, nullptr, GetCurrentThreadId());
    const int result = MessageBoxW(owner, widen(text).c_str(), widen(caption).c_str(), MB_OK | MB_TASKMODAL);
    if (hook)
        UnhookWindowsHookEx(hook);
    openingBox = outer;
    return result;
}

// --- High contrast ------------------------------------------------------------------

namespace {

detail::ApplicationEvents* contrastListener = nullptr;
bool lastHighContrast = false;

} // namespace

bool systemHighContrast()
{
    HIGHCONTRASTW setting {};
    setting.cbSize = sizeof setting;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof setting, &setting, 0)
        && (setting.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

void setContrastListener(detail::ApplicationEvents* events)
{
    contrastListener = events;
    lastHighContrast = systemHighContrast();
}

void noteContrastMayHaveChanged()
{
    const bool now = systemHighContrast();
    if (now == lastHighContrast)
        return;
    lastHighContrast = now;
    if (contrastListener)
        contrastListener->ContrastChanged();
}

} // namespace ui::win32
