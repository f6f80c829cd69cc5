// The game's music: tracker modules composed by the generator. Each track is
// a style (key, mode, tempo, chord progression, rhythm, instruments) and a
// seed; melodies follow the chords with repeated and varied motifs, over a
// bass line and a drum part, and the chords are played as arpeggios.
#include <cmath>

#include "sound_gen.h"

const char *const kTrackNames[kTrackCount] = {"wait",   "score",  "level1", "level2", "level3",
                                              "level4", "level5", "level6", "level7", "level8",
                                              "level9", "lwin",   "lloose"};

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Sample slots (1-based in patterns).
enum Slot { kLead = 1, kBass, kChord, kKick, kSnare, kHat, kBell, kFlute, kPluck };

// The composer's repeatable random numbers (xorshift).
struct Rng {
  uint32_t s;
};

uint32_t rng_next(Rng &r) {
  r.s ^= r.s << 13;
  r.s ^= r.s >> 17;
  r.s ^= r.s << 5;
  return r.s;
}

int rng_below(Rng &r, int n) { return static_cast<int>(rng_next(r) % static_cast<uint32_t>(n)); }

int8_t to8(double v) {
  long q = std::lround(v * 110.0);
  if (q > 127) q = 127;
  if (q < -128) q = -128;
  return static_cast<int8_t>(q);
}

// A looped instrument: an attack part of `cycles` cycles whose brightness and
// level fall, followed by one looped cycle.
ModSample looped(const char *name, int period_len, int cycles, double (*wave)(double, double),
                 double sustain, int volume) {
  ModSample s;
  s.name = name;
  s.volume = volume;
  for (int c = 0; c <= cycles; ++c) {
    double k = cycles > 0 ? static_cast<double>(c) / cycles : 1.0;
    double level = 1.0 + (sustain - 1.0) * k;
    double bright = 1.0 - 0.6 * k;
    for (int i = 0; i < period_len; ++i) {
      double ph = static_cast<double>(i) / period_len;
      s.data.push_back(to8(wave(ph, bright) * level));
    }
  }
  s.loop_start = cycles * period_len;
  s.loop_length = period_len;
  return s;
}

double wave_pulse(double ph, double bright) {
  double v = 0;
  for (int h = 1; h <= 9; ++h) {
    double a = std::sin(kTwoPi * h * 0.3) / h * std::pow(bright, (h - 1) * 0.35);
    v += a * std::cos(kTwoPi * h * ph);
  }
  return v * 1.15;
}
double wave_bass(double ph, double bright) {
  double tri = 1.0 - 4.0 * std::fabs(ph - 0.5);
  double saw = 0;
  for (int h = 1; h <= 8; ++h) saw += std::sin(kTwoPi * h * ph) / h * std::pow(bright, h - 1);
  return tri * 0.55 + saw * 0.45;
}
double wave_saw(double ph, double bright) {
  double v = 0;
  for (int h = 1; h <= 10; ++h) v += std::sin(kTwoPi * h * ph) / h * std::pow(0.85 * bright + 0.15, h - 1);
  return v * 0.6;
}
double wave_flute(double ph, double) {
  return std::sin(kTwoPi * ph) * 0.85 + std::sin(kTwoPi * 2 * ph) * 0.12 + std::sin(kTwoPi * 3 * ph) * 0.05;
}

// One-shot sounds, made at the rate a sample plays at note C-2 (period 428).
constexpr double kModRate = 8287.0;

ModSample oneshot(const char *name, int volume, int length, double (*fn)(double, uint32_t &)) {
  ModSample s;
  s.name = name;
  s.volume = volume;
  uint32_t st = 12345;
  for (int i = 0; i < length; ++i) s.data.push_back(to8(fn(i / kModRate, st)));
  if (s.data.size() % 2) s.data.push_back(0);
  return s;
}
double rnd(uint32_t &st) {
  st = st * 1664525u + 1013904223u;
  return ((st >> 8) & 0xFFFF) / 32768.0 - 1.0;
}
double kick(double t, uint32_t &) {
  double f = 45 + 110 * std::exp(-t * 30);
  double ph = 45 * t + 110 * (1 - std::exp(-t * 30)) / 30;
  (void)f;
  return std::sin(kTwoPi * ph) * std::exp(-t * 9) * 1.1;
}
double snare(double t, uint32_t &st) {
  return (rnd(st) * 0.7 + std::sin(kTwoPi * 185 * t) * 0.5) * std::exp(-t * 16);
}
double hat(double t, uint32_t &st) {
  double a = rnd(st), b = rnd(st);
  return (a - b) * 0.4 * std::exp(-t * 45);  // differenced noise: only the highs
}
double bell(double t, uint32_t &) {
  double f = 8287.0 / 32.0;  // the pitch of the looped instruments an octave up
  return (std::sin(kTwoPi * f * t) * 0.7 + std::sin(kTwoPi * f * 2 * t) * 0.25 * std::exp(-t * 3) +
          std::sin(kTwoPi * f * 3 * t) * 0.12 * std::exp(-t * 6)) *
         std::exp(-t * 2.2);
}
double pluck(double t, uint32_t &) {
  double f = 8287.0 / 64.0;
  double v = 0;
  for (int h = 1; h <= 6; ++h) v += std::sin(kTwoPi * f * h * t) / h * std::exp(-t * (3 + h * 3));
  return v * 0.9;
}

void add_instruments(Module &m) {
  m.samples[kLead - 1] = looped("lead", 32, 24, wave_pulse, 0.65, 40);
  m.samples[kBass - 1] = looped("bass", 64, 16, wave_bass, 0.7, 52);
  m.samples[kChord - 1] = looped("chords", 64, 8, wave_saw, 0.75, 22);
  m.samples[kKick - 1] = oneshot("kick", 64, 2600, kick);
  m.samples[kSnare - 1] = oneshot("snare", 44, 2200, snare);
  m.samples[kHat - 1] = oneshot("hat", 26, 700, hat);
  m.samples[kBell - 1] = oneshot("bell", 44, 9000, bell);
  m.samples[kFlute - 1] = looped("flute", 32, 10, wave_flute, 0.8, 42);
  m.samples[kPluck - 1] = oneshot("pluck", 50, 5000, pluck);
}

struct Style {
  int root;            // semitone of the key, 0 = C
  bool minor;
  int speed, tempo;
  int prog_a[8];       // chords of section A (scale degrees 0..6), one per bar
  int prog_b[8];       // chords of section B
  int lead;            // sample slot of the melody
  int drums;           // 0 backbeat, 1 half time, 2 driving, 3 gentle
  int bass;            // 0 roots, 1 syncopated, 2 walking eighths
  uint32_t seed;
};

const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

int scale_semi(const Style &s, int degree) {
  const int *sc = s.minor ? kMinor : kMajor;
  int oct = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  int d = degree - oct * 7;
  return oct * 12 + sc[d];
}

// Note index of a scale degree (0 = the key's root in octave base).
int note_of(const Style &s, int degree, int base_octave) {
  int n = base_octave * 12 + s.root + scale_semi(s, degree);
  while (n > 35) n -= 12;
  while (n < 0) n += 12;
  return n;
}

void set(ModPattern &p, int row, int ch, int sample, int note, int effect = 0, int param = 0) {
  ModCell &c = p.cells[row][ch];
  c.sample = sample;
  c.note = note;
  c.effect = effect;
  c.param = param;
}

void drum_bar(ModPattern &p, int style, int bar, bool fill) {
  int r0 = bar * 16;
  auto hit = [&](int step, int slot, int vol) {
    set(p, r0 + step, 0, slot, 12, vol >= 0 ? 0xC : 0, vol >= 0 ? vol : 0);
  };
  switch (style) {
    case 0:
      hit(0, kKick, -1); hit(2, kHat, 24); hit(4, kSnare, -1); hit(6, kHat, 24);
      hit(8, kKick, -1); hit(10, kKick, 40); hit(12, kSnare, -1); hit(14, kHat, 24);
      break;
    case 1:
      hit(0, kKick, -1); hit(4, kHat, 20); hit(8, kSnare, -1); hit(11, kKick, 44); hit(14, kHat, 20);
      break;
    case 2:
      for (int st = 0; st < 16; st += 2) hit(st, kHat, 22);
      hit(0, kKick, -1); hit(4, kSnare, -1); hit(7, kKick, 48); hit(8, kKick, -1); hit(12, kSnare, -1);
      break;
    default:
      hit(0, kKick, 48); hit(6, kHat, 18); hit(8, kHat, 22); hit(12, kSnare, 28); hit(14, kHat, 18);
      break;
  }
  if (fill) {
    hit(12, kSnare, 40); hit(13, kSnare, 34); hit(14, kSnare, 48); hit(15, kSnare, 56);
  }
}

void bass_bar(ModPattern &p, const Style &s, int bar, int chord, int next_chord) {
  int r0 = bar * 16;
  int root = note_of(s, chord, 0);
  int fifth = note_of(s, chord + 4, 0);
  int oct = root + 12 <= 35 ? root + 12 : root;
  switch (s.bass) {
    case 0:
      set(p, r0, 1, kBass, root); set(p, r0 + 6, 1, kBass, root); set(p, r0 + 8, 1, kBass, fifth);
      set(p, r0 + 12, 1, kBass, oct, 0xC, 36);
      break;
    case 1:
      set(p, r0, 1, kBass, root); set(p, r0 + 3, 1, kBass, root); set(p, r0 + 6, 1, kBass, fifth);
      set(p, r0 + 10, 1, kBass, oct); set(p, r0 + 12, 1, kBass, fifth);
      set(p, r0 + 14, 1, kBass, note_of(s, next_chord, 0));
      break;
    default: {
      // walking eighths: root, root, third, octave, fifth, third, octave, approach
      const int rel[7] = {0, 0, 2, -1, 4, 2, -1};
      int next_root = note_of(s, next_chord, 0);
      for (int k = 0; k < 8; ++k) {
        int n;
        if (k == 7) n = next_root > root ? next_root - 1 : (next_root < 35 ? next_root + 1 : next_root);
        else n = rel[k] < 0 ? oct : note_of(s, chord + rel[k], 0);
        set(p, r0 + 2 * k, 1, kBass, n);
      }
      break;
    }
  }
}

void chord_bar(ModPattern &p, const Style &s, int bar, int chord, bool sparse) {
  int r0 = bar * 16;
  int third = scale_semi(s, chord + 2) - scale_semi(s, chord);
  int fifth = scale_semi(s, chord + 4) - scale_semi(s, chord);
  int param = (third << 4) | (fifth & 0x0F);
  int n = note_of(s, chord, 2);
  if (n > 26) n -= 12;
  for (int k = 0; k < 16; ++k) {
    bool strike = sparse ? (k == 0 || k == 8) : (k % 4 == 0 || k == 6 || k == 14);
    if (strike) set(p, r0 + k, 2, kChord, n, 0x0, param);
    else set(p, r0 + k, 2, 0, -1, 0x0, param);
  }
}

// Melody rhythms: onsets over the 16 steps of a bar.
const char *const kRhythms[] = {
    "x..x..x.x...x...", "x...x...x.x.x...", "x.x.x...x...x.x.", "x.......x...x...",
    "x..x..x...x.x...", "x...x.x.x...x.x.", "..x.x.x.x...x...", "x.x...x.x.x.....",
};
const int kRhythmCount = 8;

// A motif: a rhythm and the melodic steps between its notes (in scale
// degrees). Played over different chords it keeps its shape, so phrases
// repeat and answer each other.
struct Motif {
  const char *rhythm;
  int steps[16];
};

Motif make_motif(Rng &rng, int rhythm) {
  Motif m{kRhythms[rhythm], {}};
  static const int kSteps[10] = {-2, -1, -1, 1, 1, 1, 2, 0, -3, 3};
  int dir = rng_below(rng, 2) ? 1 : -1;
  for (int k = 0; k < 16; ++k) {
    int st = kSteps[rng_below(rng, 10)];
    if (rng_below(rng, 3) == 0) st = dir;  // runs in one direction
    m.steps[k] = st;
  }
  return m;
}

int nearest_chord_tone(int chord, int deg, bool root_only) {
  int best = deg, bestd = 99;
  for (int t = chord - 14; t <= chord + 14; ++t) {
    int rel = ((t - chord) % 7 + 7) % 7;
    if (rel != 0 && (root_only || (rel != 2 && rel != 4))) continue;
    int d = std::abs(t - deg);
    if (d < bestd) {
      bestd = d;
      best = t;
    }
  }
  return best;
}

// Plays a motif in one bar over `chord`, starting at the chord tone nearest
// to `prev`; strong beats land on chord tones. A cadence ends on the chord's
// root and holds it. Long notes get a gentle vibrato. Returns the last degree.
int play_motif(ModPattern &p, const Style &s, int bar, int chord, int prev, const Motif &m,
               bool cadence, int instrument) {
  int r0 = bar * 16;
  int deg = nearest_chord_tone(chord, prev, false);
  int last_onset = -1;
  int onsets[16], count = 0;
  for (int k = 0; k < 16; ++k)
    if (m.rhythm[k] == 'x') onsets[count++] = k;
  for (int i = 0; i < count; ++i) {
    int k = onsets[i];
    if (i > 0) deg += m.steps[i];
    if (k % 4 == 0) deg = nearest_chord_tone(chord, deg, false);
    if (cadence && i == count - 1) deg = nearest_chord_tone(chord, deg, true);
    while (deg < 1) deg += 7;   // keep the tune in the lead's register
    while (deg > 10) deg -= 7;
    bool strong = k % 4 == 0;
    set(p, r0 + k, 3, instrument, note_of(s, deg, 1), strong ? 0 : 0xC, strong ? 0 : 46);
    last_onset = k;
  }
  // vibrato on the rows of notes held for a beat or more
  for (int i = 0; i < count; ++i) {
    int from = onsets[i], to = i + 1 < count ? onsets[i + 1] : 16;
    if (to - from < 4) continue;
    for (int k = from + 2; k < to; ++k) set(p, r0 + k, 3, 0, -1, 0x4, 0x24);
  }
  (void)last_onset;
  return deg;
}

ModPattern blank_pattern() { return ModPattern{}; }

void head(ModPattern &p, const Style &s) {
  p.cells[0][0].effect = 0xF;
  p.cells[0][0].param = s.speed;
  p.cells[0][1].effect = 0xF;
  p.cells[0][1].param = s.tempo;
}

Module compose_song(const char *title, const Style &s) {
  Module m;
  m.title = title;
  add_instruments(m);
  Rng rng{s.seed};
  // Pattern 0: intro (bass, chords, drums) over the first half of A.
  // Patterns 1, 2: section A with melody; 3, 4: section B; 5: A again with
  // the melody an octave up over a busier drum part; 6: ending turn.
  std::vector<ModPattern> pats(7, blank_pattern());
  for (int bar = 0; bar < 4; ++bar) {
    drum_bar(pats[0], bar < 2 ? 3 : s.drums, bar, bar == 3);
    bass_bar(pats[0], s, bar, s.prog_a[bar], s.prog_a[(bar + 1) % 8]);
    chord_bar(pats[0], s, bar, s.prog_a[bar], bar < 2);
  }
  int r_main = rng_below(rng, kRhythmCount), r_alt = rng_below(rng, kRhythmCount), r_b = rng_below(rng, kRhythmCount);
  if (r_alt == r_main) r_alt = (r_main + 3) % kRhythmCount;
  if (r_b == r_main) r_b = (r_main + 5) % kRhythmCount;
  Motif m1 = make_motif(rng, r_main), m2 = make_motif(rng, r_alt), m3 = make_motif(rng, r_b);
  Motif m4 = make_motif(rng, r_alt), cad = make_motif(rng, 3);
  int echo = s.lead == kBell ? kFlute : kBell;  // the last A is played on another instrument
  for (int half = 0; half < 2; ++half) {
    ModPattern &pa = pats[1 + half];
    ModPattern &pb = pats[3 + half];
    ModPattern &pc = pats[5 + half];
    for (int bar = 0; bar < 4; ++bar) {
      int c = s.prog_a[half * 4 + bar];
      int cb = s.prog_b[half * 4 + bar];
      drum_bar(pa, s.drums, bar, bar == 3 && half == 1);
      drum_bar(pb, s.drums == 3 ? 3 : (s.drums + 1) % 3, bar, bar == 3);
      drum_bar(pc, s.drums == 3 ? 0 : 2, bar, bar == 3);
      bass_bar(pa, s, bar, c, s.prog_a[(half * 4 + bar + 1) % 8]);
      bass_bar(pb, s, bar, cb, s.prog_b[(half * 4 + bar + 1) % 8]);
      bass_bar(pc, s, bar, c, s.prog_a[(half * 4 + bar + 1) % 8]);
      chord_bar(pa, s, bar, c, false);
      chord_bar(pb, s, bar, cb, bar % 2 == 1);
      chord_bar(pc, s, bar, c, false);
    }
    // A: motif, answer, motif again over the next chord, cadence (the
    // second half ends on the key's root)
    int deg = 5;
    deg = play_motif(pa, s, 0, s.prog_a[half * 4 + 0], deg, m1, false, s.lead);
    deg = play_motif(pa, s, 1, s.prog_a[half * 4 + 1], deg, m2, false, s.lead);
    deg = play_motif(pa, s, 2, s.prog_a[half * 4 + 2], deg, m1, false, s.lead);
    play_motif(pa, s, 3, s.prog_a[half * 4 + 3], deg, half == 0 ? m4 : cad, true, s.lead);
    // B: a new motif higher up, answered the same way
    deg = 8;
    deg = play_motif(pb, s, 0, s.prog_b[half * 4 + 0], deg, m3, false, s.lead);
    deg = play_motif(pb, s, 1, s.prog_b[half * 4 + 1], deg, m3, false, s.lead);
    deg = play_motif(pb, s, 2, s.prog_b[half * 4 + 2], deg, m2, false, s.lead);
    play_motif(pb, s, 3, s.prog_b[half * 4 + 3], deg, cad, true, s.lead);
    // A once more on the echo instrument
    for (int row = 0; row < 64; ++row) {
      ModCell mc = pa.cells[row][3];
      if (mc.sample == s.lead) mc.sample = echo;
      pc.cells[row][3] = mc;
    }
  }
  for (ModPattern &p : pats) head(p, s);
  m.patterns = pats;
  m.order = {0, 1, 2, 3, 4, 1, 2, 5, 6};
  // Long enough before the loop: at least 50 seconds for every style.
  while (module_seconds(m) < 50.0 && m.order.size() < 120) {
    m.order.insert(m.order.end() - 2, {3, 4});
  }
  return m;
}

// Short jingles for the result screens: the phrase, then quiet bars so the
// looping player does not repeat it at once.
Module compose_jingle(const char *title, bool won) {
  Module m;
  m.title = title;
  add_instruments(m);
  ModPattern p = blank_pattern();
  Style s{};
  s.root = won ? 0 : 9;
  s.minor = !won;
  s.speed = won ? 5 : 7;
  s.tempo = 125;
  head(p, s);
  if (won) {
    const int mel[] = {0, 2, 4, 7, 4, 7, 9, 11};  // C E G C' G C' E' G' (degrees 0 2 4 7...)
    const int at[] = {0, 3, 6, 9, 15, 18, 21, 24};
    for (int i = 0; i < 8; ++i) {
      set(p, at[i], 3, kBell, note_of(s, mel[i], 1));
      set(p, at[i], 2, kLead, note_of(s, mel[i] - 2 < 0 ? mel[i] : mel[i] - 2, 1), 0xC, 28);
    }
    set(p, 27, 3, kBell, note_of(s, 14, 1) > 35 ? 35 : note_of(s, 7, 2));
    set(p, 27, 2, kChord, note_of(s, 0, 1), 0, 0x47);
    for (int r = 28; r < 48; ++r) set(p, r, 2, 0, -1, 0, 0x47);
    set(p, 27, 1, kBass, note_of(s, 0, 0));
    set(p, 0, 0, kKick, 12, 0xF, s.speed);
    set(p, 9, 0, kSnare, 12);
    set(p, 15, 0, kSnare, 12);
    set(p, 21, 0, kSnare, 12);
    set(p, 24, 0, kSnare, 12);
    set(p, 27, 0, kKick, 12);
    set(p, 48, 2, 0, -1, 0xC, 0);
    set(p, 48, 1, 0, -1, 0xC, 0);
  } else {
    const int mel[] = {4, 3, 2, 1, 0};
    for (int i = 0; i < 5; ++i) set(p, i * 4, 3, kFlute, note_of(s, mel[i], 1), i == 4 ? 0 : 0xC, 40);
    set(p, 16, 3, kFlute, note_of(s, -3, 1), 0x4, 0x34);
    for (int r = 17; r < 40; ++r) set(p, r, 3, 0, -1, 0x4, 0x34);
    set(p, 40, 3, 0, -1, 0xA, 0x04);
    set(p, 0, 1, kBass, note_of(s, 0, 0), 0xF, s.tempo);
    set(p, 8, 1, kBass, note_of(s, 5, 0));
    set(p, 16, 1, kBass, note_of(s, 4, 0));
    set(p, 16, 2, kChord, note_of(s, 4, 1), 0, 0x47);
    for (int r = 17; r < 40; ++r) set(p, r, 2, 0, -1, 0, 0x47);
    set(p, 40, 2, 0, -1, 0xC, 0);
    set(p, 40, 1, 0, -1, 0xA, 0x04);
    set(p, 48, 1, 0, -1, 0xC, 0);
    set(p, 48, 3, 0, -1, 0xC, 0);
    set(p, 16, 0, kKick, 12, 0xF, s.speed);
  }
  ModPattern quiet = blank_pattern();
  head(quiet, s);
  m.patterns = {p, quiet};
  m.order = {0, 1, 1};
  return m;
}

}  // namespace

double module_seconds(const Module &m) {
  int speed = 6, tempo = 125;
  double secs = 0;
  for (int pos : m.order) {
    if (pos < 0 || pos >= static_cast<int>(m.patterns.size())) continue;
    const ModPattern &p = m.patterns[pos];
    for (int row = 0; row < 64; ++row) {
      for (int ch = 0; ch < 4; ++ch) {
        const ModCell &c = p.cells[row][ch];
        if (c.effect == 0xF && c.param > 0) {
          if (c.param < 32) speed = c.param;
          else tempo = c.param;
        }
      }
      secs += speed * 2.5 / tempo;
    }
  }
  return secs;
}

Module make_track(int index) {
  //                root minor spd tempo  section A chords          section B chords       lead  drum bass seed
  static const Style styles[11] = {
      {0, false, 6, 118, {0, 5, 3, 4, 0, 5, 1, 4}, {3, 4, 2, 5, 3, 4, 0, 0}, kFlute, 3, 0, 101},   // wait
      {5, false, 6, 104, {0, 3, 5, 4, 0, 3, 4, 0}, {5, 3, 0, 4, 5, 3, 4, 4}, kPluck, 3, 0, 202},   // score
      {2, false, 6, 128, {0, 4, 5, 3, 0, 4, 3, 4}, {5, 3, 0, 4, 5, 3, 1, 4}, kLead, 0, 1, 303},    // level1
      {9, true, 6, 120, {0, 5, 2, 6, 0, 5, 6, 4}, {3, 0, 6, 2, 3, 5, 6, 6}, kLead, 1, 1, 404},     // level2
      {7, false, 5, 130, {0, 3, 4, 0, 5, 3, 1, 4}, {3, 4, 5, 5, 3, 4, 0, 0}, kFlute, 2, 2, 505},   // level3
      {4, true, 6, 112, {0, 3, 4, 0, 5, 3, 4, 4}, {5, 6, 0, 0, 5, 6, 4, 4}, kPluck, 0, 0, 606},    // level4
      {10, false, 5, 136, {0, 1, 3, 4, 0, 1, 3, 4}, {5, 4, 3, 4, 5, 4, 1, 4}, kLead, 2, 2, 707},   // level5
      {2, true, 7, 125, {0, 6, 5, 6, 0, 6, 5, 4}, {2, 6, 0, 5, 2, 6, 4, 4}, kFlute, 1, 0, 808},    // level6
      {5, false, 6, 124, {0, 5, 1, 4, 0, 5, 1, 4}, {3, 0, 3, 4, 3, 0, 1, 4}, kPluck, 0, 2, 909},   // level7
      {0, true, 6, 132, {0, 5, 6, 0, 0, 5, 6, 4}, {5, 3, 6, 2, 5, 3, 4, 4}, kLead, 2, 1, 1010},    // level8
      {7, false, 6, 116, {0, 2, 3, 4, 0, 2, 3, 0}, {3, 4, 5, 0, 3, 4, 1, 4}, kBell, 3, 1, 1111},   // level9
  };
  if (index == 11) return compose_jingle("Runnel - well played", true);
  if (index == 12) return compose_jingle("Runnel - try again", false);
  if (index < 0 || index > 10) index = 0;
  std::string title = std::string("Runnel - ") + kTrackNames[index];
  return compose_song(title.c_str(), styles[index]);
}
