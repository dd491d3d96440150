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

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (what != "right" && what != "cut" && what != "loaded") {
        std::fprintf(stderr, "usage: sound_probe.exe right|cut|loaded\n");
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
    if (what == "right") {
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
