// SPDX-License-Identifier: MIT
#include "ui/toolkit_options.h"

namespace ui {

namespace {

using Value = ToolkitOption::Value;

// From the QApplication and QGuiApplication documentation, with the two the
// X11 platform adds (-display, -geometry) and the two Qt reads though it does
// not list them (-nograb, -dograb).
constexpr ToolkitOption qtOptions[] = {
    {"-style", Value::NextOrAttached},
    {"-stylesheet", Value::NextOrAttached},
    {"-widgetcount", Value::None},
    {"-reverse", Value::None},
    {"-qmljsdebugger", Value::Attached},
    {"-platform", Value::Next},
    {"-platformpluginpath", Value::Next},
    {"-platformtheme", Value::Next},
    {"-plugin", Value::Next},
    {"-qwindowgeometry", Value::Next},
    {"-qwindowicon", Value::Next},
    {"-qwindowtitle", Value::Next},
    {"-session", Value::Next},
    {"-display", Value::Next},
    {"-geometry", Value::Next},
    {"-nograb", Value::None},
    {"-dograb", Value::None},
};

} // namespace

std::span<const ToolkitOption> toolkitOptions()
{
    return qtOptions;
}

} // namespace ui
