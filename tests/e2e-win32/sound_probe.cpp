// SPDX-License-Identifier: MIT
// Plays cues through the Windows back end's player, for the sound test to
// record from the sound server: the player on its own, without the game's
// timing in between.
//
//   sound_probe.exe right     one roll, fully right
//   sound_probe.exe cut       the end of the game, then 100 ms later a roll
//                             fully left, which must cut it
//   sound_probe.exe loaded    whether winmm.dll is in the process before the
//                             player is made, and after
//   sound_probe.exe delay <seconds> <recording>
//                             a roll every 300 ms for that long, each line
//                             "play F" giving the frames the recording (a
//                             file parecord writes, 4 bytes a frame) held as
//                             it was played, for bench/wine_sound_delay.sh
//
// It prints "peak L R", the largest sample of each channel it asked for
// (0..32767), so that the recording can be held against it.
#include "ui/native.h"
#include "ui/sound.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void printPeaks(const std::vector<ui::TCue>& cues)
{
    const std::vector<std::int16_t> samples = ui::renderCues(cues, 44100);
    int peak[2] = {0, 0};
    for (std::size_t i = 0; i < samples.size(); ++i)
        peak[i % 2] = std::max(peak[i % 2], std::abs(int(samples[i])));
    std::printf("peak %d %d\n", peak[0], peak[1]);
}

bool winmmLoaded()
{
    return GetModuleHandleW(L"winmm.dll") != nullptr;
}

long long framesIn(const wchar_t* recording)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesExW(recording, GetFileExInfoStandard, &data))
        return -1;
    return ((static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) / 4;
}

// Rolls on a 300 ms cadence, as the game's ticks come, each timed against
// the recording.
void playOnCadence(ui::detail::NativeSound& sound, int seconds, const wchar_t* recording)
{
    const std::vector<ui::TCue> roll = {{ui::TCueKind::Roll, 0, 0, 1}};
    const ULONGLONG start = GetTickCount64();
    for (int tick = 1; tick * 300 <= seconds * 1000; ++tick) {
        const ULONGLONG due = start + ULONGLONG(tick) * 300;
        const ULONGLONG now = GetTickCount64();
        if (due > now)
            Sleep(DWORD(due - now));
        std::printf("play %lld\n", framesIn(recording));
        sound.play(roll);
    }
    std::fflush(stdout);
    Sleep(400);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (what != "right" && what != "cut" && what != "loaded" && !(what == "delay" && argc == 4)) {
        std::fprintf(stderr, "usage: sound_probe.exe right|cut|loaded|delay <seconds> <recording>\n");
        return 2;
    }
    const bool before = winmmLoaded();
    std::string why;
    const std::unique_ptr<ui::detail::NativeSound> sound = ui::detail::createSound(why);
    if (what == "loaded") {
        std::printf(
            "before %s\nafter %s\n", before ? "loaded" : "absent", winmmLoaded() ? "loaded" : "absent");
        return 0;
    }
    if (!sound) {
        std::fprintf(stderr, "sound_probe: no sound: %s\n", why.c_str());
        return 1;
    }
    if (what == "delay") {
        const std::string path = argv[3];
        playOnCadence(*sound, std::atoi(argv[2]), std::wstring(path.begin(), path.end()).c_str());
    } else if (what == "right") {
        const std::vector<ui::TCue> roll = {{ui::TCueKind::Roll, 1, 0, 1}};
        printPeaks(roll);
        std::fflush(stdout);
        sound->play(roll);
        Sleep(400);
    } else {
        const std::vector<ui::TCue> end = {{ui::TCueKind::End, 0, 0, 1}};
        const std::vector<ui::TCue> roll = {{ui::TCueKind::Roll, -1, 0, 1}};
        std::printf("end %.0f ms, roll %.0f ms\n", ui::cuesLengthMs(end), ui::cuesLengthMs(roll));
        std::fflush(stdout);
        sound->play(end);
        Sleep(100);
        sound->play(roll);
        Sleep(900);
    }
    return 0;
}
