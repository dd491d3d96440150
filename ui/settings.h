// SPDX-License-Identifier: MIT
// Settings the program remembers from one run to the next.
//
// The shared half keeps the values and checks what it reads back; a back end
// only stores the text in its platform's usual place (NativeSettings). The
// text is small and plain:
//
//     version=1
//     speed=slow
//     sound=on
//
// one setting a line, each a name, "=" and one of the values the program
// declared for it. Blank lines and lines that begin with "#" say nothing.
#pragma once

#include "ui/controls.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// One setting: its name, and the values it may take, the first of them its
// default. Names and values are words of letters, digits, "-" and "_".
struct TSettingChoices {
    std::string name;
    std::vector<std::string> choices;
};

// The format's version. A file of another one is read as no file at all,
// since its words may mean something else.
inline constexpr int settingsVersion = 1;
// A file longer than this is not a settings file of ours, and is not read.
inline constexpr std::size_t settingsMaxBytes = 4096;

struct TSettingsReading {
    // One value per setting, in the order the settings were given: the one read where it was
    // good, the default where it was missing or bad.
    std::vector<std::string> values;
    // What was wrong, one short phrase each ("line 3: no '='", "speed: 'fast'
    // is not one of normal, slower, slow, slowest"), in the order found;
    // empty for a good file.
    std::vector<std::string> problems;
};

// Reads a stored text. Never fails: what is bad gives its default and a
// problem, and the rest is kept. A text that is binary (a NUL, a control
// character, not UTF-8), longer than settingsMaxBytes, without its version
// line or of another version gives every default.
TSettingsReading parseSettings(std::string_view text, std::span<const TSettingChoices> known);

// The text that parseSettings reads back as these values (one per setting).
std::string formatSettings(std::span<const TSettingChoices> known, std::span<const std::string> values);

// The program's remembered settings. It reads them from the platform's store
// when made; what was bad there it says once on the standard error, and the
// program goes on with the defaults for it. The store is written only when a
// value changes, and then at once. Where it cannot be written, that is said
// once, and it is not tried again while the program runs.
class TSettings : public TObject {
public:
    // `program` names the folder the platform keeps them in (on Linux,
    // $XDG_CONFIG_HOME/program/), and begins what is said on the standard
    // error.
    TSettings(std::string_view program, std::vector<TSettingChoices> known);
    ~TSettings() override;

    // The value of a declared setting.
    const std::string& Value(std::string_view name) const;
    // Changes a declared setting to one of its values and saves them all; a
    // value it may not take is ignored.
    void setValue(std::string_view name, std::string_view value);
    // Whether the store took the last change; false once it has refused.
    bool Saving() const { return saving_; }

private:
    std::size_t indexOf(std::string_view name) const;

    std::unique_ptr<detail::NativeSettings> native_;
    std::string program_;
    std::vector<TSettingChoices> known_;
    std::vector<std::string> values_;
    bool saving_ = true;
};

} // namespace ui
