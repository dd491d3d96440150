// SPDX-License-Identifier: MIT
// A screen reader's view of the running tela.exe, from another process: what
// Microsoft Active Accessibility hands out for its windows, and the events a
// reader's hook hears. It never touches the game's memory; to move the
// reading cursor it posts key presses to the grid, as the keyboard would.
//
//   msaa_client table    the board as a table: its role, size, and each
//                        row's cell names; the player's and the current cell
//   msaa_client events   presses Down and then F2, and reports what was heard:
//                        the focus on a cell, cells renamed, live regions and
//                        the text of each, and the score's name
//
// Failures go to stderr with status 1.
#include "tests/win32/msaa_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, HRESULT hr = S_OK)
{
    std::fprintf(stderr, "msaa_client: %s (0x%08lx)\n", what, static_cast<unsigned long>(hr));
    std::exit(1);
}

using msaa::child;
using msaa::heard;
using msaa::Heard;

template <class T> T must(const std::optional<T>& answer, const char* what)
{
    if (!answer)
        fail(what);
    return *answer;
}

HWND form()
{
    for (int i = 0; i < 400; ++i) {
        HWND hwnd = FindWindowW(nullptr, L"tela");
        if (hwnd && IsWindowVisible(hwnd))
            return hwnd;
        Sleep(50);
    }
    fail("no visible window \"tela\"");
}

HWND gridOf(HWND top)
{
    HWND grid = FindWindowExW(top, nullptr, L"TelaGrid", nullptr);
    if (!grid)
        fail("no grid window in \"tela\"");
    return grid;
}

IAccessible* accessibleOf(HWND hwnd)
{
    msaa::Accessible object;
    if (!msaa::accessibleOf(hwnd, object))
        fail("AccessibleObjectFromWindow failed");
    return std::exchange(object.object, nullptr);
}

std::string nameOf(IAccessible* object, LONG id)
{
    return must(msaa::nameOf(object, id), "get_accName failed");
}

LONG roleOf(IAccessible* object, LONG id)
{
    return must(msaa::roleOf(object, id), "get_accRole failed");
}

const char* roleWord(LONG role)
{
    switch (role) {
    case ROLE_SYSTEM_TABLE: return "table";
    case ROLE_SYSTEM_CELL: return "cell";
    case ROLE_SYSTEM_STATICTEXT: return "text";
    case ROLE_SYSTEM_CLIENT: return "client";
    default: return "other";
    }
}

int tableCommand()
{
    HWND grid = gridOf(form());
    IAccessible* table = accessibleOf(grid);
    std::printf("role %s\n", roleWord(roleOf(table, CHILDID_SELF)));
    std::printf("name %s\n", nameOf(table, CHILDID_SELF).c_str());
    LONG count = 0;
    const HRESULT hr = table->get_accChildCount(&count);
    if (FAILED(hr))
        fail("get_accChildCount failed", hr);
    std::printf("children %ld\n", static_cast<long>(count));
    // The grid's columns: the cells of a row lie side by side on the screen.
    LONG columns = 0;
    LONG firstY = 0;
    for (LONG id = 1; id <= count; ++id) {
        LONG x = 0, y = 0, w = 0, h = 0;
        if (FAILED(table->accLocation(&x, &y, &w, &h, child(id))))
            fail("accLocation failed");
        if (id == 1)
            firstY = y;
        if (y != firstY)
            break;
        ++columns;
    }
    std::printf("columns %ld\n", static_cast<long>(columns));
    bool cells = true;
    for (LONG id = 1; id <= count; ++id)
        cells = cells && roleOf(table, id) == ROLE_SYSTEM_CELL;
    std::printf("cells %s\n", cells ? "all" : "not all");
    for (LONG row = 0; columns > 0 && row < count / columns; ++row) {
        std::string line;
        for (LONG col = 0; col < columns; ++col) {
            const std::string name = nameOf(table, row * columns + col + 1);
            line += (col ? " " : "") + name;
            if (name == "you")
                std::printf("you %ld %ld\n", static_cast<long>(col + 1), static_cast<long>(row + 1));
        }
        std::printf("row %ld %s\n", static_cast<long>(row + 1), line.c_str());
    }
    if (const auto focus = msaa::focusOf(table))
        std::printf("focus %ld\n", static_cast<long>(*focus));
    else
        std::printf("focus none\n");
    table->Release();
    return 0;
}

void pumpFor(DWORD ms)
{
    const ULONGLONG end = GetTickCount64() + ms;
    while (GetTickCount64() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

std::string windowName(HWND hwnd)
{
    IAccessible* object = accessibleOf(hwnd);
    std::string name = nameOf(object, CHILDID_SELF);
    object->Release();
    return name;
}

int eventsCommand()
{
    HWND top = form();
    HWND grid = gridOf(top);
    DWORD process = 0;
    GetWindowThreadProcessId(top, &process);
    HWINEVENTHOOK hook = msaa::listen(process);
    if (!hook)
        fail("SetWinEventHook failed");

    msaa::postKey(grid, VK_DOWN);
    pumpFor(500);
    for (const Heard& h : heard)
        if (h.event == EVENT_OBJECT_FOCUS && h.hwnd == grid && h.object == OBJID_CLIENT && h.child > 0)
            std::printf("focus cell %ld\n", static_cast<long>(h.child));
    // A tick renames the cells the enemy left and entered; its dice may keep
    // it where it is for a few ticks.
    const auto renamed = [&] {
        return std::any_of(heard.begin(), heard.end(), [&](const Heard& h) {
            return h.event == EVENT_OBJECT_NAMECHANGE && h.hwnd == grid && h.object == OBJID_CLIENT
                && h.child > 0;
        });
    };
    for (int i = 0; i < 50 && !renamed(); ++i)
        pumpFor(100);
    std::printf("renamed cells %s\n", renamed() ? "some" : "none");

    heard.clear();
    msaa::postKey(grid, VK_F1 + 1);
    pumpFor(800);
    std::vector<HWND> regions;
    for (const Heard& h : heard)
        if (h.event == msaa::liveRegionChanged && h.object == OBJID_CLIENT)
            if (std::find(regions.begin(), regions.end(), h.hwnd) == regions.end())
                regions.push_back(h.hwnd);
    for (HWND region : regions)
        std::printf("live \"%s\"\n", windowName(region).c_str());

    HWND label = FindWindowExW(top, nullptr, L"Static", nullptr);
    if (!label)
        fail("no Static in \"tela\"");
    std::printf("label \"%s\"\n", windowName(label).c_str());
    UnhookWinEvent(hook);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        fail("usage: msaa_client table|events");
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (std::wcscmp(argv[1], L"table") == 0)
        return tableCommand();
    if (std::wcscmp(argv[1], L"events") == 0)
        return eventsCommand();
    fail("unknown command");
}
