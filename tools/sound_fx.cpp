// The 15 sound effects of the game, synthesised sample by sample: clicks for
// the tool choice, thuds and chimes for placing, buzzes for "no", a blast,
// a bonus chime and the enough-water fanfare.
#include <cmath>

#include "sound_gen.h"

const char *const kEffectNames[kEffectCount] = {
    "SOUND_SELECT_BOMBE", "SOUND_SELECT_BARRE", "SOUND_SELECT_BRIC", "SOUND_POSE_BOMBE",
    "SOUND_POSE_BARRE",   "SOUND_POSE_BRIC",    "SOUND_NO_BOMBE",    "SOUND_NO_BARRE",
    "SOUND_NO_BRIC",      "SOUND_NO_ACTION",    "SOUND_EXPLOSE",     "SOUND_BONUS",
    "SOUND_PORTE",        "SOUND_POMPE",        "SOUND_ENOUGH_WATER"};

namespace {

constexpr double kTwoPi = 6.283185307179586;

// An effect being mixed, in floating point.
struct Buf {
  std::vector<double> s;
};

Buf make_buf(double seconds) { return Buf{std::vector<double>(static_cast<size_t>(seconds * kEffectRate), 0.0)}; }

// Repeatable white noise in -1..1.
struct Noise {
  uint32_t state;
};

double noise_next(Noise &n) {
  n.state = n.state * 1664525u + 1013904223u;
  return ((n.state >> 8) & 0xFFFF) / 32768.0 - 1.0;
}

double env_exp(double t, double decay) { return std::exp(-t / decay); }
double attack(double t, double a) { return t < a ? t / a : 1.0; }

// Adds a sine tone with a pitch glide and an exponential decay.
void tone(Buf &b, double start, double len, double f0, double f1, double amp, double decay,
          int harmonics = 1) {
  double phase = 0;
  size_t i0 = static_cast<size_t>(start * kEffectRate);
  size_t n = static_cast<size_t>(len * kEffectRate);
  for (size_t i = 0; i < n && i0 + i < b.s.size(); ++i) {
    double t = static_cast<double>(i) / kEffectRate;
    double f = f0 + (f1 - f0) * (t / len);
    phase += kTwoPi * f / kEffectRate;
    double v = 0;
    for (int h = 1; h <= harmonics; ++h) v += std::sin(phase * h) / (h * h);
    b.s[i0 + i] += v * amp * env_exp(t, decay) * attack(t, 0.003);
  }
}

// Adds a square wave (soft edges) with a decay.
void square(Buf &b, double start, double len, double f, double amp, double decay) {
  size_t i0 = static_cast<size_t>(start * kEffectRate);
  size_t n = static_cast<size_t>(len * kEffectRate);
  double phase = 0;
  for (size_t i = 0; i < n && i0 + i < b.s.size(); ++i) {
    double t = static_cast<double>(i) / kEffectRate;
    phase += f / kEffectRate;
    double x = std::sin(kTwoPi * phase);
    double v = std::tanh(x * 4.0);
    double release = (len - t) < 0.01 ? (len - t) / 0.01 : 1.0;
    b.s[i0 + i] += v * amp * env_exp(t, decay) * attack(t, 0.004) * release;
  }
}

// Adds low-passed noise; cutoff in 0..1 (fraction kept from each new sample).
void noise(Buf &b, double start, double len, double amp, double decay, double cutoff0,
           double cutoff1, uint32_t seed) {
  Noise nz{seed};
  double lp = 0, lp2 = 0;
  size_t i0 = static_cast<size_t>(start * kEffectRate);
  size_t n = static_cast<size_t>(len * kEffectRate);
  for (size_t i = 0; i < n && i0 + i < b.s.size(); ++i) {
    double t = static_cast<double>(i) / kEffectRate;
    double c = cutoff0 + (cutoff1 - cutoff0) * (t / len);
    lp += (noise_next(nz) - lp) * c;
    lp2 += (lp - lp2) * c;
    b.s[i0 + i] += lp2 * amp * env_exp(t, decay) * attack(t, 0.002);
  }
}

// Shapes an effect at the common level: y = peak x tanh(k x) / tanh(k) for the effect x
// scaled to a peak of 1, so its peak is kEffectPeak whatever k; a larger k squeezes the
// peaks and lifts the body. k is chosen so that the RMS over the whole effect (with its
// fades) is kEffectRms; an effect already that loud at a lower peak is only scaled down.
// Every effect starts with a short fade-in and ends with a fade-out, so none clicks.
std::vector<double> shaped(const std::vector<double> &x, double k, double linear_gain,
                           double peak_at = kEffectPeak) {
  const size_t n = x.size();
  std::vector<double> y(n);
  for (size_t i = 0; i < n; ++i) {
    double v = linear_gain > 0 ? x[i] * linear_gain : peak_at * std::tanh(k * x[i]) / std::tanh(k);
    if (i < kEffectFadeIn) v *= static_cast<double>(i) / kEffectFadeIn;
    const size_t tail = n - i;
    if (tail < 200) v *= tail / 200.0;
    y[i] = v;
  }
  return y;
}

double rms_of(const std::vector<double> &y) {
  double sum = 0;
  for (double v : y) sum += v * v;
  return y.empty() ? 0 : std::sqrt(sum / static_cast<double>(y.size()));
}

// The effect at the common loudness (or at `rms` with peaks up to `peak`).
std::vector<int16_t> finish(const Buf &b, double /*gain*/, double rms = kEffectRms,
                            double peak_at = kEffectPeak) {
  double peak = 1e-9;
  for (double v : b.s) peak = std::max(peak, std::fabs(v));
  std::vector<double> x(b.s.size());
  for (size_t i = 0; i < x.size(); ++i) x[i] = b.s[i] / peak;
  std::vector<double> y;
  const double plain = rms_of(shaped(x, 1e-6, peak_at, peak_at));
  if (plain >= rms) {
    y = shaped(x, 0, rms / plain * peak_at, peak_at);
  } else {
    double lo = 1e-3, hi = 40.0;
    for (int it = 0; it < 40; ++it) {
      const double mid = 0.5 * (lo + hi);
      if (rms_of(shaped(x, mid, 0, peak_at)) < rms) lo = mid; else hi = mid;
    }
    y = shaped(x, hi, 0, peak_at);
  }
  std::vector<int16_t> out(y.size());
  for (size_t i = 0; i < y.size(); ++i) out[i] = static_cast<int16_t>(std::lround(y[i]));
  return out;
}

double note_hz(int semis_from_a4) { return 440.0 * std::pow(2.0, semis_from_a4 / 12.0); }

}  // namespace

std::vector<int16_t> make_effect(int slot) {
  switch (slot) {
    case 0: {  // select bomb: a deep wooden tock
      Buf b = make_buf(0.14);
      tone(b, 0, 0.14, 320, 220, 1.0, 0.035, 3);
      noise(b, 0, 0.02, 0.5, 0.006, 0.6, 0.3, 11);
      return finish(b, 0.8);
    }
    case 1: {  // select bar: a bright metal tick
      Buf b = make_buf(0.12);
      tone(b, 0, 0.12, 1250, 1250, 0.8, 0.03, 1);
      tone(b, 0, 0.12, 1875, 1870, 0.5, 0.02, 1);
      noise(b, 0, 0.01, 0.4, 0.004, 0.9, 0.9, 12);
      return finish(b, 0.75);
    }
    case 2: {  // select brick: a stony knock
      Buf b = make_buf(0.12);
      tone(b, 0, 0.12, 520, 430, 0.8, 0.025, 2);
      noise(b, 0, 0.05, 0.7, 0.012, 0.35, 0.15, 13);
      return finish(b, 0.75);
    }
    case 3: {  // place bomb: a thump and the fuse catching
      Buf b = make_buf(0.45);
      tone(b, 0, 0.2, 160, 70, 1.0, 0.05, 2);
      noise(b, 0.05, 0.4, 0.45, 0.18, 0.9, 0.6, 14);
      return finish(b, 0.85);
    }
    case 4: {  // place bar: a rising metallic shing
      Buf b = make_buf(0.4);
      tone(b, 0, 0.4, 420, 1260, 0.8, 0.16, 4);
      tone(b, 0.02, 0.38, 630, 1890, 0.35, 0.12, 1);
      return finish(b, 0.8);
    }
    case 5: {  // lay a brick: a short clack
      Buf b = make_buf(0.09);
      noise(b, 0, 0.09, 1.0, 0.018, 0.5, 0.2, 15);
      tone(b, 0, 0.09, 260, 240, 0.6, 0.02, 2);
      return finish(b, 0.7);
    }
    case 6:
    case 7:
    case 8: {  // no bombs / bars / bricks left: a low double buzz, one pitch per tool
      Buf b = make_buf(0.3);
      double f = 98.0 + (slot - 6) * 18.0;
      square(b, 0, 0.11, f, 0.8, 0.5);
      square(b, 0.15, 0.13, f * 0.94, 0.8, 0.5);
      return finish(b, 0.7);
    }
    case 9: {  // an action that cannot be done: two falling blips
      Buf b = make_buf(0.22);
      square(b, 0, 0.09, note_hz(0), 0.6, 0.2);
      square(b, 0.1, 0.11, note_hz(-5), 0.6, 0.2);
      return finish(b, 0.6);
    }
    case kExplosionSlot: {  // explosion: a crack, a deep thump, then boom and rumble, louder than the rest
      Buf b = make_buf(1.3);
      noise(b, 0, 0.04, 1.6, 0.012, 1.0, 0.9, 20);      // the crack
      tone(b, 0, 0.5, 62, 28, 1.4, 0.16, 3);            // the thump in the chest
      tone(b, 0, 0.8, 90, 32, 1.0, 0.25, 2);
      noise(b, 0, 1.3, 1.2, 0.3, 0.5, 0.03, 16);
      noise(b, 0, 0.1, 0.8, 0.03, 0.95, 0.8, 17);
      noise(b, 0.25, 1.0, 0.5, 0.35, 0.08, 0.02, 21);   // debris settling
      return finish(b, 0.95, kExplosionRms, kExplosionPeak);
    }
    case 11: {  // bonus: a bell arpeggio
      Buf b = make_buf(0.7);
      const int steps[4] = {3, 7, 10, 15};  // C E G C above A4
      for (int i = 0; i < 4; ++i) {
        double f = note_hz(steps[i]);
        tone(b, i * 0.06, 0.7 - i * 0.06, f, f, 0.6, 0.18, 1);
        tone(b, i * 0.06, 0.7 - i * 0.06, f * 2.0, f * 2.0, 0.2, 0.08, 1);
      }
      return finish(b, 0.8);
    }
    case 12: {  // door: a wobbling creak
      Buf b = make_buf(0.45);
      Noise nz{18};
      double phase = 0;
      for (size_t i = 0; i < b.s.size(); ++i) {
        double t = static_cast<double>(i) / kEffectRate;
        double f = 95 + 25 * std::sin(t * 23) + 8 * noise_next(nz);
        phase += f / kEffectRate;
        double saw = 2.0 * (phase - std::floor(phase)) - 1.0;
        b.s[i] = saw * std::sin(t * kTwoPi * 2.2) * attack(t, 0.05) * env_exp(t, 0.3);
      }
      return finish(b, 0.55);
    }
    case 13: {  // pump: three low strokes
      Buf b = make_buf(0.6);
      for (int k = 0; k < 3; ++k) {
        square(b, k * 0.19, 0.15, 70, 0.7, 0.08);
        noise(b, k * 0.19, 0.12, 0.4, 0.05, 0.15, 0.05, 19 + k);
      }
      return finish(b, 0.7);
    }
    default: {  // enough water: a short major fanfare
      Buf b = make_buf(1.4);
      const int mel[5] = {-9, -5, -2, 3, 3};  // C E G C' (then held)
      const double at[5] = {0, 0.12, 0.24, 0.36, 0.36};
      for (int i = 0; i < 4; ++i) {
        double f = note_hz(mel[i]);
        double len = i == 3 ? 1.0 : 0.14;
        square(b, at[i], len, f, 0.45, i == 3 ? 0.5 : 0.2);
        tone(b, at[i], len, f * 2, f * 2, 0.3, i == 3 ? 0.5 : 0.15, 1);
      }
      tone(b, 0.36, 1.0, note_hz(-2), note_hz(-2), 0.35, 0.5, 2);
      tone(b, 0.36, 1.0, note_hz(-5), note_hz(-5), 0.35, 0.5, 2);
      return finish(b, 0.85);
    }
  }
}
