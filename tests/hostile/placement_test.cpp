// SPDX-License-Identifier: MIT
// Where the form goes on screens it was not laid out for: its designed place
// where it fits, otherwise moved (never resized) to show as much as possible,
// top-left corner first.
#include "ui/placement.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

namespace ui {
void PrintTo(const TRect& r, std::ostream* os)
{
    *os << "{" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << "}";
}
} // namespace ui

namespace {

using ui::TRect;

// The game's window as laid out: 490 x 466 at 452,238.
constexpr TRect designed {452, 238, 942, 704};

struct Case {
    // The case's name in the test list; the screen says what it is.
    const char* name;
    const char* screen;
    TRect workArea;
    TRect window;
    TRect expected;
};

// Work areas are in layout pixels: a screen of W x H at a scale s is W/s x H/s.
const Case cases[] = {
    {"DesignedPlace", "1280x1024 at 100 %: the designed place", {0, 0, 1280, 1024}, designed, designed},
    {"JustFits", "just fits, to the pixel", {0, 0, 942, 704}, designed, designed},
    {"At200MovedUp", "1920x1080 at 200 %: moved up, not left", {0, 0, 960, 540}, designed,
        {452, 74, 942, 540}},
    {"At640x480MovedLeftAndUp", "640x480 at 100 %: moved left and up", {0, 0, 640, 480}, designed,
        {150, 14, 640, 480}},
    {"At300TopLeftShown", "1280x1024 at 300 %: larger than the screen, top-left shown", {0, 0, 426, 341},
        designed, {0, 0, 490, 466}},
    {"WiderOnly", "wider than the screen only", {0, 0, 400, 1024}, designed, {0, 238, 490, 704}},
    {"PanelAlongTheTop", "a panel along the top, too short a screen", {0, 600, 1280, 1024}, designed,
        {452, 600, 942, 1066}},
    {"TaskBarAtTheBottom", "a task bar at the bottom", {0, 0, 1280, 680}, designed, {452, 214, 942, 680}},
    {"SecondScreenOnTheLeft", "a second screen left of the primary", {-1280, 0, 0, 1024}, designed,
        {-490, 238, 0, 704}},
    {"LeftOfAndAboveTheArea", "left of and above the area", {100, 100, 1280, 1024}, {-50, -20, 440, 446},
        {100, 100, 590, 566}},
    {"NoWorkArea", "no work area known: left alone", {}, designed, designed},
    // A degenerate scale has made Qt report rectangles like this one.
    {"WorkAreaAsWideAsInt", "a work area as wide as int", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, designed,
        designed},
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.screen;
}

class Placement : public testing::TestWithParam<Case> { };

TEST_P(Placement, FitsTheWorkArea)
{
    const Case& c = GetParam();
    EXPECT_EQ(ui::detail::placeInWorkArea(c.window, c.workArea), c.expected) << c.screen;
}

INSTANTIATE_TEST_SUITE_P(Screens, Placement, testing::ValuesIn(cases),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
