// SPDX-License-Identifier: MIT
// The web back end's inside: the calls into the page (web_glue.js), the event
// the page queues, and the registry that routes each event to its object.
#pragma once

#include "ui/native.h"

#include <string>
#include <string_view>

namespace ui::web {

// What the page queues, as web_glue.js writes it.
enum class EventKind : int {
    None = 0,
    Timer = 1,
    KeyDown = 2,
    MouseDown = 3,
    MouseMove = 4,
    MouseUp = 5,
    Focus = 6,
    Click = 7,
    Tab = 8,
    Activated = 9,
    BoxClosed = 10,
    Rescaled = 11,
    ContrastChanged = 12,
};

struct Event {
    EventKind kind = EventKind::None;
    int target = 0;
    int a = 0;
    int b = 0;
    int shift = 0;
    // The text the key press gave, up to four code points, ended by 0.
    char32_t text[4] = {};
};
static_assert(sizeof(Event) == 9 * 4, "web_glue.js writes the event as nine 32-bit words");

// Whatever the page sends events to: every native object of this back end.
class Target {
public:
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    int id() const { return id_; }
    virtual void handle(const Event& event) = 0;

protected:
    // Takes an id of its own, which the page's element goes by.
    Target();
    // Gives the id back and takes the element off the page.
    ~Target();

private:
    int id_;
};

// Runs what the page queues, one event at a time, until `done` is set or the
// application quits. Waits, suspended, whenever the queue is empty, and first
// paints what asked for it.
void pump(const bool& done);

// The id of a form this back end made, which its children's elements go in.
int formId(const detail::NativeForm& form);

// What paints itself when the program is about to wait: a grid with a part
// to repaint.
class Painter {
public:
    virtual void paintPending() = 0;

protected:
    ~Painter() = default;
};
// Asks for paintPending before the program next waits, once however often
// asked; a painter that goes away must unschedule itself.
void schedulePaint(Painter& painter);
void unschedulePaint(Painter& painter);

// The CSS font list for one of our fonts, and its size in CSS pixels.
std::string cssFamilies(const TFont& font);
int cssPixels(const TFont& font);

// The classic sizable frame and caption, which the page does not draw but the
// form's outer size includes.
inline constexpr int frameWidth = 4;
inline constexpr int captionHeight = 19;

// The last caption a label showed, which the page's end line repeats: the
// score, once the form is gone.
extern std::string lastLabelCaption;

// What assistive technology reads of the page, and forced colours: each
// native object hands its part of the layer's description on (web_access.cpp).
class ContrastWatch final : public Target {
public:
    explicit ContrastWatch(detail::ApplicationEvents& events);
    void start();
    void handle(const Event& event) override;

private:
    detail::ApplicationEvents& events_;
};
bool forcedColors();
TColor schemeColor(TColor color);
void accessName(int id, std::string_view name);
void accessDescription(int id, std::string_view description);
void accessCaption(int id, std::string_view caption);
void accessAnnounce(std::string_view text, TLiveSetting politeness);
void accessLiveSetting(int id, TLiveSetting setting);
void accessLiveChanged(int id, std::string_view spoken);
void accessCells(int id, const detail::GridEvents& grid, std::span<const detail::GridCell> cells);
void accessCurrent(int id, const detail::GridEvents& grid);
void accessBox(int id);
void accessEnded();

} // namespace ui::web

// The page's side, web_glue.js.
extern "C" {
void tela_web_constant(const char* group, int groupLength, const char* name, int nameLength, int value);
double tela_web_now();
void tela_web_start();
void tela_web_wait(ui::web::Event* out);
void tela_web_end(const char* message, int length, const char* link, int linkLength);
void tela_web_form_create(int id);
void tela_web_form_show(int id, int visible);
void tela_web_form_activate(int id);
void tela_web_form_caption(const char* text, int length);
void tela_web_form_client(int id, int width, int height);
void tela_web_form_color(int id, ui::TColor color);
void tela_web_destroy(int id);
void tela_web_bounds(int id, int left, int top, int width, int height);
void tela_web_move(int id, int left, int top);
void tela_web_visible(int id, int visible);
void tela_web_focus(int id);
void tela_web_font(int id, const char* family, int familyLength, int size, ui::TColor color);
void tela_web_text(int id, const char* text, int length);
void tela_web_label_create(int form, int id);
void tela_web_measure(int id, int* out);
void tela_web_button_create(int form, int id);
void tela_web_memo_create(int form, int id);
void tela_web_memo_lines(int id, const char* text, int length, int append);
void tela_web_memo_scroll_bar(int id, int on);
void tela_web_grid_create(int form, int id);
void tela_web_grid_bounds(int id, int left, int top, int width, int height);
void tela_web_paint_begin(int id, int left, int top, int right, int bottom);
void tela_web_paint_end(int id);
void tela_web_fill(int id, int left, int top, int width, int height, ui::TColor color);
void tela_web_canvas_font(int id, const char* font, int length);
void tela_web_draw_text(int id, int x, int y, const char* text, int length, ui::TColor color);
void tela_web_focus_frame(int id, int left, int top, int right, int bottom);
void tela_web_timer_create(int id);
void tela_web_timer_arm(int id, int delay);
void tela_web_timer_cancel(int id);
void tela_web_timer_destroy(int id);
void tela_web_box_open(
    int id, const char* text, int textLength, const char* caption, int captionLength, int owner);
}
