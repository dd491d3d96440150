// SPDX-License-Identifier: MIT
// A screen reader's side of Microsoft Active Accessibility, for the tests that
// read the game through it, in its process or from another: the objects the
// windows hand out and what they answer, and the events a reader's
// out-of-context hook hears. Include it after the layer's headers: it brings
// <windows.h>, whose macros the layer's names must not meet.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <ole2.h>
#include <oleacc.h>

#include <optional>
#include <string>
#include <vector>

namespace msaa {

inline VARIANT child(LONG id)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

inline std::string utf8(const wchar_t* text, int length)
{
    if (!text || length <= 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

// The text of a string the caller owns, which it frees.
inline std::string take(BSTR text)
{
    std::string out = text ? utf8(text, int(SysStringLen(text))) : std::string();
    SysFreeString(text);
    return out;
}

// An IAccessible, released at the end of the scope.
struct Accessible {
    IAccessible* object = nullptr;
    Accessible() = default;
    Accessible(const Accessible&) = delete;
    Accessible& operator=(const Accessible&) = delete;
    ~Accessible()
    {
        if (object)
            object->Release();
    }
    IAccessible* operator->() const { return object; }
};

// The object a window's client area hands out.
inline bool accessibleOf(HWND hwnd, Accessible& out)
{
    return SUCCEEDED(AccessibleObjectFromWindow(
               hwnd, DWORD(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&out.object)))
        && out.object;
}

// What an object answers of itself (CHILDID_SELF) or of a child; none where
// it refuses.
inline std::optional<std::string> nameOf(IAccessible* object, LONG id)
{
    BSTR text = nullptr;
    if (FAILED(object->get_accName(child(id), &text)))
        return std::nullopt;
    return take(text);
}

inline std::optional<std::string> descriptionOf(IAccessible* object, LONG id)
{
    BSTR text = nullptr;
    if (FAILED(object->get_accDescription(child(id), &text)))
        return std::nullopt;
    return take(text);
}

inline std::optional<LONG> roleOf(IAccessible* object, LONG id)
{
    VARIANT role;
    VariantInit(&role);
    if (FAILED(object->get_accRole(child(id), &role)) || role.vt != VT_I4)
        return std::nullopt;
    return role.lVal;
}

inline std::optional<LONG> stateOf(IAccessible* object, LONG id)
{
    VARIANT state;
    VariantInit(&state);
    if (FAILED(object->get_accState(child(id), &state)) || state.vt != VT_I4)
        return std::nullopt;
    return state.lVal;
}

// The child with the focus; none where the focus is elsewhere.
inline std::optional<LONG> focusOf(IAccessible* object)
{
    VARIANT focus;
    VariantInit(&focus);
    if (FAILED(object->get_accFocus(&focus)) || focus.vt != VT_I4)
        return std::nullopt;
    return focus.lVal;
}

// Windows 8's event for a live region's change; the headers have it only for
// programs that require Windows 8.
constexpr DWORD liveRegionChanged = 0x8019;

// What a reader's out-of-context hook heard. The hook runs while the thread
// waits for messages.
struct Heard {
    DWORD event;
    HWND hwnd;
    LONG object;
    LONG child;
    // The window's text as the event came: a live region's words.
    std::string text;
    HWND root;
};
inline std::vector<Heard> heard;

inline void CALLBACK onEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG childId, DWORD, DWORD)
{
    wchar_t text[256] = {};
    const int length = hwnd ? GetWindowTextW(hwnd, text, 256) : 0;
    heard.push_back(
        {event, hwnd, object, childId, utf8(text, length), hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr});
}

// The events of one process, from now on, until the hook is dropped.
inline HWINEVENTHOOK listen(DWORD process)
{
    return SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, onEvent, process, 0, WINEVENT_OUTOFCONTEXT);
}

// A key pressed and released on a window, as the keyboard posts it.
inline void postKey(HWND hwnd, int key)
{
    const UINT scan = MapVirtualKeyW(UINT(key), MAPVK_VK_TO_VSC);
    PostMessageW(hwnd, WM_KEYDOWN, WPARAM(key), LPARAM(1 | (scan << 16)));
    PostMessageW(hwnd, WM_KEYUP, WPARAM(key), LPARAM(1 | (scan << 16) | (3u << 30)));
}

} // namespace msaa
