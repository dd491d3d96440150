// SPDX-License-Identifier: MIT
// What screen readers see of the Win32 back end, through Microsoft Active
// Accessibility: the objects our windows answer WM_GETOBJECT with, the
// events they raise, the live regions and the high-contrast setting. UI
// Automation reads the same objects through its MSAA proxy.
#pragma once

#include "ui/native.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <span>
#include <string>
#include <string_view>

namespace ui::win32 {

class NamedAccessible;
class GridAccessible;

// WM_GETOBJECT's lParam names the object asked for; the client area's is the
// one we answer for.
bool asksForClient(LPARAM lParam);

// The name and description the layer gave a control or form, answered in
// place of the system's own where set. The system's object for the window
// says the rest (role, state, place).
class AccessibleText {
public:
    AccessibleText() = default;
    AccessibleText(const AccessibleText&) = delete;
    AccessibleText& operator=(const AccessibleText&) = delete;
    ~AccessibleText();

    // Whether the name was new; the caller raises the name change.
    bool setName(std::string_view name);
    void setDescription(std::string_view description);
    const std::wstring& name() const { return name_; }
    const std::wstring& description() const { return description_; }

    // Answers WM_GETOBJECT for the client area when there is something to
    // say; leaves the system's answer otherwise.
    bool answer(HWND hwnd, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    std::wstring name_;
    std::wstring description_;
    NamedAccessible* object_ = nullptr;
};

// The grid as a table of cells, child ids 1 to cols x rows, row after row.
class GridAccess {
public:
    GridAccess(detail::GridEvents& grid, HWND hwnd);
    GridAccess(const GridAccess&) = delete;
    GridAccess& operator=(const GridAccess&) = delete;
    ~GridAccess();

    void setName(std::string_view name);
    void setDescription(std::string_view description);
    bool answer(WPARAM wParam, LPARAM lParam, LRESULT& result);

    // The events screen readers follow: the current cell as the focus while
    // the grid has it, and cells whose names changed.
    void currentCellMoved();
    void focusEntered();
    void cellsChanged(std::span<const detail::GridCell> cells);

private:
    detail::GridEvents& grid_;
    HWND hwnd_;
    std::wstring name_;
    std::wstring description_;
    GridAccessible* object_ = nullptr;
};

// A live region's politeness, as the system's annotations hold it; nothing
// happens where the system keeps no annotations.
void setLiveSetting(HWND hwnd, TLiveSetting setting);
// The live region's text changed: readers that follow it read it now.
void raiseLiveRegionChanged(HWND hwnd);
void raiseNameChanged(HWND hwnd);

// The form's announcements: a static text of no size, last among the form's
// children, whose text is what was said and which is a live region of the
// politeness asked for.
class Announcer {
public:
    void say(HWND form, std::string_view text, TLiveSetting politeness);
    HWND hwnd() const { return static_; }

private:
    HWND static_ = nullptr;
};

// The system's message box, modal to the thread, with what was said just
// before it opened said again from inside it once it shows: the box takes
// the focus as it opens, and a reader stops what it was saying for it.
int messageBoxSaying(HWND owner, std::string_view text, std::string_view caption, std::string_view said);

// Windows' high-contrast mode, as it stands now.
bool systemHighContrast();
// The system's colours or settings changed: tells the application when
// high contrast was turned on or off since it last looked.
void noteContrastMayHaveChanged();
// Where that is told; set by the application.
void setContrastListener(detail::ApplicationEvents* events);

} // namespace ui::win32
