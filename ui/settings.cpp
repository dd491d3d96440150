// SPDX-License-Identifier: MIT
#include "ui/settings.h"

#include <algorithm>
#include <cstdio>

namespace ui {

namespace {

// Long enough to recognise a word in a message, short enough that a damaged
// file cannot fill the terminal.
constexpr std::size_t quotedMax = 24;

// Cuts by bytes: a text of exactly 24 bytes is shown whole, and one of 25 shows its first 24
// followed by "..." inside the quotes.
std::string quoted(std::string_view text)
{
    // Appended rather than added up: mingw's GCC 12 warns (wrongly) of an
    // overlapping copy in "'" + std::string(...).
    std::string out(1, '\'');
    out.append(text.substr(0, quotedMax));
    out.append(text.size() > quotedMax ? "...'" : "'");
    return out;
}

// Returns a view into the caller's text, so it lives no longer than that text. Stripping the
// carriage return as well lets a file with CRLF line ends parse like one with plain line feeds.
std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Text is UTF-8 without NULs or control characters other than tab, line feed
// and carriage return; anything else is some other kind of file.
bool isText(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
                return false;
            ++i;
            continue;
        }
        // The lead byte gives the length of the sequence and the least code point that needs that
        // length. C0 and C1 could only begin overlong forms and F5 upwards would pass 10FFFF, so
        // they fall to the last branch with the stray continuation bytes.
        std::size_t length = 0;
        unsigned least = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            least = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            least = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            least = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, before the loop below would
        // read past it.
        if (i + length > text.size())
            return false;
        // The shift leaves just the payload bits of the lead byte: 1F for two bytes, 0F for three,
        // 07 for four. E2 82 AC starts as 2, becomes 82 and then 20AC (all hexadecimal).
        unsigned point = c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        // Refuses what the lead byte alone cannot rule out: overlong forms (E0 80 80 gives 0,
        // below 800), surrogates, and points past the end of Unicode such as F4 90 80 80.
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : ", ") + word;
    return text;
}

void say(const std::string& program, const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    std::fflush(stderr);
}

} // namespace

TSettingsReading parseSettings(std::string_view text, std::span<const TSettingChoices> known)
{
    // The defaults go in before any check, so every early return below still hands back one value
    // per setting, at the same index as in known. A setting without choices gets an empty string.
    TSettingsReading reading;
    for (const TSettingChoices& setting : known)
        reading.values.push_back(setting.choices.empty() ? std::string() : setting.choices.front());
    if (text.size() > settingsMaxBytes) {
        reading.problems.push_back("longer than " + std::to_string(settingsMaxBytes) + " bytes");
        return reading;
    }
    if (!isText(text)) {
        reading.problems.push_back("not a text file");
        return reading;
    }

    std::vector<bool> given(known.size(), false);
    bool versioned = false;
    int number = 0;
    // Running while at equals the size gives an empty text one empty line, and a text that ends in
    // a line feed a last empty one; both are skipped as blank. The step past the line end then
    // takes at beyond the size and stops the loop.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = trimmed(text.substr(at, end - at));
        at = end + 1;
        ++number;
        if (line.empty() || line.front() == '#')
            continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        const std::size_t equals = line.find('=');
        const std::string_view name = trimmed(line.substr(0, std::min(equals, line.size())));
        const std::string_view value
            = equals == std::string_view::npos ? std::string_view() : trimmed(line.substr(equals + 1));
        if (!versioned) {
            // Without its version first, nothing after it can be trusted to mean
            // what this program means by it.
            if (equals == std::string_view::npos || name != "version") {
                reading.problems.push_back(where + "no version line");
                return reading;
            }
            // Compared as text, so "01" is refused although it is the same number.
            if (value != std::to_string(settingsVersion)) {
                reading.problems.push_back(
                    "version " + quoted(value) + ", not " + std::to_string(settingsVersion));
                return reading;
            }
            versioned = true;
            continue;
        }
        if (equals == std::string_view::npos) {
            reading.problems.push_back(where + "no '='");
            continue;
        }
        const auto setting = std::find_if(
            known.begin(), known.end(), [name](const TSettingChoices& s) { return s.name == name; });
        if (setting == known.end()) {
            reading.problems.push_back(where + "unknown setting " + quoted(name));
            continue;
        }
        const auto index = std::size_t(setting - known.begin());
        if (given[index]) {
            reading.problems.push_back(where + setting->name + " given twice; the first kept");
            continue;
        }
        // Set before the value is checked, so a line with a bad value still uses up its setting: a
        // later good line for it is reported as given twice, and the default stands.
        given[index] = true;
        // The match is exact, case included.
        if (std::find(setting->choices.begin(), setting->choices.end(), value) == setting->choices.end()) {
            reading.problems.push_back(
                where + setting->name + " " + quoted(value) + " is not one of " + joined(setting->choices));
            continue;
        }
        reading.values[index] = std::string(value);
    }
    // Reached without a version when the text held nothing but blank lines and comments.
    if (!versioned)
        reading.problems.push_back("empty");
    return reading;
}

// The version goes first because parseSettings refuses a text that starts with another setting.
// Comments and unknown names from the text that was read are not carried over.
std::string formatSettings(std::span<const TSettingChoices> known, std::span<const std::string> values)
{
    std::string text = "version=" + std::to_string(settingsVersion) + "\n";
    for (std::size_t i = 0; i < known.size() && i < values.size(); ++i)
        text += known[i].name + "=" + values[i] + "\n";
    return text;
}

TSettings::TSettings(std::string_view program, std::vector<TSettingChoices> known)
    : native_(detail::createSettings(program))
    , program_(program)
    , known_(std::move(known))
{
    const detail::StoredSettings stored = native_->read(settingsMaxBytes);
    // Parsed whatever the state, so that values_ gets its entry for each setting even when nothing
    // was read. It takes known_, since the parameter has been moved from. The problems found are
    // reported only in the Read state; a missing store, as on a first run, stays silent.
    TSettingsReading reading = parseSettings(stored.text, known_);
    values_ = std::move(reading.values);
    const std::string where = native_->where();
    switch (stored.state) {
    case detail::StoredSettings::State::Missing: break;
    case detail::StoredSettings::State::Unreadable:
        say(program_,
            "cannot read the settings in " + where + " (" + stored.why + "); playing with the defaults");
        break;
    case detail::StoredSettings::State::TooLarge:
        say(program_,
            "the settings in " + where + " are longer than " + std::to_string(settingsMaxBytes)
                + " bytes; playing with the defaults");
        break;
    case detail::StoredSettings::State::Read:
        if (!reading.problems.empty()) {
            std::string all;
            for (const std::string& problem : reading.problems)
                all += (all.empty() ? "" : "; ") + problem;
            say(program_, "the settings in " + where + ": " + all + "; the defaults stand for what is bad");
        }
        break;
    }
}

// Nothing is left to save here, as setValue writes each change at once.
TSettings::~TSettings() = default;

// An undeclared name gives known_.size(), which is also the size of values_; callers test for that
// before they index.
std::size_t TSettings::indexOf(std::string_view name) const
{
    const auto setting = std::find_if(
        known_.begin(), known_.end(), [name](const TSettingChoices& s) { return s.name == name; });
    return std::size_t(setting - known_.begin());
}

// The reference points into values_, so a later setValue of the same setting shows through it. An
// undeclared name gives a shared empty string.
const std::string& TSettings::Value(std::string_view name) const
{
    static const std::string none;
    const std::size_t index = indexOf(name);
    return index < values_.size() ? values_[index] : none;
}

void TSettings::setValue(std::string_view name, std::string_view value)
{
    const std::size_t index = indexOf(name);
    if (index >= values_.size() || values_[index] == value)
        return;
    const std::vector<std::string>& choices = known_[index].choices;
    if (std::find(choices.begin(), choices.end(), value) == choices.end())
        return;
    // Stored before the write is tried, so the new value holds for this run even when the store
    // refuses it or saving has already stopped.
    values_[index] = std::string(value);
    if (!saving_)
        return;
    std::string why;
    if (!native_->write(formatSettings(known_, values_), why)) {
        saving_ = false;
        say(program_,
            "the settings cannot be saved in " + native_->where() + " (" + why
                + "); they hold until the game ends");
    }
}

} // namespace ui
