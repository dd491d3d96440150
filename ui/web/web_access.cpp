// SPDX-License-Identifier: MIT
// What the page tells assistive technology, mapped from the layer's
// description onto WAI-ARIA by web_access.js, and the system colours of
// forced colours. Nothing here decides what is said: the form does.
#include "ui/web/web_native.h"

#include <array>

extern "C" {
void tela_access_start(int watch, int kind);
int tela_access_forced();
void tela_access_colours(ui::TColor* out);
void tela_access_name(int id, const char* text, int length);
void tela_access_description(int id, const char* text, int length);
void tela_access_language(int id, const char* text, int length);
void tela_access_announce(const char* text, int length, int assertive);
void tela_access_live_setting(int id, int setting);
void tela_access_live(int id, const char* text, int length);
int tela_access_grid_shape(int id, int cols, int rows);
void tela_access_cell(int id, int index, const char* text, int length);
void tela_access_current(int id, int index);
void tela_access_box(int id);
void tela_access_ended();
}

namespace ui::web {

namespace {

// The CSS system colours web_access.js resolves, in its order.
enum System { Canvas, CanvasText, Highlight, HighlightText, ButtonFace, ButtonText, GrayText, systemCount };

struct Scheme {
    bool forced = false;
    std::array<TColor, systemCount> colours {};
};
Scheme scheme;

void sendCell(int id, const detail::GridEvents& grid, const detail::GridShape& shape, detail::GridCell cell)
{
    const std::string name = grid.AccessibleCellName(cell.col, cell.row);
    tela_access_cell(id, shape.indexOf(cell), name.data(), int(name.size()));
}

void readScheme()
{
    scheme.forced = tela_access_forced() != 0;
    if (scheme.forced)
        tela_access_colours(scheme.colours.data());
}

// Words of the program's that are not in the page's language, and theirs: a
// reader says them in the wrong voice otherwise.
struct Foreign {
    std::string_view text;
    std::string_view language;
};
constexpr Foreign foreignWords[] = {{"fechar", "pt"}};

// Makes the grid's rows and cells where its shape is new to the page, with
// every cell's name and the current cell; says whether it did.
bool syncShape(int id, const detail::GridEvents& grid)
{
    const detail::GridShape shape = grid.AccessibleShape();
    if (!tela_access_grid_shape(id, shape.cols, shape.rows))
        return false;
    for (int index = 0; index < shape.count(); ++index)
        sendCell(id, grid, shape, *shape.cellAt(index));
    tela_access_current(id, shape.indexOf(shape.current));
    return true;
}

} // namespace

ContrastWatch::ContrastWatch(detail::ApplicationEvents& events)
    : events_(events)
{
}

void ContrastWatch::start()
{
    tela_access_start(id(), int(EventKind::ContrastChanged));
    readScheme();
}

void ContrastWatch::handle(const Event& event)
{
    if (event.kind != EventKind::ContrastChanged)
        return;
    readScheme();
    events_.ContrastChanged();
}

bool forcedColors()
{
    return scheme.forced;
}

TColor schemeColor(TColor color)
{
    if (!scheme.forced || !IsSystemColor(color))
        return ClassicColor(color);
    const auto& c = scheme.colours;
    switch (color) {
    case clWindow: return c[Canvas];
    case clWindowText:
    case clWindowFrame: return c[CanvasText];
    case clHighlight: return c[Highlight];
    case clHighlightText: return c[HighlightText];
    case clBtnText:
    case clBtnShadow:
    case cl3DDkShadow: return c[ButtonText];
    case clGrayText: return c[GrayText];
    default: return c[ButtonFace];
    }
}

void accessName(int id, std::string_view name)
{
    tela_access_name(id, name.data(), int(name.size()));
}

void accessDescription(int id, std::string_view description)
{
    tela_access_description(id, description.data(), int(description.size()));
}

void accessCaption(int id, std::string_view caption)
{
    std::string_view language;
    for (const Foreign& word : foreignWords)
        if (word.text == caption)
            language = word.language;
    tela_access_language(id, language.data(), int(language.size()));
}

void accessAnnounce(std::string_view text, TLiveSetting politeness)
{
    tela_access_announce(text.data(), int(text.size()), politeness == TLiveSetting::Assertive);
}

void accessLiveSetting(int id, TLiveSetting setting)
{
    tela_access_live_setting(id, int(setting));
}

void accessLiveChanged(int id, std::string_view spoken)
{
    tela_access_live(id, spoken.data(), int(spoken.size()));
}

void accessCells(int id, const detail::GridEvents& grid, std::span<const detail::GridCell> cells)
{
    if (syncShape(id, grid))
        return;
    const detail::GridShape shape = grid.AccessibleShape();
    for (const detail::GridCell& cell : cells)
        sendCell(id, grid, shape, cell);
}

void accessCurrent(int id, const detail::GridEvents& grid)
{
    if (syncShape(id, grid))
        return;
    const detail::GridShape shape = grid.AccessibleShape();
    tela_access_current(id, shape.indexOf(shape.current));
}

void accessBox(int id)
{
    tela_access_box(id);
}

void accessEnded()
{
    tela_access_ended();
}

} // namespace ui::web
