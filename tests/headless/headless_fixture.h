// SPDX-License-Identifier: MIT
// What the headless tests share: a small form of every kind of control on a
// fresh application, and ways to name its cells and controls.
#pragma once

#include "tests/support/sample_cases.h"
#include "tests/support/sample_form.h"
#include "ui/extctrls.h"
#include "ui/headless/headless.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace headlesstest {

namespace hl = ui::headless;
using testforms::SampleForm;

// A fresh application for every test, with the sample form as its main form.
class Headless : public ::testing::Test {
protected:
    Headless() { app.Initialize(); }

    // Shows the form and lets the loop make it the active window.
    void showActive(ui::TForm& which)
    {
        which.Show();
        hl::processPending();
        ASSERT_TRUE(hl::isActive(which));
    }
    void showActive() { showActive(form); }

    // The name of the control the platform's focus is on, of the sample's.
    std::string platformFocus();

    // The middle of a cell, in the grid's client area.
    int centreX(int col) const { return form.grid.CellRect(col, 0).Left + 9; }
    int centreY(int row) const { return form.grid.CellRect(0, row).Top + 9; }
    void clickCell(int col, int row, ui::TShiftState shift = 0)
    {
        hl::click(form.grid, centreX(col), centreY(row), shift);
    }

    ui::TApplication app;
    SampleForm& form = app.CreateForm<SampleForm>();
};

// The shared cases of the sample form on this back end, on the fixture's form.
// The platform here has no right mouse button.
class HeadlessDriver final : public samplecases::Driver {
public:
    explicit HeadlessDriver(SampleForm& form)
        : form_(form)
    {
    }
    SampleForm& start(const std::function<void(SampleForm&)>& prepare) override
    {
        prepare(form_);
        form_.Show();
        hl::processPending();
        return form_;
    }
    void key(int virtualKey, ui::TShiftState shift) override { hl::typeKey(form_, virtualKey, shift); }
    void mouseDown(int x, int y, ui::TShiftState shift) override { hl::mouseDown(form_.grid, x, y, shift); }
    void mouseMove(int x, int y) override { hl::mouseMove(form_.grid, x, y); }
    void mouseUp(int x, int y) override { hl::mouseUp(form_.grid, x, y); }
    void click(int x, int y, ui::TShiftState shift) override { hl::click(form_.grid, x, y, shift); }
    std::string focus() override
    {
        if (hl::hasFocus(form_.grid))
            return "grid";
        if (hl::hasFocus(form_.memo))
            return "memo";
        if (hl::hasFocus(form_.button))
            return "button";
        return "none";
    }

private:
    SampleForm& form_;
};

// Runs one shared case as a parameterised test.
template <class Case> class SharedCase : public Headless, public ::testing::WithParamInterface<Case> {
protected:
    void play()
    {
        HeadlessDriver driver(form);
        const samplecases::Outcome outcome = samplecases::play(this->GetParam(), driver);
        if (!outcome.skipped.empty())
            GTEST_SKIP() << outcome.skipped;
        EXPECT_TRUE(outcome.wrong.empty()) << ::testing::PrintToString(outcome.wrong);
    }
};

// Names the cases of a shared table in test names.
struct SharedCaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return samplecases::testName(info.param.name);
    }
};

inline std::string Headless::platformFocus()
{
    return HeadlessDriver(form).focus();
}

} // namespace headlesstest
