// SPDX-License-Identifier: MIT
// Keys and the focus: which key presses reach OnKeyPress, the focus chain that
// Tab walks, the first focus, and the button pressed by key and mouse.
#include "headless_fixture.h"
#include "tests/support/key_cases.h"

#include <string>
#include <vector>

using namespace headlesstest;

class TypedKeys : public Headless, public ::testing::WithParamInterface<keycases::KeyCase> { };

// Characters reach OnKeyPress as code points, keys that would type none on
// Windows never do, and a character changes nothing in the grid.
TEST_P(TypedKeys, reachOnKeyPressOnlyAsCharacters)
{
    const keycases::KeyCase& key = GetParam();
    ui::TStringGrid& grid = form.grid;
    grid.setCells(2, 2, "*");
    grid.setCol(2);
    grid.setRow(2);
    showActive();
    ASSERT_EQ(platformFocus(), "grid");

    hl::typeKey(form, key.key, key.shift, key.platformText);
    EXPECT_EQ(form.typed, key.typed);
    EXPECT_EQ(grid.Cells(2, 2), "*");
    EXPECT_EQ(form.clicks, 0);
    if (!key.typed.empty()) {
        EXPECT_EQ(grid.Selection(), (ui::TGridRect {2, 2, 2, 2}));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, TypedKeys, ::testing::ValuesIn(keycases::all),
    [](const ::testing::TestParamInfo<keycases::KeyCase>& info) { return std::string(info.param.name); });

using FocusChain = Headless;
using TabOrder = SharedCase<samplecases::TabCase>;

// The table every back end runs: Tab follows the tab order, round the end,
// past hidden controls and those without a tab stop, and is never typed.
TEST_P(TabOrder, followsTheTabOrder)
{
    play();
}

INSTANTIATE_TEST_SUITE_P(Table, TabOrder, ::testing::ValuesIn(samplecases::tabCases()), SharedCaseName());

// Before the window is active the layer already knows which control will have
// the focus; the platform's focus follows once the window is activated.
TEST_F(FocusChain, firstFocusGoesToTheFirstInTabOrder)
{
    form.Show();
    EXPECT_TRUE(form.grid.Focused());
    EXPECT_EQ(platformFocus(), "none");
    hl::processPending();
    EXPECT_TRUE(hl::isActive(form));
    EXPECT_EQ(platformFocus(), "grid");
}

TEST_F(FocusChain, firstFocusIsWhereOnShowPutIt)
{
    form.OnShow = [this](ui::TObject&) { form.button.SetFocus(); };
    showActive();
    EXPECT_TRUE(form.button.Focused());
    EXPECT_EQ(platformFocus(), "button");
}

// SetFocus on a form that is not the active window changes the layer's
// choice, and the platform's focus only when the form is active again.
TEST_F(FocusChain, setFocusWaitsForTheWindowToBeActive)
{
    SampleForm& other = app.CreateForm<SampleForm>();
    showActive();
    showActive(other);
    form.button.SetFocus();
    EXPECT_TRUE(form.button.Focused());
    EXPECT_FALSE(hl::hasFocus(form.button));
    EXPECT_TRUE(hl::hasFocus(other.grid));

    hl::activate(form);
    EXPECT_EQ(platformFocus(), "button");
    EXPECT_FALSE(hl::hasFocus(other.grid));
}

// A control Tab skips still takes the focus when clicked; and a click on the
// grid after Tab took the focus away gives the grid the keys back.
TEST_F(FocusChain, aClickTakesTheFocus)
{
    form.button.setTabStop(false);
    form.memo.setVisible(false);
    showActive();
    hl::typeKey(form, ui::vkTab);
    EXPECT_EQ(platformFocus(), "grid");

    hl::click(form.button, 5, 5);
    EXPECT_EQ(platformFocus(), "button");
    EXPECT_TRUE(form.button.Focused());
    EXPECT_EQ(form.clicks, 1);

    hl::typeKey(form, 'A');
    EXPECT_TRUE(form.typed.empty());
    clickCell(3, 3);
    EXPECT_EQ(platformFocus(), "grid");
    hl::typeKey(form, 'A');
    EXPECT_EQ(form.typed, U"a");
}

// Hiding the control that has the focus passes it on along the chain; when
// nothing else can take it, no control keeps it.
TEST_F(FocusChain, hidingTheFocusedControlPassesTheFocusOn)
{
    showActive();
    hl::typeKey(form, ui::vkTab);
    ASSERT_EQ(platformFocus(), "memo");
    form.memo.setVisible(false);
    EXPECT_TRUE(form.button.Focused());
    EXPECT_EQ(platformFocus(), "button");

    form.grid.setVisible(false);
    form.button.setVisible(false);
    EXPECT_EQ(form.ActiveControl(), nullptr);
    EXPECT_EQ(platformFocus(), "none");
}

using Button = Headless;
using ButtonKeys = SharedCase<samplecases::ButtonKeyCase>;

// The table every back end runs: the button is neither default nor cancel,
// only keys on itself press it.
TEST_P(ButtonKeys, pressTheButtonOnlyOnItself)
{
    play();
}

INSTANTIATE_TEST_SUITE_P(
    Table, ButtonKeys, ::testing::ValuesIn(samplecases::buttonKeyCases()), SharedCaseName());

// Space with Ctrl held does not press the button here. It is not in the shared
// table: Qt's push button takes Ctrl+Space as a press.
TEST_F(Button, ctrlSpaceOnItDoesNotPressIt)
{
    showActive();
    form.button.SetFocus();
    hl::typeKey(form, ui::vkSpace, ui::ssCtrl);
    EXPECT_EQ(form.clicks, 0);
    hl::typeKey(form, ui::vkSpace);
    EXPECT_EQ(form.clicks, 1);
}
