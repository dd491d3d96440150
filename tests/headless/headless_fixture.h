// SPDX-License-Identifier: MIT
// What the headless tests share: a small form of every kind of control on a
// fresh application, and ways to name its cells and controls.
#pragma once

#include "tests/support/sample_form.h"
#include "ui/extctrls.h"
#include "ui/headless/headless.h"

#include <gtest/gtest.h>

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
    std::string platformFocus() const
    {
        if (hl::hasFocus(form.grid))
            return "grid";
        if (hl::hasFocus(form.memo))
            return "memo";
        if (hl::hasFocus(form.button))
            return "button";
        return "none";
    }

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

} // namespace headlesstest
