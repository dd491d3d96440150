// SPDX-License-Identifier: MIT
// The whole contract between the component layer and a back end.
//
// The toolkit-free half of the layer (ui/*.cpp) keeps every property and every
// behaviour that must be the same on all platforms: the focus chain and the
// first focus, selection, the memo's lines, which key presses type a character,
// OnShow once, the timer's cadence, the classic colour scheme (ClassicColor in
// ui/graphics.h) and the grid's sunken edge. A back end only does what is
// native: it puts pixels and controls on the platform, moves the platform's
// focus when told, and reports input and paint requests up through the *Events
// interfaces below. A new back end is one folder implementing the factories at
// the end of this file, and nothing else.
//
// All coordinates are 96-ppi pixels; the back end scales them to the screen.
#pragma once

#include "ui/graphics.h"
#include "ui/keys.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ui {
class TControl;
class TForm;
struct TCue;
} // namespace ui

namespace ui {

// Whether, and how urgently, a change is announced to assistive technology:
// polite waits for what is being read to end, assertive interrupts it.
enum class TLiveSetting { Off, Polite, Assertive };

} // namespace ui

namespace ui::detail {

// A cell of a grid, by column and row.
struct GridCell {
    int col = 0;
    int row = 0;
    friend bool operator==(const GridCell&, const GridCell&) = default;
};

// The shape of a grid as assistive technology reads it: a table of Cols x Rows
// cells, one of them current. Cells are numbered from 0, row after row; a
// platform that counts its children otherwise (MSAA from 1) translates these
// numbers in one place.
struct GridShape {
    int cols = 0;
    int rows = 0;
    GridCell current;

    int count() const { return cols * rows; }
    bool contains(GridCell cell) const
    {
        return cell.col >= 0 && cell.row >= 0 && cell.col < cols && cell.row < rows;
    }
    // The number of a cell inside the table; -1 for one outside it.
    int indexOf(GridCell cell) const { return contains(cell) ? cell.row * cols + cell.col : -1; }
    // The cell of a number; none for a number outside the table.
    std::optional<GridCell> cellAt(int index) const
    {
        if (index < 0 || index >= count())
            return std::nullopt;
        return GridCell {index % cols, index / cols};
    }
};

// What assistive technology is told of a cell besides its name. A cell of
// the table can always take the focus and be selected; these say what it is
// now.
struct CellStates {
    // The grid's current cell: the one selected.
    bool current = false;
    // The current cell while the grid has the platform's focus.
    bool focused = false;
    // The grid does not show, or the cell lies outside its client area.
    bool invisible = false;
    friend bool operator==(const CellStates&, const CellStates&) = default;
};

// --- Up: what a back end reports ------------------------------------------------

// Every control that can take the keyboard focus.
class ControlEvents {
public:
    // The platform's focus has moved onto this control: the user clicked it, or
    // the layer asked for it through NativeControl::setFocus.
    virtual void FocusEntered() = 0;

protected:
    ~ControlEvents() = default;
};

class ApplicationEvents {
public:
    // The system asks the program to end (SIGTERM, SIGINT, SIGHUP; the session
    // closing). Reported from the message loop, never from a signal handler.
    virtual void EndRequested() = 0;
    // The platform's high-contrast setting was turned on or off.
    virtual void ContrastChanged() = 0;

protected:
    ~ApplicationEvents() = default;
};

class FormEvents {
public:
    // The title bar's close button, or the window manager, asks the window to
    // close. The window stays as it is: the layer decides what closing means.
    virtual void DoClose() = 0;
    // The window has become the active one; the layer gives the focus to the
    // control that should have it.
    virtual void Activated() = 0;
    // Tab or Shift+Tab was pressed anywhere in the window. The back end moves no
    // focus of its own for it.
    virtual void TabPressed(bool backward) = 0;
    // The window is gone without the layer asking: another program destroyed
    // it. The native form must not be shown or asked for its window again.
    virtual void Destroyed() = 0;

protected:
    ~FormEvents() = default;
};

// A control the layer paints itself.
class GridEvents : public ControlEvents {
public:
    // Paint everything of `dirty` (client coordinates) on `canvas`.
    virtual void Paint(TCanvas& canvas, const TRect& dirty) = 0;
    // Paint the sunken edge around the client area, on a canvas in client
    // coordinates: the edge lies gridEdgeWidth pixels outside it. Only back
    // ends whose platform draws no such edge of its own ask for it.
    virtual void PaintEdge(TCanvas& canvas) = 0;
    // Every key pressed while the grid has the focus, Tab excepted, by its
    // Win32 virtual-key code.
    virtual void KeyDown(int key, TShiftState shift) = 0;
    // Each character a key press typed, by the rules of typedCharacters below
    // (or the platform's own where they are those rules: Win32's WM_CHAR).
    virtual void KeyPress(char32_t key) = 0;
    // The left button went down; `shift` holds ssLeft.
    virtual void MouseDown(int x, int y, TShiftState shift) = 0;
    // The mouse moved or the left button went up; ssLeft while it is held.
    virtual void MouseMove(int x, int y, TShiftState shift) = 0;
    // Where an input method shows what is being composed: the current cell.
    virtual TRect CurrentCellRect() const = 0;

    // Where a cell lies in words, as the form says it ("column 3, row 2"), for
    // a platform whose table tells no place of its own; empty where the form
    // gives none, and outside the table.
    virtual std::string AccessibleCellPosition(int col, int row) const = 0;
    // The cell under a point of the client area; none between or beyond the
    // cells.
    virtual std::optional<GridCell> AccessibleCellAt(int x, int y) const = 0;
    // A cell's states, given whether the grid has the platform's focus now,
    // which only the back end knows.
    virtual CellStates AccessibleCellStates(int col, int row, bool platformFocus) const = 0;

    // What assistive technology reads: the table, each cell's name (which
    // may say more than its text: the form knows what a cell means), and where
    // a cell lies in client coordinates.
    virtual GridShape AccessibleShape() const = 0;
    virtual std::string AccessibleCellName(int col, int row) const = 0;
    virtual TRect AccessibleCellRect(int col, int row) const = 0;
    // Where the current cell lies, in the form's words, as far as the last
    // move of the current cell changed it ("column 3"); empty for any other
    // cell, or when the form has no words for it. A reader says it after the
    // cell's name as the cursor arrives.
    virtual std::string AccessibleCellPlace(int col, int row) const = 0;

protected:
    ~GridEvents() = default;
};

class ButtonEvents : public ControlEvents {
public:
    // Pressed by the mouse, or by Space (or Enter) while it has the focus.
    virtual void Click() = 0;

protected:
    ~ButtonEvents() = default;
};

class TimerEvents {
public:
    virtual void Timer() = 0;

protected:
    ~TimerEvents() = default;
};

// --- Down: what the layer tells a back end ----------------------------------------

class NativeControl {
public:
    virtual ~NativeControl() = default;

    // A form's bounds are its outer frame on the screen and may change by the
    // user's hand; a control's are in its form's client area.
    virtual TRect bounds() const = 0;
    virtual void setBounds(const TRect& bounds) = 0;
    virtual void setVisible(bool visible) = 0;
    // Moves the platform's focus here if the window is the active one;
    // otherwise nothing happens now, and the layer asks again on Activated.
    // Controls that take no focus ignore it.
    virtual void setFocus() { }
    // Whether Tab stops here, for platforms that keep it with the control
    // (Win32's WS_TABSTOP). The layer walks its own focus chain either way.
    virtual void setTabStop(bool /*stops*/) { }

    // What assistive technology calls the control and says of it; an empty
    // name leaves the platform's own (a caption). Back ends without an
    // accessibility API have nothing to tell.
    virtual void setAccessibleName(std::string_view /*name*/) { }
    virtual void setAccessibleDescription(std::string_view /*description*/) { }
    // The language of what the control says, where it is not the program's
    // own: a BCP 47 tag ("pt"), empty for the program's. A reader then says
    // it in that language's voice. Qt 6.4 has no accessible attribute for a
    // control's language, nor MSAA a property: the desktop back ends leave it.
    virtual void setLanguage(std::string_view /*language*/) { }
};

// A top-level window with a sizable frame, a system menu and the minimise and
// maximise buttons. It starts hidden: the layer runs OnShow and chooses the
// first focus before it first asks for it to be shown.
class NativeForm : public NativeControl {
public:
    virtual void setCaption(std::string_view caption) = 0;
    virtual void setColor(TColor color) = 0;
    // The font of the form's buttons and memos.
    virtual void setFont(const TFont& font) = 0;
    // Brings the window to the front and makes it the active one.
    virtual void activate() = 0;
    // The part of the screen that windows may cover (without panels and task
    // bars) of the screen where a window at `bounds` would show: the one that
    // holds most of it, or the primary one. In layout pixels, as bounds are; an
    // empty rectangle where the back end knows of no screen.
    virtual TRect workArea(const TRect& bounds) const = 0;
    // Says `text` to the player's assistive technology now, if it listens.
    // The layer sends no empty text and nothing with politeness Off, nor
    // anything once the window is gone.
    virtual void announce(std::string_view /*text*/, TLiveSetting /*politeness*/) { }
    // What a page shows where the form was once the program has ended, and
    // the caption of its way to start again. A desktop window just closes,
    // so the desktop back ends leave it.
    virtual void setEndText(std::string_view /*text*/, std::string_view /*restart*/) { }
};

// A grid's client area lies inside a sunken edge this wide, on every platform:
// the platform's own client edge where it has one (Win32), otherwise the one
// GridEvents::PaintEdge paints.
inline constexpr int gridEdgeWidth = 2;

// The client area of a grid of these bounds, in client coordinates.
inline TRect gridClientRect(const TRect& bounds)
{
    const auto inside = [](int outer) { return outer > 2 * gridEdgeWidth ? outer - 2 * gridEdgeWidth : 0; };
    return {0, 0, inside(bounds.Width()), inside(bounds.Height())};
}

class NativeGrid : public NativeControl {
public:
    // Asks for these client rectangles to be painted through GridEvents::Paint.
    // One call carries all that one event handler changed.
    virtual void invalidate(std::span<const TRect> rects) = 0;
    virtual void invalidateAll() = 0;
    virtual void setDoubleBuffered(bool on) = 0;
    // The names of these cells may have changed; one call carries all that one
    // event handler changed, each cell once.
    virtual void cellsChanged(std::span<const GridCell> /*cells*/) { }
    // The current cell moved; once for all moves of one event handler.
    virtual void currentCellMoved() { }
};

class NativeLabel : public NativeControl {
public:
    // The label sizes itself to its caption in its font, keeping its top left:
    // bounds() reports that size.
    virtual void setCaption(std::string_view caption) = 0;
    virtual void setFont(const TFont& font) = 0;
    // The label is a live region: its changes are to be announced, this
    // urgently. The layer says when one is due (liveChanged), never more often
    // than speech can follow, and what is to be said (never empty): the
    // label's accessible name, or its caption where it has none.
    virtual void setLiveSetting(TLiveSetting /*setting*/) { }
    virtual void liveChanged(std::string_view /*spoken*/) { }
};

// The layer keeps the lines; the native memo shows what it is given, and is
// given lines only while it is visible.
class NativeMemo : public NativeControl {
public:
    virtual void setLines(std::span<const std::string> lines) = 0;
    virtual void appendLines(std::span<const std::string> lines) = 0;
    virtual void setVerticalScrollBar(bool on) = 0;
};

class NativeButton : public NativeControl {
public:
    virtual void setCaption(std::string_view caption) = 0;
};

// A one-shot alarm. The layer keeps the cadence of a running timer (TTimer):
// due times advance by the interval from the start, a late tick skips the
// intervals it missed, and a timer does not fire inside its own handler. The
// back end only rings once when told.
class NativeTimer {
public:
    virtual ~NativeTimer() = default;
    // Calls TimerEvents::Timer once, `delayMs` (at least 0) from now, from the
    // message loop, in place of any alarm set before. A modal box's loop rings
    // it too. The platform may ring late, never early by more than it rounds.
    virtual void arm(int delayMs) = 0;
    // No alarm is due any more; one whose message already waits is dropped.
    virtual void cancel() = 0;
};

class NativeApplication {
public:
    virtual ~NativeApplication() = default;
    // Connects to the window system; when there is none, says why on stderr
    // and ends the program with status 2.
    virtual void initialize() = 0;
    // Runs the message loop until quit. Returning only then, it may block.
    virtual void run() = 0;
    // Ends the loop once the running handler has returned to it; nested loops
    // of modal boxes end too.
    virtual void quit() = 0;
    // A box with one OK button, modal to the whole program, owned by `owner`
    // when there is one. Returns once it is dismissed (IDOK), having run the
    // messages of the program meanwhile.
    virtual int messageBox(std::string_view text, std::string_view caption, NativeForm* owner) = 0;
    // The same box, opened by a handler that has just said `said` (never
    // empty) to assistive technology. A box takes the focus as it opens,
    // which cuts off what was being said: the back end says it again once
    // the box shows, or lets the box carry it. By default the box alone.
    virtual int messageBoxAfter(
        std::string_view text, std::string_view caption, NativeForm* owner, std::string_view /*said*/)
    {
        return messageBox(text, caption, owner);
    }
    // Whether the platform asks for high contrast (Windows' high-contrast mode,
    // forced colours in a browser, a high-contrast desktop theme). The system
    // colours then come from the platform's scheme, not the classic one, and
    // the layer draws what has a fixed colour in system colours instead.
    virtual bool highContrast() const { return false; }
    // Whether an assistive technology listens now: the layer gathers and sends
    // what it would be told only while one does. A platform that cannot tell
    // says yes.
    virtual bool assistiveTechnologyListening() const { return true; }
};

// The platform's audio, made only when the player first turns the sound on:
// until then a back end loads no audio library and opens no device, so that
// a silent game costs what it did before there was sound.
class NativeSound {
public:
    virtual ~NativeSound() = default;
    // Plays these cues together, all starting now, and cuts whatever still
    // plays of the cues before: a late sound is dropped, never queued behind
    // the new ones. What each cue sounds like is the shared half's (ui/sound.h:
    // renderCues for samples, cueTones for the tones they are made of). It
    // plays through the platform's mixer at the cues' own levels, never
    // raising the system's volume, and returns at once; a device that went
    // away meanwhile is silence, not an error. No cues at all only cut.
    virtual void play(std::span<const TCue> cues) = 0;
};

// What a back end found where the settings are kept.
struct StoredSettings {
    enum class State {
        // Nothing is stored yet: the first run.
        Missing,
        // `text` holds all that is stored.
        Read,
        // It is there but could not be read; `why` says what the platform said.
        Unreadable,
        // It is longer than the limit asked for, and was not read.
        TooLarge,
    };
    State state = State::Missing;
    std::string text;
    std::string why;
};

// Where the program's settings live on this platform, as one small text: a
// file in the user's configuration folder, or the page's own storage.
class NativeSettings {
public:
    virtual ~NativeSettings() = default;
    // Where they live, as a message to the user names it: a path, or "the
    // browser's storage".
    virtual std::string where() const = 0;
    // The text stored, if it is at most `limit` bytes; reading stops past it.
    virtual StoredSettings read(std::size_t limit) = 0;
    // Replaces the whole text in one step, so that a reader (another copy of
    // the program among them) finds the old text or the new, never a mix or
    // a part: a file is written anew beside the old, flushed, and renamed over
    // it. Makes the folder if it is missing. False, with the platform's
    // reason in `why`, when it cannot.
    virtual bool write(std::string_view text, std::string& why) = 0;
};

std::unique_ptr<NativeApplication> createApplication(ApplicationEvents& application);
std::unique_ptr<NativeForm> createForm(FormEvents& form);
std::unique_ptr<NativeGrid> createGrid(GridEvents& grid, NativeForm& parent);
std::unique_ptr<NativeLabel> createLabel(NativeForm& parent);
std::unique_ptr<NativeMemo> createMemo(ControlEvents& memo, NativeForm& parent);
std::unique_ptr<NativeButton> createButton(ButtonEvents& button, NativeForm& parent);
std::unique_ptr<NativeTimer> createTimer(TimerEvents& timer);
// Opens the platform's audio. Null where there is none, with the reason in
// `why` for the player ("no sound server", "libpulse-simple.so.0 is missing").
std::unique_ptr<NativeSound> createSound(std::string& why);
// The settings of `program` (a folder name such as "tela"): on Linux under
// $XDG_CONFIG_HOME/program/ (~/.config/program/ when it is unset or not an
// absolute path), on Windows under %APPDATA%\program\, in a browser the page's
// own storage. Making it touches nothing yet.
std::unique_ptr<NativeSettings> createSettings(std::string_view program);
// Milliseconds of a clock that never goes back, the one alarms are measured on.
long long monotonicMs();
// The running application's desktop id (TApplication::DesktopId), for a back
// end that cannot include the application's header; empty without one.
std::string desktopId();
// A back end whose toolkit takes command-line options of its own also defines
// ui::toolkitOptions() (ui/toolkit_options.h); the others take the shared empty table.

// The program's icon, where a back end finds it: Qt takes every picture under
// this resource prefix, so that the window system picks the size it shows;
// Win32 takes the executable's icon resource of this number.
inline constexpr std::string_view applicationIconResource = ":/application-icon";
inline constexpr int applicationIconId = 1;

// The native object behind a control, for back ends and their tests.
NativeControl& nativeOf(const TControl& control);
NativeForm& nativeOf(const TForm& form);

} // namespace ui::detail
