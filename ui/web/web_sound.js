// SPDX-License-Identifier: MIT
// The page's sound: the shared half's tones as Web Audio oscillators.
//
// Browsers let a page's audio start only from something the player did, so
// the AudioContext is made (and resumed) inside the handler of the first key
// or touch once the sound is on; cues before it are silence. While the sound
// has never been turned on, nothing here is made at all. Each tick's tones go
// through a bus of their own, which the next tick's cues silence and stop:
// what still plays is cut, never queued behind what comes.

var TelaSound = {
  $TelaSound: {
    context: null,
    // The bus of the tones playing now, and their oscillators.
    playing: null,
    // The wave shapes, in the order of the C++ side's TWave.
    waves: ['sine', 'triangle', 'square'],
    // Numbers per tone, as web_sound.cpp lays them out.
    stride: 9,
    // How long a cut tone takes to fall silent: short enough to be heard as
    // cut, long enough not to click.
    cutSeconds: 0.005,
    // A running context renders silence all the while, at a cost of its own:
    // one that has played nothing for this long (the game paused, the sound
    // turned off) is suspended until the next cue.
    idleMs: 1000,
    idle: 0,
    resting: false,
    contextClass: function () {
      return window.AudioContext || window.webkitAudioContext || null;
    },
    // Makes the context where none is yet and wakes it where the browser has
    // held it back; from a key's handler, the browser lets it start.
    wake: function () {
      if (!TelaSound.context) {
        var Context = TelaSound.contextClass();
        if (!Context) return;
        try {
          TelaSound.context = new Context();
        } catch (e) {
          return;
        }
      }
      // A context resting while idle waits for its next cue, not any key.
      if (TelaSound.context.state === 'suspended' && !TelaSound.resting) {
        TelaSound.context.resume().catch(function () {});
      }
    },
    cut: function (at) {
      var playing = TelaSound.playing;
      if (!playing) return;
      TelaSound.playing = null;
      playing.bus.gain.cancelScheduledValues(at);
      playing.bus.gain.setValueAtTime(playing.bus.gain.value, at);
      playing.bus.gain.linearRampToValueAtTime(0, at + TelaSound.cutSeconds);
      playing.oscillators.forEach(function (oscillator) {
        try {
          oscillator.stop(at + TelaSound.cutSeconds);
        } catch (e) {
          // Already stopped at its own end.
        }
      });
    },
  },

  // Whether the page can play sound at all. The context itself waits for
  // the player's first key or touch.
  tela_sound_open: function () {
    if (!TelaSound.contextClass()) return 0;
    var wake = function () {
      TelaSound.wake();
    };
    // The capture phase sees every key before the game's own listeners take it.
    window.addEventListener('keydown', wake, true);
    window.addEventListener('pointerdown', wake, true);
    // A page that the player has already used may start its sound now.
    if (navigator.userActivation && navigator.userActivation.hasBeenActive) TelaSound.wake();
    return 1;
  },

  // Plays `count` tones laid out as web_sound.cpp writes them, cutting what
  // still plays.
  tela_sound_play: function (tones, count) {
    var context = TelaSound.context;
    if (!context || context.state === 'closed') return;
    var now = context.currentTime;
    TelaSound.cut(now);
    clearTimeout(TelaSound.idle);
    var lastMs = 0;
    for (var k = 0; k < count; ++k) {
      var base = (tones >> 3) + k * TelaSound.stride;
      lastMs = Math.max(lastMs, HEAPF64[base + 1] + HEAPF64[base + 2]);
    }
    TelaSound.idle = setTimeout(function () {
      if (context.state !== 'running') return;
      TelaSound.resting = true;
      context.suspend().catch(function () {});
    }, lastMs + TelaSound.idleMs);
    if (count <= 0) return;
    // Held back by the browser, or suspended while idle: its clock stands
    // still meanwhile, so the tones below start as it runs again.
    TelaSound.resting = false;
    if (context.state === 'suspended') context.resume().catch(function () {});
    var at = tones >> 3;
    // Together the tones may sum past full scale: the bus turns them all
    // down alike, so that the page never plays louder than the system lets
    // any sound be.
    var left = 0,
      right = 0;
    for (var i = 0; i < count; ++i) {
      left += HEAPF64[at + i * TelaSound.stride + 7];
      right += HEAPF64[at + i * TelaSound.stride + 8];
    }
    var bus = context.createGain();
    bus.gain.value = Math.min(1, 1 / Math.max(left, right, 1e-9));
    bus.connect(context.destination);
    var oscillators = [];
    for (var n = 0; n < count; ++n) {
      var t = at + n * TelaSound.stride;
      var wave = TelaSound.waves[HEAPF64[t]] || 'sine';
      var start = now + HEAPF64[t + 1] / 1000;
      var end = start + HEAPF64[t + 2] / 1000;
      var attack = start + Math.min(HEAPF64[t + 3], HEAPF64[t + 2]) / 1000;
      var gain = HEAPF64[t + 6],
        leftGain = HEAPF64[t + 7],
        rightGain = HEAPF64[t + 8];
      if (!(gain > 0) || !(end > start)) continue;
      var oscillator = context.createOscillator();
      oscillator.type = wave;
      oscillator.frequency.setValueAtTime(HEAPF64[t + 4], start);
      oscillator.frequency.linearRampToValueAtTime(HEAPF64[t + 5], end);
      var envelope = context.createGain();
      envelope.gain.setValueAtTime(0, start);
      envelope.gain.linearRampToValueAtTime(gain, attack);
      envelope.gain.linearRampToValueAtTime(0, end);
      // The channels' gains split the tone by equal power, as the stereo
      // panner does: their angle is its pan.
      var panner = context.createStereoPanner();
      // Rounded, so that the middle is the middle and not a hair to one side.
      var pan = Math.round(((Math.atan2(rightGain, leftGain) * 4) / Math.PI - 1) * 1e9) / 1e9;
      panner.pan.value = Math.max(-1, Math.min(1, pan)) + 0;
      oscillator.connect(envelope);
      envelope.connect(panner);
      panner.connect(bus);
      oscillator.start(start);
      oscillator.stop(end);
      oscillators.push(oscillator);
    }
    TelaSound.playing = { bus: bus, oscillators: oscillators };
  },
};

autoAddDeps(TelaSound, '$TelaSound');
mergeInto(LibraryManager.library, TelaSound);
