// The instruments of the game's music: pitched tones and drum hits, each
// synthesised from a small recipe into an 8-bit module sample. Every tune
// brings its own recipes, so every tune has its own timbres.
#pragma once
#include <cstdint>

#include "audio_writers.h"

// The rate at which a sample plays on note C-2 (period 428, PAL timing).
constexpr double kNoteRate = 8287.0;

enum Wave {
  kWaveSine,      // nearly pure, a touch of second harmonic with brightness
  kWaveTriangle,  // odd harmonics falling fast: soft flute or ocarina
  kWaveSaw,       // every harmonic: strings, brass
  kWaveSquare,    // odd harmonics: clarinet-like, chip lead
  kWavePulse,     // `shape` is the pulse width (0.05..0.5): nasal to hollow
  kWaveOrgan,     // drawbars at 1, 2, 3, 4, 6 and 8 times the pitch; `shape` mixes the upper ones
  kWaveFm,        // a sine modulated by a sine at `shape` times the pitch (integer for a loop)
  kWaveVoice,     // harmonics grouped around a formant at harmonic `shape`: "oo" to "ah"
  kWavePluck,     // a plucked string (noise through a delay line); always a one-shot
};

// A pitched instrument. `cycle` is the length of one cycle in bytes: 32 sounds
// near middle C on note C-2, 64 an octave lower, 16 an octave higher.
struct ToneSpec {
  const char *name;
  Wave wave;
  double shape;          // see Wave
  double bright;         // 0..1: brightness where the sound settles
  double attack_bright;  // 0..1: brightness at the onset
  int cycle;             // bytes per cycle: 16, 32, 64 or 128
  int attack_cycles;     // cycles over which level and brightness move to where they settle
  double attack_level;   // level at the onset, relative to the settled level (above 1: a bite, below: a swell)
  int loop_cycles;       // cycles in the loop (1 for a plain loop)
  int beat;              // cycles a second, detuned voice gains over the loop: a slow chorus (0: none)
  double decay;          // above 0: a one-shot that dies away at this rate per second, no loop
  int volume;            // 0..64
};

enum HitKind {
  kHitKick,    // a sine falling in pitch, with a click
  kHitTom,     // a longer, less swept kick: toms, frame drums, the "dum" of a hand drum
  kHitSnare,   // a tone and filtered noise
  kHitHat,     // metallic squares and noise, high-passed
  kHitClap,    // three quick noise bursts and a tail
  kHitWood,    // a short knock: wood block, rim, the "tek" of a hand drum
  kHitDrip,    // a sine rising in pitch: a drop of water
  kHitMetal,   // inharmonic partials: anvil, pipe, cowbell
  kHitGong,    // many slow inharmonic partials with a swelling attack
  kHitShaker,  // noise with a soft attack
};

// A drum or percussion hit, made for playing on note `note` (12 = C-2, or 24
// for the brighter hits made at twice the rate).
struct HitSpec {
  const char *name;
  HitKind kind;
  double freq;     // body pitch in Hz
  double sweep;    // pitch sweep: how far above (kick, tom) or below (drip) the body it starts
  double decay;    // per second
  double noise;    // share of noise 0..1
  double colour;   // noise filter: 0 dark .. 1 bright
  double seconds;  // length
  int note;        // 12 or 24
  int volume;      // 0..64
};

ModSample make_tone(const ToneSpec &t, uint32_t seed);
ModSample make_hit(const HitSpec &h, uint32_t seed);
