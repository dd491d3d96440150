// SPDX-License-Identifier: MIT
// The page's sound (web_sound.js): each cue's tones, as the shared half
// gives them, handed to Web Audio's oscillators. A browser renders them
// itself, so no samples are made here.
#include "ui/web/web_native.h"

#include "ui/sound.h"

#include <vector>

extern "C" {
int tela_sound_open();
void tela_sound_play(const double* tones, int count);
}

namespace ui::web {

namespace {

class WebSound final : public detail::NativeSound {
public:
    void play(std::span<const TCue> cues) override
    {
        numbers_.clear();
        int count = 0;
        for (const TCue& cue : cues)
            for (const TTone& tone : cueTones(cue)) {
                // web_sound.js reads nine numbers a tone, in this order.
                numbers_.insert(numbers_.end(),
                    {double(int(tone.wave)), tone.startMs, tone.lengthMs, tone.attackMs, tone.fromHz,
                        tone.toHz, tone.gain, tone.leftGain, tone.rightGain});
                ++count;
            }
        tela_sound_play(numbers_.data(), count);
    }

private:
    std::vector<double> numbers_;
};

} // namespace

} // namespace ui::web

namespace ui::detail {

std::unique_ptr<NativeSound> createSound(std::string& why)
{
    if (!tela_sound_open()) {
        why = "this browser has no Web Audio";
        return nullptr;
    }
    return std::make_unique<web::WebSound>();
}

} // namespace ui::detail
