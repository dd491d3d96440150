// SPDX-License-Identifier: MIT
#include "ui/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace ui {

namespace {

// A tone of a kind's sound before the cue's pan, pitch and level.
struct Voice {
    TWave wave;
    double startMs;
    double lengthMs;
    double fromHz;
    double toHz;
    double gain;
};

// Each kind's sound. They differ in more than pitch, so that none is taken
// for another in a hurry: the roll is one short pure blip (the one heard
// every tick, so the quietest and shortest), a dot a bright chirp upwards, a
// blocked step a low buzz, the enemy beside two sharp beeps, the pause a fall
// and play on a rise of the same notes, and the end three falling notes.
// They stay below a third of full scale, and the program's loudest below the
// system's volume, since nothing here touches that.
std::span<const Voice> voicesOf(TCueKind kind)
{
    static constexpr Voice roll[] = {{TWave::Sine, 0, 70, 660, 660, 0.30}};
    static constexpr Voice dot[] = {{TWave::Triangle, 0, 45, 1320, 1760, 0.22}};
    static constexpr Voice blocked[] = {{TWave::Square, 0, 90, 110, 90, 0.16}};
    static constexpr Voice beside[] = {
        {TWave::Square, 0, 45, 1175, 1175, 0.14},
        {TWave::Square, 70, 45, 1175, 1175, 0.14},
    };
    static constexpr Voice pause[] = {{TWave::Sine, 0, 180, 660, 330, 0.30}};
    static constexpr Voice playOn[] = {{TWave::Sine, 0, 180, 330, 660, 0.30}};
    static constexpr Voice end[] = {
        {TWave::Triangle, 0, 160, 523.25, 523.25, 0.30},
        {TWave::Triangle, 170, 160, 392, 392, 0.30},
        {TWave::Triangle, 340, 320, 261.63, 261.63, 0.30},
    };
    switch (kind) {
    case TCueKind::Roll: return roll;
    case TCueKind::Dot: return dot;
    case TCueKind::Blocked: return blocked;
    case TCueKind::Beside: return beside;
    case TCueKind::Pause: return pause;
    case TCueKind::PlayOn: return playOn;
    case TCueKind::End: return end;
    }
    return {};
}

// A click at each end of a tone is what makes a synthesised beep harsh; a
// few milliseconds of rise take it away without blurring the tone's start.
constexpr double attackMs = 4;

double clamped(double value, double low, double high)
{
    // NaN, which no caller means, is taken for the middle of the range.
    if (!(value == value))
        return (low + high) / 2;
    return std::clamp(value, low, high);
}

double waveAt(TWave wave, double phase)
{
    // `phase` is in turns, [0, 1).
    switch (wave) {
    case TWave::Sine: return std::sin(2 * std::numbers::pi * phase);
    case TWave::Triangle: return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
    case TWave::Square: return phase < 0.5 ? 1 : -1;
    }
    return 0;
}

} // namespace

std::vector<TTone> cueTones(const TCue& cue)
{
    const double pan = clamped(cue.pan, -1, 1);
    // Two octaves either way is more than a board's rows need, and keeps every
    // tone well inside what a speaker plays and an ear hears.
    const double ratio = std::exp2(clamped(cue.pitch, -24, 24) / 12);
    const double level = clamped(cue.level, 0, 1);
    const double angle = (pan + 1) * std::numbers::pi / 4;
    std::vector<TTone> tones;
    for (const Voice& voice : voicesOf(cue.kind)) {
        TTone tone;
        tone.wave = voice.wave;
        tone.startMs = voice.startMs;
        tone.lengthMs = voice.lengthMs;
        tone.attackMs = attackMs;
        tone.fromHz = voice.fromHz * ratio;
        tone.toHz = voice.toHz * ratio;
        tone.gain = voice.gain * level;
        tone.leftGain = tone.gain * std::cos(angle);
        tone.rightGain = tone.gain * std::sin(angle);
        tones.push_back(tone);
    }
    return tones;
}

double cuesLengthMs(std::span<const TCue> cues)
{
    double length = 0;
    for (const TCue& cue : cues)
        for (const Voice& voice : voicesOf(cue.kind))
            length = std::max(length, voice.startMs + voice.lengthMs);
    return length;
}

std::vector<std::int16_t> renderCues(std::span<const TCue> cues, int sampleRate)
{
    if (sampleRate <= 0 || cues.empty())
        return {};
    const auto frames = std::size_t(std::ceil(cuesLengthMs(cues) * sampleRate / 1000));
    std::vector<double> mix(2 * frames, 0.0);
    for (const TCue& cue : cues) {
        for (const TTone& tone : cueTones(cue)) {
            const auto first = std::size_t(tone.startMs * sampleRate / 1000);
            const auto count = std::size_t(tone.lengthMs * sampleRate / 1000);
            const double attack = std::max(1.0, tone.attackMs * sampleRate / 1000);
            double phase = 0;
            for (std::size_t i = 0; i < count && first + i < frames; ++i) {
                const double t = double(i) / double(count);
                const double rise = std::min(1.0, double(i) / attack);
                const double envelope = rise * (1 - t);
                const double sample = waveAt(tone.wave, phase) * envelope;
                mix[2 * (first + i)] += sample * tone.leftGain;
                mix[2 * (first + i) + 1] += sample * tone.rightGain;
                const double hz = tone.fromHz + (tone.toHz - tone.fromHz) * t;
                phase += hz / sampleRate;
                phase -= std::floor(phase);
            }
        }
    }
    double peak = 0;
    for (const double sample : mix)
        peak = std::max(peak, std::abs(sample));
    const double scale = peak > 1 ? 1 / peak : 1;
    std::vector<std::int16_t> samples(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
        samples[i] = std::int16_t(std::lround(mix[i] * scale * 32767));
    return samples;
}

TSound::TSound(std::string_view program)
    : program_(program)
{
}

TSound::~TSound() = default;

void TSound::setEnabled(bool value)
{
    enabled_ = value;
    if (!enabled_) {
        // Off is quiet at once, and the platform's audio is let go, so that a
        // game turned silent again costs what a silent one does.
        if (native_)
            native_->play({});
        native_.reset();
        return;
    }
    if (native_)
        return;
    std::string why;
    native_ = detail::createSound(why);
    if (!native_ && !opened_) {
        std::fprintf(stderr, "%s: no sound: %s\n", program_.c_str(), why.c_str());
        std::fflush(stderr);
    }
    opened_ = true;
}

void TSound::Play(std::span<const TCue> cues)
{
    if (enabled_ && native_)
        native_->play(cues);
}

} // namespace ui
