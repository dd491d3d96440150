// SPDX-License-Identifier: MIT
// The headless back end as tests drive it: a window system in memory, a clock
// that moves only when told, and a user who types, clicks and answers boxes.
//
// Nothing here waits. Where a real platform would block (a box nobody answers,
// a loop with nothing to do), this says so by throwing Failure.
#pragma once

#include "ui/forms.h"
#include "ui/grids.h"
#include "ui/sound.h"
#include "ui/stdctrls.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ui::headless {

// A test asked for what the platform cannot do, or would wait for ever.
class Failure : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// --- Pixels -------------------------------------------------------------------

// Pictures hold colours as the classic scheme has them (ClassicColor).

// What a pixel holds before anything paints it.
constexpr TColor unpainted = RGBColor(0xFF, 0x00, 0xFF);

// Text is drawn as one solid box a character, this wide and `em` tall, with a
// pixel between boxes; a space is a gap of the same width. `em` is the font's
// height in pixels (there is no leading).
int em(const TFont& font);
int glyphWidth(const TFont& font);
int textWidth(std::string_view text, const TFont& font);

struct TextDraw {
    int x = 0;
    int y = 0;
    std::string text;
    TColor color = 0;

    friend bool operator==(const TextDraw&, const TextDraw&) = default;
};

// A grid's client area as painted: resolved colours, row after row, and every
// text drawn on it in the order drawn.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<TColor> pixels;
    std::vector<TextDraw> texts;

    TColor at(int x, int y) const { return pixels.at(std::size_t(y * width + x)); }
    // The first draw of exactly this text, if any.
    const TextDraw* drawOf(std::string_view text) const
    {
        for (const TextDraw& draw : texts)
            if (draw.text == text)
                return &draw;
        return nullptr;
    }
};

// The grid's client area lies inside its sunken edge, this wide.
constexpr int gridEdge = detail::gridEdgeWidth;

// The client area of the grid painted afresh.
Picture grab(const TStringGrid& grid);
// The whole grid painted afresh, its sunken edge around the client area.
Picture grabWhole(const TStringGrid& grid);
// What the screen shows of the grid: painted whole when its window first
// shows, then only where the grid asked for a repaint, each time the loop runs
// its pending work. Its texts are those of the last repaint.
const Picture& screen(const TStringGrid& grid);
// How many times the grid has asked for a repaint.
int repaintRequests(const TStringGrid& grid);
bool doubleBuffered(const TStringGrid& grid);

// --- Native state ----------------------------------------------------------------

// Whether the native object shows: its own flag, and its form's.
bool showing(const TControl& control);
const std::string& caption(const TControl& control);
TColor color(const TForm& form);
const TFont& font(const TControl& control);
const std::vector<std::string>& lines(const TMemo& memo);
bool verticalScrollBar(const TMemo& memo);

// The active window, and the control the platform's focus is on: the focused
// control of the active window, if any.
bool isActive(const TForm& form);
bool hasFocus(const TControl& control);

// --- The user ---------------------------------------------------------------------

// Makes the form the active window, as a click on its title bar would. A window
// also becomes active, as a window manager makes it, when the loop next runs
// after it shows.
void activate(TForm& form);
// A key press in `form`, which must be the active window, with the text the
// platform gives it. Tab and Shift+Tab go to the form; other keys to the
// control with the focus. While a box is open the keys go to the box.
void typeKey(TForm& form, int virtualKey, TShiftState shift, std::u32string_view platformText);
// The same with the text of a US keyboard on X11: letters, digits, space,
// Enter, Escape and Backspace type, Ctrl+letter its control character, and
// Delete U+007F.
void typeKey(TForm& form, int virtualKey, TShiftState shift = 0);
// The left button pressed and let go at (x, y) of the control's client area,
// which must show. The click activates its window and gives the control the
// focus, if it takes any; while a box is open it goes nowhere.
void click(const TControl& control, int x, int y, TShiftState shift = 0);
void mouseDown(const TStringGrid& grid, int x, int y, TShiftState shift = 0);
void mouseMove(const TStringGrid& grid, int x, int y, TShiftState shift = 0);
void mouseUp(const TStringGrid& grid, int x, int y, TShiftState shift = 0);
// The title bar's close button.
void requestClose(TForm& form);
// The system asks the program to end, as SIGTERM does on Linux.
void requestEnd();
// Another program destroys the form's window.
void destroyWindow(TForm& form);
// The part of the screen windows may cover, in layout pixels; empty (the
// default) for no screen, where forms stay as they are laid out.
void setWorkArea(const TRect& area);
// The platform's high-contrast setting, as the user turns it on or off. The
// pictures keep the classic scheme's colours for the system colours.
void setHighContrast(bool on);

struct Box {
    std::string text;
    std::string caption;
    // The form whose native window owns the box, if any.
    const detail::NativeForm* owner = nullptr;
    // What the handler that opened it had just said, for the box to carry.
    std::string said;
};
// Called with each box as it opens; the box is dismissed when it returns. It
// runs inside the box's own loop, so it may type, click and advance the clock.
// Each application starts with none; a box with none is a Failure.
void answerBoxes(std::function<void(const Box&)> answerer);
// Every box opened since the application was made.
const std::vector<Box>& boxes();
bool boxOpen();

// --- What assistive technology is told -------------------------------------------

struct Notice {
    enum class Kind {
        // A grid's cells whose names may have changed, once per handler.
        CellsChanged,
        // A grid's current cell moved.
        CurrentCellMoved,
        // The form announced a text.
        Announcement,
        // A live label's change is due to be announced; text is its name.
        LiveChange,
    };
    Kind kind = Kind::Announcement;
    std::string text;
    TLiveSetting politeness = TLiveSetting::Off;
    std::vector<detail::GridCell> cells;
};
// Every notice since the application was made, or since the last clear.
const std::vector<Notice>& notices();
void clearNotices();
const std::string& accessibleName(const TControl& control);
const std::string& accessibleDescription(const TControl& control);
TLiveSetting liveSetting(const TLabel& label);
// A cell's place in words, its states (the grid's platform focus being
// hasFocus's) and the cell at a point of the grid's client area, as the grid
// decides them for every back end.
std::string accessibleCellPosition(const TStringGrid& grid, int col, int row);
detail::CellStates accessibleCellStates(const TStringGrid& grid, int col, int row);
std::optional<detail::GridCell> accessibleCellAt(const TStringGrid& grid, int x, int y);
// The grid as a screen reader would query it through the platform.
detail::GridShape accessibleShape(const TStringGrid& grid);
std::string accessibleCellName(const TStringGrid& grid, int col, int row);
std::string accessibleCellPlace(const TStringGrid& grid, int col, int row);

// --- Sound and settings ----------------------------------------------------------

// One call of the platform's audio: the cues played together at `at`, on the
// virtual clock. No cues is a cut.
struct Played {
    long long at = 0;
    std::vector<TCue> cues;
};
// Whether the platform's audio has been opened since the application was made,
// and whether it is open now.
bool soundOpened();
bool soundOpen();
// Everything played since the application was made, or since the last clear.
const std::vector<Played>& played();
void clearPlayed();
// Whether the platform has audio to open; it has, unless told.
void setAudioAvailable(bool available);

// The settings' store is in memory and empty when an application is made. A
// test may fill it before the form that reads it is made.
void setStoredSettings(std::optional<std::string> text);
const std::optional<std::string>& storedSettings();
// How many times the store was written, and whether it takes writes (it does
// unless told).
int settingsWrites();
void setSettingsWritable(bool writable);
// From now on the settings live in real files, where the Linux desktop keeps
// them ($XDG_CONFIG_HOME/program/settings), through the same code; until the
// application ends.
void useSettingsFiles();

// --- Time and the loop ---------------------------------------------------------------

// Milliseconds of the virtual clock; it never goes back.
long long now();
// Lets `ms` pass with the loop running: pending work runs, every timer falls
// due in turn (each re-armed from when it was due), and the screen repaints.
// Timers due at the same moment tick as one round, as their messages would
// wait in the queue together: one stopped by an earlier handler of the round
// still has its tick delivered, for the layer to drop.
void advance(int ms);
// Runs what is pending, without time passing: posted work, activations and
// the repaints asked for.
void processPending();
// Runs `action` in the loop once `delayMs` have passed.
void schedule(int delayMs, std::function<void()> action);
// When the next timer or scheduled action falls due, if any will.
std::optional<long long> nextDue();
// How much virtual time one run of the loop may take before it is a Failure;
// ten minutes unless told.
void setRunLimit(int ms);

} // namespace ui::headless
