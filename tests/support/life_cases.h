// SPDX-License-Identifier: MIT
// The form's life, one table for every back end: OnShow runs once, before
// anything paints, however often the form shows again; closing the main form
// ends the loop, another form only hides and nothing closes while a box is
// open; Terminate inside a handler ends the loop once the handler is done. A
// back end's suite supplies a Driver that shows, closes and runs the loop
// through its own platform; each case says what differed, in words, for the
// suite's own framework to report.
#pragma once

#include "tests/support/sample_form.h"
#include "ui/extctrls.h"
#include "ui/forms.h"

#include <functional>
#include <string>
#include <vector>

namespace lifecases {

using testforms::SampleForm;

class Driver {
public:
    virtual ~Driver() = default;
    virtual ui::TApplication& application() = 0;
    // The sample form, not yet shown.
    virtual SampleForm& form() = 0;
    // Shows a form and lets the platform make it the active window; false
    // where it never became that.
    virtual bool showActive(ui::TForm& form) = 0;
    // Hides the form and shows it again, then has the window system take it
    // away and give it back (minimised and restored) where the platform can.
    virtual void hideAndShowAgain(ui::TForm& form) = 0;
    // Lets the platform paint and deliver what is pending.
    virtual void settle() = 0;
    // The title bar's close button, pressed.
    virtual void requestClose(ui::TForm& form) = 0;
    // The boxes that open from now on are answered by running `inside` in
    // them, then pressing OK.
    virtual void answerBoxes(std::function<void()> inside) = 0;
    // Runs the application's loop with `act` run from inside it; false where
    // the loop did not end by itself and was ended from outside.
    virtual bool run(std::function<void()> act) = 0;
};

using Faults = std::vector<std::string>;

inline Faults onShowRunsOnce(Driver& driver)
{
    Faults faults;
    SampleForm& form = driver.form();
    int shows = 0;
    int painted = 0;
    bool visibleInHandler = false;
    int paintedInHandler = -1;
    form.grid.OnDrawCell = [&](ui::TObject&, int, int, const ui::TRect&, ui::TGridDrawState) { ++painted; };
    // A handler that puts the focus somewhere keeps it there.
    form.OnShow = [&](ui::TObject&) {
        ++shows;
        form.button.SetFocus();
        visibleInHandler = form.Visible();
        paintedInHandler = painted;
    };
    driver.settle();
    if (shows != 0)
        faults.push_back("OnShow ran before the form was shown");
    if (!driver.showActive(form))
        faults.push_back("the form did not become the active window");
    driver.settle();
    if (shows != 1)
        faults.push_back("OnShow ran " + std::to_string(shows) + " times for the first show");
    if (!visibleInHandler)
        faults.push_back("the form was not yet Visible in OnShow");
    if (paintedInHandler != 0)
        faults.push_back("something painted before OnShow");
    if (painted == 0)
        faults.push_back("nothing painted after the show");
    if (!form.button.Focused())
        faults.push_back("the focus OnShow gave the button was taken away");

    driver.hideAndShowAgain(form);
    driver.settle();
    if (shows != 1)
        faults.push_back("OnShow ran again when the form showed again");
    if (!form.Visible())
        faults.push_back("the form is not Visible once shown again");
    return faults;
}

inline Faults closingTheMainFormEndsTheLoop(Driver& driver)
{
    Faults faults;
    ui::TApplication& app = driver.application();
    SampleForm& form = driver.form();
    SampleForm& other = app.CreateForm<SampleForm>();
    bool otherHidden = false;
    bool closedDuringBox = true;
    bool closedAfterBox = true;
    driver.answerBoxes([&] {
        driver.requestClose(form);
        closedDuringBox = app.Terminated();
    });
    const bool ended = driver.run([&] {
        form.Show();
        other.Show();
        driver.requestClose(other);
        otherHidden = !other.Visible() && !app.Terminated();
        app.MessageBox("text", "caption", ui::MB_OK);
        closedAfterBox = app.Terminated();
        driver.requestClose(form);
    });
    if (!ended)
        faults.push_back("closing the main form did not end the loop");
    if (!otherHidden)
        faults.push_back("closing another form did more than hide it");
    if (closedDuringBox || closedAfterBox)
        faults.push_back("a close while the box was open ended the program");
    if (!app.Terminated())
        faults.push_back("the program is not terminated after the main form closed");
    if (!form.Visible())
        faults.push_back("the main window went before the program ended");
    return faults;
}

inline Faults terminateInsideAHandlerEndsTheLoopAfterIt(Driver& driver)
{
    Faults faults;
    ui::TTimer timer;
    int ticks = 0;
    bool handlerFinished = false;
    timer.setInterval(10);
    timer.OnTimer = [&](ui::TObject&) {
        ++ticks;
        ui::Application().Terminate();
        handlerFinished = true;
    };
    if (!driver.run([] {}))
        faults.push_back("Terminate in a handler did not end the loop");
    if (ticks != 1)
        faults.push_back(
            "the timer ticked " + std::to_string(ticks) + " times, not once, before the loop ended");
    if (!handlerFinished)
        faults.push_back("Terminate cut its handler short");
    return faults;
}

struct LifeCase {
    const char* name;
    Faults (*check)(Driver& driver);
};
inline constexpr LifeCase all[] = {
    {"onShowRunsOnceJustBeforeTheFirstShow", onShowRunsOnce},
    {"closingTheMainFormEndsTheLoop", closingTheMainFormEndsTheLoop},
    {"terminateInsideAHandlerEndsTheLoopAfterIt", terminateInsideAHandlerEndsTheLoopAfterIt},
};

} // namespace lifecases
