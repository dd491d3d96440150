// SPDX-License-Identifier: MIT
// Looks at the running tela.exe from beside it, as another Windows program of
// the same desktop: what the window manager of Windows knows (places, styles,
// focus, the message box's texts), what the executable carries (icon, version),
// and, to reach the end of a game, a player that reads the board off the screen
// and says which key to type next. It never touches the game's memory or
// messages: the test script types the keys through the X server.
//
//   probe window            the form, its controls and the focused control
//   probe focus             the focused control only
//   probe box <seconds>     waits for the message box and describes it
//   probe exe <path>        the icon sizes, version and manifest of an exe
//   probe font              what "MS Sans Serif" at -11 and -21 becomes here
//   probe chase <seconds>   prints a, s, d or w whenever the player should turn
//                           towards the enemy, and "box" once the game-over box
//                           is up
//
// Failures go to stderr with status 1.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "probe: %s\n", what);
    std::exit(1);
}

std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size
        = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring textOf(HWND hwnd)
{
    // WM_GETTEXT crosses processes for the system's controls and for top-level
    // windows alike.
    wchar_t buffer[512] = {};
    SendMessageTimeoutW(hwnd, WM_GETTEXT, WPARAM(std::size(buffer)), reinterpret_cast<LPARAM>(buffer),
        SMTO_ABORTIFHUNG, 2000, nullptr);
    return buffer;
}

// A text on one line of the report: its line breaks as \n.
std::string oneLine(const std::wstring& text)
{
    std::string line;
    for (char ch : utf8(text)) {
        if (ch == '\n')
            line += "\\n";
        else if (ch != '\r')
            line += ch;
    }
    return line;
}

std::wstring classOf(HWND hwnd)
{
    wchar_t buffer[256] = {};
    GetClassNameW(hwnd, buffer, int(std::size(buffer)));
    return buffer;
}

// Polls every 50 ms until the window with this caption shows, or time is up.
HWND waitForWindow(const wchar_t* windowClass, const wchar_t* caption, int seconds)
{
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(seconds) * 1000;
    for (;;) {
        HWND hwnd = FindWindowW(windowClass, caption);
        if (hwnd && IsWindowVisible(hwnd))
            return hwnd;
        if (GetTickCount64() > deadline)
            return nullptr;
        Sleep(50);
    }
}

HWND form(int seconds = 20)
{
    HWND hwnd = waitForWindow(nullptr, L"tela", seconds);
    if (!hwnd)
        fail("no visible window \"tela\"");
    return hwnd;
}

std::vector<HWND> childrenOf(HWND parent)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

void printFocus(HWND top)
{
    GUITHREADINFO info {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &info))
        fail("cannot read the window's focus");
    if (!info.hwndFocus) {
        std::printf("focus none\n");
        return;
    }
    std::printf(
        "focus %s \"%s\"\n", utf8(classOf(info.hwndFocus)).c_str(), utf8(textOf(info.hwndFocus)).c_str());
}

int windowCommand()
{
    HWND top = form();
    RECT outer;
    GetWindowRect(top, &outer);
    RECT client;
    GetClientRect(top, &client);
    POINT origin {0, 0};
    ClientToScreen(top, &origin);
    const LONG style = GetWindowLongW(top, GWL_STYLE);
    std::printf("window %ld %ld %ld %ld\n", outer.left, outer.top, outer.right - outer.left,
        outer.bottom - outer.top);
    std::printf("client %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
    std::printf("style caption=%d sizable=%d sysmenu=%d minimize=%d maximize=%d\n",
        (style & WS_CAPTION) == WS_CAPTION, (style & WS_THICKFRAME) != 0, (style & WS_SYSMENU) != 0,
        (style & WS_MINIMIZEBOX) != 0, (style & WS_MAXIMIZEBOX) != 0);
    // The close button is where the title bar answers HTCLOSE; its middle is
    // the place to click.
    TITLEBARINFO title {};
    title.cbSize = sizeof title;
    if (GetTitleBarInfo(top, &title)) {
        const LONG y = (title.rcTitleBar.top + title.rcTitleBar.bottom) / 2;
        LONG first = -1;
        LONG last = -1;
        for (LONG x = title.rcTitleBar.left; x < title.rcTitleBar.right; ++x) {
            DWORD_PTR hit = HTNOWHERE;
            SendMessageTimeoutW(top, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000, &hit);
            if (hit == HTCLOSE) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        if (first >= 0)
            std::printf("close-button %ld %ld\n", (first + last) / 2, y);
    }
    // In z-order, which is the order Tab walks.
    for (HWND child : childrenOf(top)) {
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&r), 2);
        RECT inner;
        GetClientRect(child, &inner);
        const LONG childStyle = GetWindowLongW(child, GWL_STYLE);
        const LONG exStyle = GetWindowLongW(child, GWL_EXSTYLE);
        std::printf("child %s \"%s\" at %ld %ld size %ld %ld client %ld %ld visible=%d tabstop=%d sunken=%d "
                    "vscroll=%d\n",
            utf8(classOf(child)).c_str(), oneLine(textOf(child)).c_str(), r.left, r.top, r.right - r.left,
            r.bottom - r.top, inner.right, inner.bottom, (childStyle & WS_VISIBLE) != 0,
            (childStyle & WS_TABSTOP) != 0, (exStyle & WS_EX_CLIENTEDGE) != 0,
            (childStyle & WS_VSCROLL) != 0);
    }
    printFocus(top);
    return 0;
}

int boxCommand(int seconds)
{
    HWND box = waitForWindow(L"#32770", L":/", seconds);
    if (!box)
        fail("no message box \":/\"");
    std::printf("box \"%s\"\n", utf8(textOf(box)).c_str());
    HWND owner = GetWindow(box, GW_OWNER);
    std::printf("owner \"%s\" enabled=%d\n", owner ? utf8(textOf(owner)).c_str() : "",
        owner ? IsWindowEnabled(owner) != 0 : 0);
    int icons = 0;
    for (HWND child : childrenOf(box)) {
        if (!IsWindowVisible(child))
            continue;
        const std::wstring cls = classOf(child);
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        // The box keeps its icon control when it shows none, empty.
        if (_wcsicmp(cls.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
            RECT r;
            GetWindowRect(child, &r);
            DWORD_PTR icon = 0;
            SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 2000, &icon);
            if (icon && r.right > r.left && r.bottom > r.top)
                ++icons;
        } else if (_wcsicmp(cls.c_str(), L"Static") == 0)
            std::printf("text \"%s\"\n", utf8(textOf(child)).c_str());
        else if (_wcsicmp(cls.c_str(), L"Button") == 0)
            std::printf("button \"%s\"\n", utf8(textOf(child)).c_str());
    }
    std::printf("icons %d\n", icons);
    return 0;
}

// --- What the executable carries ------------------------------------------------------

#pragma pack(push, 2)
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colors;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
struct IconGroup {
    WORD reserved;
    WORD type;
    WORD count;
    IconGroupEntry entries[1];
};
#pragma pack(pop)

BOOL CALLBACK firstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    *reinterpret_cast<LPCWSTR*>(found) = name;
    return FALSE;
}

int exeCommand(const wchar_t* path)
{
    HMODULE exe = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!exe)
        fail("cannot open the executable");

    LPCWSTR group = nullptr;
    EnumResourceNamesW(exe, RT_GROUP_ICON, firstName, reinterpret_cast<LONG_PTR>(&group));
    if (!group)
        fail("the executable has no icon");
    if (IS_INTRESOURCE(group))
        std::printf("icon-group %u\n", unsigned(reinterpret_cast<ULONG_PTR>(group)));
    HRSRC found = FindResourceW(exe, group, RT_GROUP_ICON);
    const auto* dir = static_cast<const IconGroup*>(LockResource(LoadResource(exe, found)));
    for (WORD i = 0; i < dir->count; ++i) {
        const IconGroupEntry& e = dir->entries[i];
        // The image itself says whether its 32 bits carry an alpha channel.
        HRSRC image = FindResourceW(exe, MAKEINTRESOURCEW(e.id), RT_ICON);
        const auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(exe, image)));
        bool alpha = false;
        if (header && header->biSize >= sizeof(BITMAPINFOHEADER) && header->biBitCount == 32) {
            const auto* pixels = reinterpret_cast<const BYTE*>(header) + header->biSize;
            const int count = header->biWidth * (header->biHeight / 2);
            for (int p = 0; p < count && !alpha; ++p)
                alpha = pixels[p * 4 + 3] != 0 && pixels[p * 4 + 3] != 255;
        }
        std::printf("icon %dx%d %u-bit%s\n", e.width ? e.width : 256, e.height ? e.height : 256,
            unsigned(e.bitCount), alpha ? " alpha" : "");
    }

    HRSRC manifest = FindResourceW(exe, MAKEINTRESOURCEW(1), RT_MANIFEST);
    if (manifest) {
        const auto* text = static_cast<const char*>(LockResource(LoadResource(exe, manifest)));
        const std::string xml(text, SizeofResource(exe, manifest));
        std::printf("manifest common-controls-6=%d\n",
            xml.find("Microsoft.Windows.Common-Controls") != std::string::npos);
        // The text of each element the test looks for, one line each.
        for (const char* element : {"requestedExecutionLevel", "supportedOS", "dpiAware", "dpiAwareness"}) {
            const std::string open = std::string("<") + element;
            for (std::size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
                const std::size_t end = xml.find('>', at);
                if (end == std::string::npos)
                    break;
                const char after = xml[at + open.size()];
                if (after != ' ' && after != '>' && after != '/')
                    continue;
                std::string line = xml.substr(at + 1, end - at - 1);
                if (xml[end - 1] != '/') {
                    const std::size_t close = xml.find('<', end);
                    line += " = " + xml.substr(end + 1, close - end - 1);
                } else {
                    line.pop_back();
                }
                std::printf("manifest %s\n", line.c_str());
            }
        }
    } else {
        std::printf("manifest none\n");
    }
    FreeLibrary(exe);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    if (!size)
        fail("the executable has no version information");
    std::vector<BYTE> info(size);
    GetFileVersionInfoW(path, 0, size, info.data());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
        std::printf("version %u.%u.%u.%u\n", unsigned(HIWORD(fixed->dwFileVersionMS)),
            unsigned(LOWORD(fixed->dwFileVersionMS)), unsigned(HIWORD(fixed->dwFileVersionLS)),
            unsigned(LOWORD(fixed->dwFileVersionLS)));
    for (const wchar_t* key : {L"ProductName", L"FileDescription", L"OriginalFilename", L"CompanyName",
             L"LegalCopyright", L"Comments"}) {
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        wchar_t* value = nullptr;
        if (VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) && value)
            std::printf("%s \"%s\"\n", utf8(key).c_str(), utf8(value).c_str());
    }
    return 0;
}

int fontCommand()
{
    HDC screen = GetDC(nullptr);
    for (int height : {-11, -21}) {
        HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
            L"MS Sans Serif");
        HGDIOBJ saved = SelectObject(screen, font);
        wchar_t face[LF_FACESIZE] = {};
        GetTextFaceW(screen, LF_FACESIZE, face);
        TEXTMETRICW metrics {};
        GetTextMetricsW(screen, &metrics);
        std::printf("font %d \"%s\" height %ld internal-leading %ld\n", height, utf8(face).c_str(),
            metrics.tmHeight, metrics.tmInternalLeading);
        SelectObject(screen, saved);
        DeleteObject(font);
    }
    std::printf("ppi %d\n", GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    return 0;
}

// --- A player that chases the enemy ---------------------------------------------------

constexpr int cols = 20;
constexpr int rows = 18;
constexpr int pitch = 19; // an 18-pixel cell and its grid line
constexpr int side = 18;

// The grid's client area as it is on the screen now.
class Screen {
public:
    explicit Screen(HWND grid)
        : grid_(grid)
    {
        BITMAPINFO bmi {};
        bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
        bmi.bmiHeader.biWidth = width;
        bmi.bmiHeader.biHeight = -height;
        bmi.bmiHeader.biPlanes = 1;
        bmi.bmiHeader.biBitCount = 32;
        bmi.bmiHeader.biCompression = BI_RGB;
        screen_ = GetDC(nullptr);
        memory_ = CreateCompatibleDC(screen_);
        bitmap_
            = CreateDIBSection(screen_, &bmi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        saved_ = SelectObject(memory_, bitmap_);
    }
    ~Screen()
    {
        SelectObject(memory_, saved_);
        DeleteObject(bitmap_);
        DeleteDC(memory_);
        ReleaseDC(nullptr, screen_);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool take()
    {
        POINT origin {0, 0};
        if (!ClientToScreen(grid_, &origin))
            return false;
        return BitBlt(memory_, 0, 0, width, height, screen_, origin.x, origin.y, SRCCOPY) != 0;
    }

    // RGB of a pixel of the grid's client area.
    DWORD at(int x, int y) const { return bits_[y * width + x] & 0xFFFFFF; }

    // The inside of a cell, without its outermost ring where the focus frame
    // goes.
    std::vector<DWORD> cell(int c, int r) const
    {
        std::vector<DWORD> pixels;
        for (int y = 1; y < side - 1; ++y)
            for (int x = 1; x < side - 1; ++x)
                pixels.push_back(at(c * pitch + x, r * pitch + y));
        return pixels;
    }

    static constexpr int width = cols * pitch;
    static constexpr int height = rows * pitch;

private:
    HWND grid_;
    HDC screen_ = nullptr;
    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ saved_ = nullptr;
    DWORD* bits_ = nullptr;
};

struct Cell {
    int c = -1;
    int r = -1;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The grid is the form's control with the sunken edge that is not an edit.
HWND gridOf(HWND top)
{
    for (HWND child : childrenOf(top))
        if ((GetWindowLongW(child, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)
            && _wcsicmp(classOf(child).c_str(), L"Edit") != 0)
            return child;
    fail("the form has no grid");
}

// The key that takes the player one step along a shortest way to the target.
char stepTowards(const std::array<bool, cols * rows>& wall, Cell player, Cell target)
{
    std::array<int, cols * rows> distance;
    distance.fill(-1);
    std::deque<Cell> queue {target};
    distance[std::size_t(target.r * cols + target.c)] = 0;
    const int dc[4] = {-1, 1, 0, 0};
    const int dr[4] = {0, 0, -1, 1};
    while (!queue.empty()) {
        const Cell at = queue.front();
        queue.pop_front();
        for (int k = 0; k < 4; ++k) {
            const Cell next {at.c + dc[k], at.r + dr[k]};
            if (next.c < 0 || next.c >= cols || next.r < 0 || next.r >= rows)
                continue;
            const std::size_t i = std::size_t(next.r * cols + next.c);
            if (wall[i] || distance[i] >= 0)
                continue;
            distance[i] = distance[std::size_t(at.r * cols + at.c)] + 1;
            queue.push_back(next);
        }
    }
    const char keys[4] = {'a', 'd', 'w', 's'};
    char best = 0;
    int bestDistance = 1 << 30;
    for (int k = 0; k < 4; ++k) {
        const Cell next {player.c + dc[k], player.r + dr[k]};
        if (next.c < 0 || next.c >= cols || next.r < 0 || next.r >= rows)
            continue;
        const int d = distance[std::size_t(next.r * cols + next.c)];
        if (d >= 0 && d < bestDistance) {
            bestDistance = d;
            best = keys[k];
        }
    }
    return best;
}

// The enemy walks at random, the player one cell a tick: heading for where the
// enemy stands now, each time the picture changes, catches it within a minute
// or so. Walking onto it ends the game.
int chaseCommand(int seconds)
{
    HWND top = form();
    HWND grid = gridOf(top);
    Screen screen(grid);
    const DWORD enemyColor = 0x4B0A94; // red 75, green 10, blue 148, as the DIB lays it out

    // The first picture, taken before any key: the player's mark at (10,0) and a
    // wall at (5,0) are the patterns to look for.
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(seconds) * 1000;
    std::vector<DWORD> playerLook;
    std::vector<DWORD> wallLook;
    for (;;) {
        if (GetTickCount64() > deadline)
            fail("the board never showed");
        if (screen.take()) {
            playerLook = screen.cell(10, 0);
            wallLook = screen.cell(5, 0);
            // Painted: the two cells differ from each other and from the blank.
            if (playerLook != wallLook && playerLook != screen.cell(10, 1) && playerLook != screen.cell(9, 0))
                break;
        }
        Sleep(20);
    }
    std::array<bool, cols * rows> wall {};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            wall[std::size_t(r * cols + c)] = screen.cell(c, r) == wallLook;

    Cell player {10, 0};
    Cell enemy;
    char said = 0;
    ULONGLONG saidAt = 0;
    while (GetTickCount64() < deadline) {
        if (waitForWindow(L"#32770", L":/", 0)) {
            std::printf("box\n");
            std::fflush(stdout);
            return 0;
        }
        if (screen.take()) {
            std::optional<Cell> seenPlayer;
            std::optional<Cell> seenEnemy;
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < cols; ++c) {
                    if (screen.at(c * pitch + side / 2, r * pitch + side / 2) == enemyColor
                        && screen.at(c * pitch + 2, r * pitch + 2) == enemyColor)
                        seenEnemy = Cell {c, r};
                    else if (screen.cell(c, r) == playerLook)
                        seenPlayer = Cell {c, r};
                }
            }
            // The enemy standing on the player hides it: it is where it was.
            if (seenPlayer)
                player = *seenPlayer;
            if (seenEnemy)
                enemy = *seenEnemy;
            if (enemy.c >= 0) {
                const char key = stepTowards(wall, player, enemy);
                // Said again now and then, in case a key went astray.
                if (key && (key != said || GetTickCount64() - saidAt > 1500)) {
                    std::printf("%c\n", key);
                    std::fflush(stdout);
                    said = key;
                    saidAt = GetTickCount64();
                }
            }
        }
        Sleep(20);
    }
    fail("no game-over box in time");
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"window")
        return windowCommand();
    if (command == L"focus") {
        printFocus(form());
        return 0;
    }
    if (command == L"box" && argc > 2)
        return boxCommand(_wtoi(argv[2]));
    if (command == L"exe" && argc > 2)
        return exeCommand(argv[2]);
    if (command == L"font")
        return fontCommand();
    if (command == L"chase" && argc > 2)
        return chaseCommand(_wtoi(argv[2]));
    std::fprintf(
        stderr, "usage: probe window | focus | box <seconds> | exe <path> | font | chase <seconds>\n");
    return 2;
}
