// SPDX-License-Identifier: MIT
// The settings as a file in a folder, the POSIX way: what the Linux back end
// stores them in, and what the headless back end's tests point at a folder of
// their own.
#pragma once

#include "ui/native.h"

#include <string>
#include <string_view>

namespace ui::detail {

// The folder a program's settings go in by the XDG base directories:
// $XDG_CONFIG_HOME/program when that is an absolute path, otherwise
// ~/.config/program; empty when there is no home folder either.
std::string configFolder(std::string_view program);

// The file "settings" in `folder`. A write makes the folder (and those above
// it) where they are missing, writes a new file of a unique name beside the
// old one, flushes it to the disk and renames it over the old one.
class SettingsFile final : public NativeSettings {
public:
    explicit SettingsFile(std::string folder);

    std::string where() const override;
    StoredSettings read(std::size_t limit) override;
    bool write(std::string_view text, std::string& why) override;

private:
    std::string folder_;
};

} // namespace ui::detail
