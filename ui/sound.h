// SPDX-License-Identifier: MIT
// Sound cues: short sounds the program makes itself, for a player who follows
// the game by ear.
//
// The shared half says what to play and what it sounds like: a cue names one
// of a few kinds of sound, where it stands in stereo, how high and how loud.
// cueTones gives each cue's sound as a handful of tones, and renderCues makes
// samples of them, so that a back end only hands samples (or, in a browser,
// oscillators built from the same tones) to its platform's audio.
#pragma once

#include "ui/controls.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// Each kind has a sound of its own that cannot be taken for another's.
enum class TCueKind {
    // The enemy has rolled: a short blip, placed where the enemy is.
    Roll,
    // A step of the player's cleared a dot.
    Dot,
    // A step was stopped by a wall or the board's edge.
    Blocked,
    // The enemy has come beside the player.
    Beside,
    Pause,
    PlayOn,
    // The game is over.
    End,
};

struct TCue {
    TCueKind kind = TCueKind::Roll;
    // Where it stands: -1 fully left, 0 in the middle, 1 fully right.
    double pan = 0;
    // Semitones above (below, when negative) the kind's own note.
    double pitch = 0;
    // How loud, from 0 (silent) to 1 (the loudest the program plays).
    double level = 1;

    friend bool operator==(const TCue&, const TCue&) = default;
};

enum class TWave { Sine, Triangle, Square };

// One tone of a cue's sound, its pan, pitch and level already applied. Its
// loudness rises from nothing over attackMs, then falls in a straight line to
// nothing at its end; its frequency glides in a straight line from fromHz to
// toHz over its length. It sounds from startMs after the cue begins. The gain
// is the tone's peak amplitude, 0..1; leftGain and rightGain split it between
// the channels by equal power (as a browser's stereo panner does).
struct TTone {
    TWave wave = TWave::Sine;
    double startMs = 0;
    double lengthMs = 0;
    double attackMs = 0;
    double fromHz = 0;
    double toHz = 0;
    double gain = 0;
    double leftGain = 0;
    double rightGain = 0;
};

// The tones of one cue's sound, in the order they start.
std::vector<TTone> cueTones(const TCue& cue);

// The length of the longest of these cues, in milliseconds: how long they
// sound when played together.
double cuesLengthMs(std::span<const TCue> cues);

// The cues played together from the same instant, as 16-bit stereo samples
// (left, right, left, right, ...) at `sampleRate` frames a second, for as long
// as the longest sounds. The sum never clips: where the cues together would be
// louder than full scale, all of them are turned down alike.
std::vector<std::int16_t> renderCues(std::span<const TCue> cues, int sampleRate);

// The program's sound: off until turned on, and then played through the
// platform's audio. While it has never been on, the platform's audio is never
// touched: nothing is loaded and nothing is opened.
class TSound : public TObject {
public:
    // `program` begins what it says on the standard error.
    explicit TSound(std::string_view program);
    ~TSound() override;

    bool Enabled() const { return enabled_; }
    // Turning it on opens the platform's audio, and turning it off closes it
    // again. Where there is none, it says why on the standard error (the first
    // time only) and stays on, silent, so that the player's choice is kept for
    // a machine that has audio.
    void setEnabled(bool value);

    // Plays these cues together now, cutting whatever is still playing of
    // the cues before: sounds are never queued. One call carries everything
    // one tick (or one key) has to say. Nothing happens while it is off.
    void Play(std::span<const TCue> cues);

private:
    std::string program_;
    std::unique_ptr<detail::NativeSound> native_;
    bool enabled_ = false;
    // Whether it has been turned on before.
    bool opened_ = false;
};

} // namespace ui
