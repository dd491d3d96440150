// SPDX-License-Identifier: MIT
// The platform's audio and settings store, in memory: what was played, when,
// and what was stored.
#include "ui/headless/headless_native.h"
#include "ui/posix/settings_file.h"

namespace ui::headless {

namespace {

// Keeps one in-memory record for the whole process: the factories at the end hand out objects that
// write to it, while the free functions set its switches or read back what happened. The audio and
// file switches are looked at only when a factory runs, so they must be set before the object is
// made; the writable switch is checked at each write.
struct SoundWorld {
    bool opened = false;
    int open = 0;
    bool available = true;
    std::vector<Played> played;
    std::optional<std::string> stored;
    int writes = 0;
    bool writable = true;
    bool files = false;
};

SoundWorld& sound()
{
    // Built on the first call, so no caller can meet it before it is initialised.
    static SoundWorld one;
    return one;
}

class Sound final : public detail::NativeSound {
public:
    Sound() { ++sound().open; }
    ~Sound() override { --sound().open; }
    void play(std::span<const TCue> cues) override
    {
        // The span only borrows the caller's cues, so they are copied; an empty call is recorded
        // too.
        sound().played.push_back({world().now, std::vector<TCue>(cues.begin(), cues.end())});
    }
};

class MemorySettings final : public detail::NativeSettings {
public:
    std::string where() const override { return "memory"; }
    detail::StoredSettings read(std::size_t limit) override
    {
        detail::StoredSettings stored;
        if (!sound().stored)
            return stored;
        // A text of exactly `limit` bytes is still read.
        if (sound().stored->size() > limit) {
            stored.state = detail::StoredSettings::State::TooLarge;
            return stored;
        }
        stored.state = detail::StoredSettings::State::Read;
        stored.text = *sound().stored;
        return stored;
    }
    bool write(std::string_view text, std::string& why) override
    {
        // Counted before the check, so refused writes count too.
        ++sound().writes;
        if (!sound().writable) {
            why = "read-only";
            return false;
        }
        sound().stored = std::string(text);
        return true;
    }
};

} // namespace

void endSoundSession()
{
    // Resets the count of live sounds as well: one destroyed after this would take it from 0 to
    // -1, so sounds must be gone first.
    sound() = SoundWorld {};
}

bool soundOpened()
{
    return sound().opened;
}

bool soundOpen()
{
    return sound().open > 0;
}

const std::vector<Played>& played()
{
    return sound().played;
}

void clearPlayed()
{
    sound().played.clear();
}

void setAudioAvailable(bool available)
{
    sound().available = available;
}

void setStoredSettings(std::optional<std::string> text)
{
    sound().stored = std::move(text);
}

const std::optional<std::string>& storedSettings()
{
    return sound().stored;
}

int settingsWrites()
{
    return sound().writes;
}

void setSettingsWritable(bool writable)
{
    sound().writable = writable;
}

void useSettingsFiles()
{
    sound().files = true;
}

} // namespace ui::headless

namespace ui::detail {

std::unique_ptr<NativeSound> createSound(std::string& why)
{
    // Set before the check, so an attempt that finds no device counts too.
    headless::sound().opened = true;
    if (!headless::sound().available) {
        why = "no audio device";
        return nullptr;
    }
    return std::make_unique<headless::Sound>();
}

std::unique_ptr<NativeSettings> createSettings(std::string_view program)
{
    if (headless::sound().files)
        return std::make_unique<SettingsFile>(configFolder(program));
    return std::make_unique<headless::MemorySettings>();
}

} // namespace ui::detail
