// The instruments of the game's music, synthesised from recipes: looped tones
// with an evolving attack and an optional slow chorus, decaying one-shots
// (plucks, bells, mallets) and drum hits.
#include "music_synth.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

struct Noise {
  uint32_t state;
};

double noise_next(Noise &n) {
  n.state = n.state * 1664525u + 1013904223u;
  return ((n.state >> 8) & 0xFFFF) / 32768.0 - 1.0;
}

// How much harmonic h keeps at brightness b (1: all, 0: mostly the fundamental).
double roll(int h, double b) { return std::exp(-(h - 1) * (1.0 - b) * 0.9); }

// One value of the tone's waveform at phase ph (cycles), with brightness b and
// harmonics up to hmax.
double wave_value(const ToneSpec &t, double ph, double b, int hmax) {
  double v = 0;
  switch (t.wave) {
    case kWaveSine:
      return std::sin(kTwoPi * ph) + 0.18 * b * std::sin(2 * kTwoPi * ph);
    case kWaveTriangle:
      for (int h = 1; h <= hmax; h += 2) v += ((h / 2) % 2 ? -1.0 : 1.0) / (h * h) * roll(h, b) * std::sin(kTwoPi * h * ph);
      return v * 1.2;
    case kWaveSaw:
      for (int h = 1; h <= hmax; ++h) v += roll(h, b) / h * std::sin(kTwoPi * h * ph);
      return v;
    case kWaveSquare:
      for (int h = 1; h <= hmax; h += 2) v += roll(h, b) / h * std::sin(kTwoPi * h * ph);
      return v * 1.1;
    case kWavePulse:
      for (int h = 1; h <= hmax; ++h) v += std::sin(kPi * h * t.shape) / h * roll(h, b) * std::cos(kTwoPi * h * ph);
      return v * 1.3;
    case kWaveOrgan: {
      static const int kBars[6] = {1, 2, 3, 4, 6, 8};
      static const double kLevel[6] = {1.0, 0.7, 0.5, 0.45, 0.3, 0.25};
      for (int i = 0; i < 6; ++i) {
        if (kBars[i] > hmax) break;
        double lv = i == 0 ? 1.0 : kLevel[i] * t.shape * (0.4 + 0.6 * b);
        v += lv * std::sin(kTwoPi * kBars[i] * ph);
      }
      return v * 0.8;
    }
    case kWaveFm:
      return std::sin(kTwoPi * ph + 2.6 * b * std::sin(kTwoPi * t.shape * ph));
    case kWaveVoice:
      for (int h = 1; h <= hmax; ++h) {
        double d = (h - t.shape) / (1.0 + 2.0 * b);
        v += (std::exp(-d * d * 0.5) * 0.9 + 0.5 / h) * roll(h, 0.5 + 0.5 * b) * std::sin(kTwoPi * h * ph);
      }
      return v * 0.8;
    case kWavePluck:
      break;
  }
  return 0;
}

// Scales the signal so that its peak sits just under full scale.
void to_bytes(const std::vector<double> &x, ModSample &s) {
  double peak = 1e-9;
  for (double v : x) peak = std::fmax(peak, std::fabs(v));
  double g = 118.0 / peak;
  s.data.clear();
  for (double v : x) {
    long q = std::lround(v * g);
    if (q > 127) q = 127;
    if (q < -128) q = -128;
    s.data.push_back(static_cast<int8_t>(q));
  }
  if (s.data.size() % 2) s.data.push_back(0);
}

// A plucked string: noise circulating in a delay line of two cycles at twice
// the rate, averaged on each pass, then brought down to the sample rate.
void pluck(const ToneSpec &t, uint32_t seed, ModSample &s) {
  int delay = 2 * t.cycle;
  double seconds = std::fmin(1.8, std::log(800.0) / t.decay);
  int len2 = static_cast<int>(seconds * kNoteRate * 2);
  std::vector<double> y(static_cast<size_t>(len2), 0.0);
  Noise n{seed};
  double lp = 0;
  double a = 0.15 + 0.85 * t.attack_bright;
  for (int i = 0; i < delay + 1 && i < len2; ++i) {
    lp += a * (noise_next(n) - lp);
    y[static_cast<size_t>(i)] = lp;
  }
  // loss per pass: the decay rate over one period
  double damp = std::exp(-t.decay * (delay + 0.5) / (2 * kNoteRate));
  double keep = 0.5 + 0.5 * t.bright;  // brighter strings average less
  for (int i = delay + 1; i < len2; ++i) {
    double avg = keep * y[static_cast<size_t>(i - delay)] + (1 - keep) * y[static_cast<size_t>(i - delay - 1)];
    y[static_cast<size_t>(i)] = avg * damp;
  }
  std::vector<double> x;
  for (int i = 0; i + 1 < len2; i += 2) x.push_back(0.5 * (y[static_cast<size_t>(i)] + y[static_cast<size_t>(i + 1)]));
  to_bytes(x, s);
  // The averaging lengthens the period by (1 - keep) of a step at twice the
  // rate: tune that back with the finetune (eighths of a semitone).
  double cents = 1200.0 * std::log2((t.cycle + (1 - keep) * 0.5) / t.cycle);
  s.finetune = static_cast<int>(std::lround(cents / 12.5));
}

}  // namespace

ModSample make_tone(const ToneSpec &t, uint32_t seed) {
  ModSample s;
  s.name = t.name;
  s.volume = t.volume;
  if (t.wave == kWavePluck) {
    pluck(t, seed, s);
    return s;
  }
  int hmax = t.cycle / 2 - 1;
  std::vector<double> x;
  if (t.decay > 0) {
    // A one-shot: struck, then dying away; its brightness falls faster than its level.
    double seconds = std::fmin(2.0, std::log(600.0) / t.decay);
    int len = static_cast<int>(seconds * kNoteRate);
    for (int i = 0; i < len; ++i) {
      double tt = i / kNoteRate;
      double b = t.bright + (t.attack_bright - t.bright) * std::exp(-tt * t.decay * 3);
      double lv = std::exp(-tt * t.decay) * std::fmin(1.0, tt / 0.003);
      double ph = static_cast<double>(i) / t.cycle;
      double v = wave_value(t, ph, b, hmax);
      if (t.beat) v = 0.6 * v + 0.4 * wave_value(t, ph * (1.0 + 0.004 * t.beat), b, hmax);
      x.push_back(v * lv);
    }
    to_bytes(x, s);
    return s;
  }
  int attack = t.attack_cycles * t.cycle;
  int loop = t.loop_cycles * t.cycle;
  double ratio = t.loop_cycles > 0 ? static_cast<double>(t.loop_cycles + t.beat) / t.loop_cycles : 1.0;
  for (int i = 0; i < attack + loop; ++i) {
    double k = attack > 0 ? std::fmin(1.0, static_cast<double>(i) / attack) : 1.0;
    double w = (1 - k) * (1 - k);
    double lv = 1.0 + (t.attack_level - 1.0) * w;
    double b = t.bright + (t.attack_bright - t.bright) * w;
    double ph = static_cast<double>(i) / t.cycle;
    double v = wave_value(t, ph, b, hmax);
    // the second voice makes a whole number of cycles over the loop, so the loop is seamless
    if (t.beat) v = 0.6 * v + 0.4 * wave_value(t, ph * ratio, b, hmax);
    x.push_back(v * lv);
  }
  to_bytes(x, s);
  s.loop_start = attack;
  s.loop_length = loop;
  return s;
}

ModSample make_hit(const HitSpec &h, uint32_t seed) {
  ModSample s;
  s.name = h.name;
  s.volume = h.volume;
  double rate = h.note >= 24 ? 2 * kNoteRate : kNoteRate;
  int len = static_cast<int>(h.seconds * rate);
  Noise n{seed};
  std::vector<double> x;
  double ph = 0, lp = 0, lp2 = 0;
  // the metallic partials of cymbals, bells and gongs
  static const double kHat[6] = {1.0, 1.342, 1.2312, 1.6532, 1.9523, 2.1523};
  static const double kMetal[5] = {1.0, 2.76, 5.40, 8.93, 1.51};
  static const double kGong[7] = {1.0, 1.52, 2.03, 2.74, 3.41, 4.26, 5.11};
  double pm[7] = {};
  for (int i = 0; i < len; ++i) {
    double t = i / rate;
    double nz = noise_next(n);
    lp += h.colour * (nz - lp);    // darker noise as colour falls
    lp2 += 0.08 * (lp - lp2);
    double band = lp - lp2;         // without the rumble
    double v = 0;
    switch (h.kind) {
      case kHitKick: {
        double f = h.freq * (1 + h.sweep * std::exp(-t * 35));
        ph += f / rate;
        v = std::sin(kTwoPi * ph) * std::exp(-t * h.decay) + h.noise * band * std::exp(-t * 260);
        break;
      }
      case kHitTom: {
        double f = h.freq * (1 + h.sweep * std::exp(-t * 14));
        ph += f / rate;
        v = (std::sin(kTwoPi * ph) + 0.2 * std::sin(2 * kTwoPi * ph) * std::exp(-t * 20)) * std::exp(-t * h.decay) +
            h.noise * band * std::exp(-t * 70);
        break;
      }
      case kHitSnare: {
        double tone = (std::sin(kTwoPi * h.freq * t) + 0.5 * std::sin(kTwoPi * h.freq * 1.47 * t)) * std::exp(-t * h.decay * 1.6);
        v = (1 - h.noise) * tone + h.noise * 2.2 * band * std::exp(-t * h.decay);
        break;
      }
      case kHitHat: {
        double m = 0;
        for (double r : kHat) m += std::sin(kTwoPi * h.freq * r * t) > 0 ? 1 : -1;
        v = ((1 - h.noise) * m / 6 + h.noise * 2 * (nz - lp)) * std::exp(-t * h.decay);
        break;
      }
      case kHitClap: {
        double e = 0;
        for (int b = 0; b < 3; ++b) {
          double t0 = b * 0.011;
          if (t >= t0) e = std::fmax(e, std::exp(-(t - t0) * 260));
        }
        if (t > 0.033) e = std::fmax(e, 0.55 * std::exp(-(t - 0.033) * h.decay));
        v = band * 2.5 * e;
        break;
      }
      case kHitWood:
        v = (std::sin(kTwoPi * h.freq * t) + 0.45 * std::sin(kTwoPi * h.freq * 2.76 * t) * std::exp(-t * h.decay)) *
                std::exp(-t * h.decay) +
            h.noise * band * std::exp(-t * 400);
        break;
      case kHitDrip: {
        double f = h.freq * (1 + h.sweep * (1 - std::exp(-t * 28)));
        ph += f / rate;
        v = std::sin(kTwoPi * ph) * std::exp(-t * h.decay) * std::fmin(1.0, t / 0.002);
        break;
      }
      case kHitMetal:
        for (int p = 0; p < 5; ++p) {
          pm[p] += h.freq * kMetal[p] / rate;
          v += std::sin(kTwoPi * pm[p]) * std::exp(-t * h.decay * (1 + 0.5 * p)) / (1 + 0.6 * p);
        }
        v += h.noise * band * std::exp(-t * 90);
        break;
      case kHitGong:
        for (int p = 0; p < 7; ++p) {
          double wob = 1 + 0.004 * std::sin(kTwoPi * (0.7 + 0.3 * p) * t);
          pm[p] += h.freq * kGong[p] * wob / rate;
          v += std::sin(kTwoPi * pm[p]) * std::exp(-t * h.decay * (1 + 0.35 * p)) / (1 + 0.5 * p);
        }
        v = v * std::fmin(1.0, t / 0.025) + h.noise * band * std::exp(-t * 30);
        break;
      case kHitShaker:
        v = (nz - lp) * std::fmin(1.0, t / 0.018) * std::exp(-t * h.decay);
        break;
    }
    x.push_back(v);
  }
  to_bytes(x, s);
  return s;
}
