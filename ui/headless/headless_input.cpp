// SPDX-License-Identifier: MIT
// The user: keys into the active window, clicks, the close button.
#include "ui/headless/headless_native.h"

namespace ui::headless {

namespace {

// Plays the user by turning keys, clicks and system requests into calls on the native objects and
// their events. A click first activates the window, then moves the focus, then reaches the
// control, while a key goes to the focused node of the active window. While a box is open, keys
// and mouse input are dropped without an error, but input the current state rules out, such as a
// click on a hidden control, ends in fail.
Window& windowOf(TForm& form)
{
    return nodeOf(form).window();
}

// The text a US keyboard on X11 gives a key press.
std::u32string usText(int key, TShiftState shift)
{
    if (key >= 'A' && key <= 'Z') {
        // Ctrl is looked at before Shift, so Ctrl+C gives code 3 with or without Shift.
        if (shift & ssCtrl)
            return std::u32string(1, char32_t(key - 'A' + 1));
        // Key codes of letters are their capitals: 'A' is 65, and without Shift it becomes 97,
        // 'a'.
        return std::u32string(1, char32_t(shift & ssShift ? key : key - 'A' + 'a'));
    }
    if (key >= '0' && key <= '9')
        return std::u32string(1, char32_t(key));
    switch (key) {
    case vkSpace: return U" ";
    case vkReturn: return U"\r";
    case vkEscape: return U"\x1b";
    case vkBack: return U"\b";
    case vkTab: return U"\t";
    case vkDelete: return U"\x7f";
    default: return {};
    }
}

// The node the mouse presses, its window made active and the focus given to
// it as a click does; null while a box holds the program.
Node* pressed(const TControl& control)
{
    Node& node = nodeOf(control);
    // Checked before the open box, so a click on a hidden control fails even while input is being
    // dropped.
    if (!node.showing())
        fail("a click on a control that does not show");
    World& w = world();
    if (w.openBoxes > 0)
        return nullptr;
    w.activateWindow(node.window());
    // A control without focus events, such as a label, is clicked without taking the focus from
    // another.
    if (node.focusEvents())
        node.takeFocus();
    return &node;
}

} // namespace

void activate(TForm& form)
{
    Window& window = windowOf(form);
    if (!window.showing())
        fail("a hidden window cannot be made the active one");
    world().activateWindow(window);
}

void typeKey(TForm& form, int virtualKey, TShiftState shift, std::u32string_view platformText)
{
    Window& window = windowOf(form);
    World& w = world();
    // Comes before the active window check, so typing while a box is open is ignored and does not
    // fail.
    if (w.openBoxes > 0)
        return;
    if (w.active != &window)
        fail("keys go to the active window, and this one is not");
    // Tab goes to the form and not to the focused control; Shift+Tab passes true.
    if (virtualKey == vkTab)
        window.events().TabPressed((shift & ssShift) != 0);
    else if (window.focused)
        window.focused->keyPressed(virtualKey, shift, platformText);
}

void typeKey(TForm& form, int virtualKey, TShiftState shift)
{
    typeKey(form, virtualKey, shift, usText(virtualKey, shift));
}

void click(const TControl& control, int x, int y, TShiftState shift)
{
    if (Node* node = pressed(control))
        node->clicked(x, y, shift);
}

void mouseDown(const TStringGrid& grid, int x, int y, TShiftState shift)
{
    if (Node* node = pressed(grid))
        static_cast<Grid*>(node)->press(x, y, shift);
}

void mouseMove(const TStringGrid& grid, int x, int y, TShiftState shift)
{
    // A move needs no showing grid and changes neither activation nor focus.
    if (world().openBoxes == 0)
        static_cast<Grid&>(nodeOf(grid)).move(x, y, shift);
}

void mouseUp(const TStringGrid& grid, int x, int y, TShiftState shift)
{
    if (world().openBoxes == 0)
        static_cast<Grid&>(nodeOf(grid)).release(x, y, shift);
}

void requestClose(TForm& form)
{
    Window& window = windowOf(form);
    if (!window.visible())
        fail("a hidden window has no close button to press");
    window.events().DoClose();
}

void destroyWindow(TForm& form)
{
    windowOf(form).events().Destroyed();
}

void setWorkArea(const TRect& area)
{
    world().workArea = area;
}

void setHighContrast(bool on)
{
    World& w = world();
    // Setting the same value again sends no event.
    if (w.highContrast == on)
        return;
    // Stored before the event, so a handler that reads the setting finds the new value.
    w.highContrast = on;
    if (w.application)
        w.application->ContrastChanged();
}

void requestEnd()
{
    if (!world().application)
        fail("no application to ask to end");
    world().application->EndRequested();
}

} // namespace ui::headless
