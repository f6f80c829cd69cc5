// The game's music: tracker modules composed by the generator. Every tune has
// its own face: its own synthesised instruments, tempo, key and mode, metre,
// drum grooves, bass and accompaniment figures and form. The form is a string
// of sections (intro, theme and answer, contrast, variation, breakdown,
// turnaround); the turnaround ends on a chord that leads back into the intro,
// so the tune loops without a seam. Melodies are built from motifs that follow
// the chords and repeat and answer each other.
#include <cmath>
#include <cstring>
#include <string>

#include "music_synth.h"
#include "sound_gen.h"

const char *const kTrackNames[kTrackCount] = {"wait",   "score",  "level1", "level2", "level3",
                                              "level4", "level5", "level6", "level7", "level8",
                                              "level9", "lwin",   "lloose"};

namespace {

// Scales: semitones of the seven degrees above the tonic.
const int kIonian[7] = {0, 2, 4, 5, 7, 9, 11};
const int kDorian[7] = {0, 2, 3, 5, 7, 9, 10};
const int kPhrygian[7] = {0, 1, 3, 5, 7, 8, 10};
const int kLydian[7] = {0, 2, 4, 6, 7, 9, 11};
const int kMixolydian[7] = {0, 2, 4, 5, 7, 9, 10};
const int kAeolian[7] = {0, 2, 3, 5, 7, 8, 10};
const int kHarmonicMinor[7] = {0, 2, 3, 5, 7, 8, 11};
const int kHijaz[7] = {0, 1, 4, 5, 7, 8, 10};  // the fifth mode of harmonic minor

// Sample slots (1-based in patterns) and the channels.
enum Slot { kLead = 1, kAlt, kBass, kComp, kKick, kSnare, kHat, kPerc, kExtra };
enum Channel { kChDrums = 0, kChBass = 1, kChComp = 2, kChLead = 3 };

// Chord progressions of the sections, one chord (a scale degree) per bar.
enum Prog { kProgA, kProgAnswer, kProgB, kProgBAnswer, kProgBreak, kProgTurn, kProgCount };

// A tune's recipe. Figures are one bar long (bar_rows characters):
//   drums: K/k kick, S/s snare, H/h hat, P/p percussion, T and L the percussion
//          a fourth up or down, X/x the extra sound; upper case loud, lower soft
//   bass:  R root (r soft), F fifth, O octave, T third, 7 seventh, S second,
//          N the next chord's root, A a semitone approach to it, x cut
//   comp:  X strike the chord as an arpeggio, - keep it going, 1 3 5 7 8 single
//          chord tones (held), x cut
//   melody rhythms: x an onset, . held
struct Tune {
  const char *title;
  int root;  // 0 = C
  const int *scale;
  int bpm;
  int bar_rows;  // 16 for four beats, 12 for three
  // Sections in playing order, one pattern each: I intro, A theme, a its
  // answer, B contrast, b its answer, V/v theme and answer varied, C
  // breakdown, T turnaround. A letter that comes again plays the same pattern.
  const char *form;
  int prog[kProgCount][4];
  const char *groove[2];  // sections A and B
  const char *fill;
  const char *bass[2];
  const char *comp[2];
  const char *rhythm[4];  // motif, answer, contrast motif, cadence
  int lead_octave, bass_octave, comp_octave;
  int echo;  // rows the variations' echo lags the melody (0: the accompaniment carries on)
  ToneSpec lead, alt, bass_tone, comp_tone;
  HitSpec kick, snare, hat, perc, extra;
  uint32_t seed;
  bool swing = false;  // rows alternately long and short (7 and 5 ticks): a lazy sixteenth feel
};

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

int scale_semi(const Tune &t, int degree) {
  int oct = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  return oct * 12 + t.scale[degree - oct * 7];
}

int clamp_note(int n) {
  while (n > 35) n -= 12;
  while (n < 0) n += 12;
  return n;
}

// Note index of a scale degree, with degree 0 the tonic in octave `octave`.
int note_of(const Tune &t, int degree, int octave) { return clamp_note(octave * 12 + t.root + scale_semi(t, degree)); }

void set(ModPattern &p, int row, int ch, int sample, int note, int effect = 0, int param = 0) {
  if (row < 0 || row > 63) return;
  ModCell &c = p.cells[row][ch];
  c.sample = sample;
  c.note = note;
  c.effect = effect;
  c.param = param;
}

void set_effect(ModPattern &p, int row, int ch, int effect, int param) {
  if (row < 0 || row > 63) return;
  p.cells[row][ch].effect = effect;
  p.cells[row][ch].param = param;
}

// ---- drums, bass and accompaniment ------------------------------------------

const HitSpec &hit_of(const Tune &t, int slot) {
  switch (slot) {
    case kKick: return t.kick;
    case kSnare: return t.snare;
    case kHat: return t.hat;
    case kPerc: return t.perc;
    default: return t.extra;
  }
}

void drum_bar(ModPattern &p, const Tune &t, int bar, const char *fig) {
  int r0 = bar * t.bar_rows;
  for (int k = 0; k < t.bar_rows && fig[k]; ++k) {
    char c = fig[k];
    int slot = 0, shift = 0;
    switch (c) {
      case 'K': case 'k': slot = kKick; break;
      case 'S': case 's': slot = kSnare; break;
      case 'H': case 'h': slot = kHat; break;
      case 'P': case 'p': slot = kPerc; break;
      case 'T': slot = kPerc; shift = 5; break;
      case 'L': slot = kPerc; shift = -5; break;
      case 'X': case 'x': slot = kExtra; break;
      default: continue;
    }
    const HitSpec &h = hit_of(t, slot);
    bool soft = c >= 'a' && c <= 'z';
    set(p, r0 + k, kChDrums, slot, clamp_note(h.note + shift), soft ? 0xC : 0, soft ? h.volume / 2 : 0);
  }
}

// The intro's first bars: the groove without kick and snare, over a kick on the one.
std::string light_groove(const char *fig, int rows) {
  std::string s(fig, static_cast<size_t>(rows));
  for (char &c : s)
    if (c == 'K' || c == 'k' || c == 'S' || c == 's') c = '.';
    else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  s[0] = 'K';
  return s;
}

// The variations' groove: soft hats in the gaps on the beats' halves.
std::string busy_groove(const char *fig, int rows) {
  std::string s(fig, static_cast<size_t>(rows));
  for (int k = 2; k < rows; k += 4)
    if (s[static_cast<size_t>(k)] == '.') s[static_cast<size_t>(k)] = 'h';
  return s;
}

// The breakdown's groove: a kick on the one, soft hats on the beats.
std::string sparse_groove(int rows) {
  std::string s(static_cast<size_t>(rows), '.');
  for (int k = 4; k < rows; k += 4) s[static_cast<size_t>(k)] = 'h';
  s[0] = 'k';
  return s;
}

void bass_bar(ModPattern &p, const Tune &t, int bar, const char *fig, int chord, int next) {
  int r0 = bar * t.bar_rows;
  int root = t.bass_octave * 12 + ((t.root + scale_semi(t, chord)) % 12 + 12) % 12;
  int next_root = t.bass_octave * 12 + ((t.root + scale_semi(t, next)) % 12 + 12) % 12;
  auto rel = [&](int d) { return root + scale_semi(t, chord + d) - scale_semi(t, chord); };
  for (int k = 0; k < t.bar_rows && fig[k]; ++k) {
    int n = -1, vol = -1;
    switch (fig[k]) {
      case 'R': n = root; break;
      case 'r': n = root; vol = t.bass_tone.volume / 2; break;
      case 'F': n = rel(4); break;
      case 'O': n = root + 12; break;
      case 'T': n = rel(2); break;
      case '7': n = rel(6); break;
      case 'S': n = rel(1); break;
      case 'N': n = next_root; break;
      case 'A': n = next_root > root ? next_root - 1 : next_root + 1; break;
      case 'x': set_effect(p, r0 + k, kChBass, 0xC, 0); continue;
      default: continue;
    }
    if (n > 35) n -= 12;
    set(p, r0 + k, kChBass, kBass, n, vol >= 0 ? 0xC : 0, vol >= 0 ? vol : 0);
  }
}

void comp_bar(ModPattern &p, const Tune &t, int bar, const char *fig, int chord) {
  int r0 = bar * t.bar_rows;
  int third = scale_semi(t, chord + 2) - scale_semi(t, chord);
  int fifth = scale_semi(t, chord + 4) - scale_semi(t, chord);
  int arp = (third << 4) | (fifth & 0x0F);
  int base = t.comp_octave * 12 + ((t.root + scale_semi(t, chord)) % 12 + 12) % 12;
  if (base + fifth > 35) base -= 12;
  for (int k = 0; k < t.bar_rows && fig[k]; ++k) {
    int n = -1;
    switch (fig[k]) {
      case 'X': set(p, r0 + k, kChComp, kComp, base, 0x0, arp); continue;
      case '-': set_effect(p, r0 + k, kChComp, 0x0, arp); continue;
      case 'x': set_effect(p, r0 + k, kChComp, 0xC, 0); continue;
      case '1': n = base; break;
      case '3': n = base + third; break;
      case '5': n = base + fifth; break;
      case '7': n = base + scale_semi(t, chord + 6) - scale_semi(t, chord); break;
      case '8': n = base + 12; break;
      default: continue;
    }
    set(p, r0 + k, kChComp, kComp, clamp_note(n));
  }
}

// ---- melody -----------------------------------------------------------------

// A motif: a rhythm and the melodic steps between its notes (in scale
// degrees). Played over different chords it keeps its shape, so phrases
// repeat and answer each other.
struct Motif {
  const char *rhythm;
  int steps[16];
};

Motif make_motif(Rng &rng, const char *rhythm) {
  Motif m{rhythm, {}};
  static const int kSteps[10] = {-2, -1, -1, 1, 1, 1, 2, 0, -3, 3};
  int dir = rng_below(rng, 2) ? 1 : -1;
  for (int k = 0; k < 16; ++k) {
    int st = kSteps[rng_below(rng, 10)];
    if (rng_below(rng, 3) == 0) st = dir;  // runs in one direction
    m.steps[k] = st;
  }
  return m;
}

// The chord tone nearest to `deg` inside lo..hi (the root alone for a cadence).
int nearest_chord_tone(int chord, int deg, bool root_only, int lo, int hi) {
  int best = deg, bestd = 99;
  for (int t = lo; t <= hi; ++t) {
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

// The highest degree (at most a tenth above the tonic) whose note fits under
// the top of the period table in `octave`; the melody keeps to the ten
// degrees below it.
int top_degree(const Tune &t, int octave) {
  int hi = 9;
  while (hi > -7 && octave * 12 + t.root + scale_semi(t, hi) > 35) --hi;
  return hi;
}

// Plays a motif in one bar over `chord`, starting near `prev`; notes on the
// beats land on chord tones, and a cadence ends on the chord's root. Returns
// the last degree. Long notes get a gentle vibrato, notes off the beat are
// a little softer.
int play_motif(ModPattern &p, const Tune &t, int bar, int chord, int prev, const Motif &m, bool cadence,
               int instrument, int octave) {
  int r0 = bar * t.bar_rows;
  int onsets[16], count = 0;
  for (int k = 0; k < t.bar_rows && m.rhythm[k]; ++k)
    if (m.rhythm[k] == 'x') onsets[count++] = k;
  const ToneSpec &tone = instrument == kLead ? t.lead : t.alt;
  int hi = top_degree(t, octave), lo = hi - 9;
  int deg = nearest_chord_tone(chord, prev, false, lo, hi);
  for (int i = 0; i < count; ++i) {
    int k = onsets[i];
    if (i > 0) deg += m.steps[i];
    // a line that runs out of the register turns back rather than jumping an octave
    if (deg > hi) deg = 2 * hi - deg;
    if (deg < lo) deg = 2 * lo - deg;
    if (k % 4 == 0) deg = nearest_chord_tone(chord, deg, false, lo, hi);
    if (cadence && i == count - 1) deg = nearest_chord_tone(chord, deg, true, lo, hi);
    bool strong = k % 4 == 0;
    int vol = tone.volume * 3 / 4;
    set(p, r0 + k, kChLead, instrument, note_of(t, deg, octave), strong ? 0 : 0xC, strong ? 0 : vol);
  }
  if (tone.decay == 0.0) {
    for (int i = 0; i < count; ++i) {
      int from = onsets[i], to = i + 1 < count ? onsets[i + 1] : t.bar_rows;
      if (to - from < 4) continue;
      for (int k = from + 2; k < to; ++k) set_effect(p, r0 + k, kChLead, 0x4, 0x23);
    }
  }
  return deg;
}

// ---- sections ---------------------------------------------------------------

struct Composer {
  const Tune &t;
  Motif motif[4];
};

int prog_of(char section) {
  switch (section) {
    case 'a': case 'v': return kProgAnswer;
    case 'B': return kProgB;
    case 'b': return kProgBAnswer;
    case 'C': return kProgBreak;
    case 'T': return kProgTurn;
    default: return kProgA;
  }
}

// The melody of a theme section: motif, answer, motif, then an ending that is
// open (a half close) in the first half of a pair and closed in the second.
void theme_melody(ModPattern &p, const Composer &c, const int *chords, bool contrast, bool closed, int instrument,
                  int octave) {
  const Tune &t = c.t;
  const Motif &first = contrast ? c.motif[2] : c.motif[0];
  const Motif &second = contrast ? c.motif[2] : c.motif[1];
  int deg = contrast ? 7 : 4;
  deg = play_motif(p, t, 0, chords[0], deg, first, false, instrument, octave);
  deg = play_motif(p, t, 1, chords[1], deg, second, false, instrument, octave);
  deg = play_motif(p, t, 2, chords[2], deg, contrast ? c.motif[1] : first, false, instrument, octave);
  play_motif(p, t, 3, chords[3], deg, closed ? c.motif[3] : c.motif[1], true, instrument, octave);
}

// Variations dress the theme: a passing note between notes a beat or more
// apart.
void ornament(ModPattern &p, const Tune &t, int rows) {
  int last = -1;
  for (int r = 0; r <= rows; ++r) {
    bool onset = r < rows && p.cells[r][kChLead].note >= 0;
    if (!onset && r < rows) continue;
    if (last >= 0 && r < rows && r - last >= 6) {
      int a = p.cells[last][kChLead].note, b = p.cells[r][kChLead].note;
      int mid = last + (r - last) / 2;
      if (a != b && (mid % 2) == 0) {
        // the scale tone between the two, or a neighbour of a repeated one
        int want = (a + b) / 2;
        int best = a, bestd = 99;
        for (int d = -14; d <= 21; ++d) {
          int n = note_of(t, d, t.lead_octave);
          if (n == a || n == b) continue;
          if (std::abs(n - want) < bestd) {
            bestd = std::abs(n - want);
            best = n;
          }
        }
        if (std::abs(best - a) <= 4 && std::abs(best - b) <= 4)
          set(p, mid, kChLead, p.cells[last][kChLead].sample, best, 0xC, 30);
      }
    }
    last = r;
  }
}

ModPattern make_section(const Composer &c, char kind, char next) {
  const Tune &t = c.t;
  ModPattern p{};
  const int *chords = t.prog[prog_of(kind)];
  bool contrast = kind == 'B' || kind == 'b';
  const char *groove = t.groove[contrast ? 1 : 0];
  const char *bass = t.bass[contrast ? 1 : 0];
  const char *comp = t.comp[contrast ? 1 : 0];
  int rows = 4 * t.bar_rows;
  bool fill_last = kind == 'T' || kind == 'I' || next != kind + ('a' - 'A');
  for (int bar = 0; bar < 4; ++bar) {
    int chord = chords[bar];
    int next_chord = bar < 3 ? chords[bar + 1] : t.prog[prog_of(next)][0];
    std::string g = groove;
    if (kind == 'I' && bar < 2) g = light_groove(groove, t.bar_rows);
    if (kind == 'V' || kind == 'v') g = busy_groove(groove, t.bar_rows);
    if (kind == 'C') g = sparse_groove(t.bar_rows);
    if (bar == 3 && fill_last && kind != 'C') g = t.fill;
    drum_bar(p, t, bar, g.c_str());
    if (kind == 'C') {
      // the breakdown: the bass holds each chord's root, the accompaniment
      // thins out to its contrast figure
      std::string pedal(static_cast<size_t>(t.bar_rows), '.');
      pedal[0] = 'R';
      if (bar == 3) pedal[static_cast<size_t>(t.bar_rows) - 2] = 'A';
      bass_bar(p, t, bar, pedal.c_str(), chord, next_chord);
    } else {
      bass_bar(p, t, bar, bass, chord, next_chord);
    }
    comp_bar(p, t, bar, kind == 'C' ? t.comp[1] : comp, chord);
  }
  switch (kind) {
    case 'A': case 'a':
      theme_melody(p, c, chords, false, kind == 'a', kLead, t.lead_octave);
      break;
    case 'B': case 'b':
      theme_melody(p, c, chords, true, kind == 'b', kLead, t.lead_octave);
      break;
    case 'V': case 'v': {
      // the theme on the other instrument, dressed with passing notes
      theme_melody(p, c, chords, false, kind == 'v', kAlt, t.lead_octave);
      ornament(p, t, rows);
      if (t.echo > 0) {
        for (int r = 0; r < rows; ++r) p.cells[r][kChComp] = ModCell{};
        for (int r = 0; r < rows; ++r) {
          const ModCell &m = p.cells[r][kChLead];
          if (m.note < 0) continue;
          int er = r + t.echo;
          if (er < rows && p.cells[er][kChLead].note < 0)
            set(p, er, kChComp, m.sample, clamp_note(m.note - 12), 0xC, t.alt.volume / 3);
        }
      }
      break;
    }
    case 'C': {
      // long notes of the other instrument over the chords: thirds, fifths and
      // roots, each in the octave nearest the note before, inside the melody's register
      int hi = top_degree(t, t.lead_octave), lo = hi - 9;
      int prev = (lo + hi) / 2;
      auto near = [&](int d) {
        int best = d, bestd = 99;
        for (int k = -3; k <= 3; ++k) {
          int c = d + 7 * k;
          if (c >= lo && c <= hi && std::abs(c - prev) < bestd) {
            bestd = std::abs(c - prev);
            best = c;
          }
        }
        prev = best;
        return best;
      };
      for (int bar = 0; bar < 4; ++bar) {
        int ch = chords[bar];
        int r0 = bar * t.bar_rows;
        set(p, r0, kChLead, kAlt, note_of(t, near(ch + 2), t.lead_octave));
        set(p, r0 + t.bar_rows / 2 + (bar % 2) * 2, kChLead, kAlt, note_of(t, near(ch + (bar % 2 ? 4 : 7)), t.lead_octave),
            0xC, t.alt.volume * 3 / 4);
      }
      break;
    }
    case 'T': {
      // the turnaround: the answer motif, the motif, and a climb over the last
      // chord that leads back into the top
      int deg = play_motif(p, t, 0, chords[0], 4, c.motif[1], false, kLead, t.lead_octave);
      deg = play_motif(p, t, 1, chords[1], deg, c.motif[0], false, kLead, t.lead_octave);
      deg = play_motif(p, t, 2, chords[2], deg, c.motif[1], true, kLead, t.lead_octave);
      int r0 = 3 * t.bar_rows;
      // up to the fifth of the last chord, or to its root where the fifth is out of reach
      int hi = top_degree(t, t.lead_octave);
      int from = chords[3] + 1 + 3 <= hi ? chords[3] + 1 : chords[3] - 3;
      while (from + 3 > hi) from -= 7;
      for (int i = 0, k = 0; k < t.bar_rows; k += t.bar_rows / 4, ++i)
        set(p, r0 + k, kChLead, kLead, note_of(t, from + i, t.lead_octave), i == 0 ? 0 : 0xC, t.lead.volume * (2 + i) / 6);
      break;
    }
    default:
      break;  // the intro has no melody
  }
  if (rows < 64) set_effect(p, rows - 1, kChBass, 0xD, 0);  // three-beat bars: shorter patterns
  return p;
}

// The tune's nine instruments in their sample slots, each made from a seed of its own.
void make_samples(Module &m, const Tune &t) {
  m.samples[kLead - 1] = make_tone(t.lead, t.seed + 1);
  m.samples[kAlt - 1] = make_tone(t.alt, t.seed + 2);
  m.samples[kBass - 1] = make_tone(t.bass_tone, t.seed + 3);
  m.samples[kComp - 1] = make_tone(t.comp_tone, t.seed + 4);
  m.samples[kKick - 1] = make_hit(t.kick, t.seed + 5);
  m.samples[kSnare - 1] = make_hit(t.snare, t.seed + 6);
  m.samples[kHat - 1] = make_hit(t.hat, t.seed + 7);
  m.samples[kPerc - 1] = make_hit(t.perc, t.seed + 8);
  m.samples[kExtra - 1] = make_hit(t.extra, t.seed + 9);
}

Module compose_song(const char *title, const Tune &t) {
  Module m;
  m.title = title;
  uint32_t seed = t.seed;
  make_samples(m, t);
  Rng rng{seed};
  Composer c{t, {}};
  for (int i = 0; i < 4; ++i) c.motif[i] = make_motif(rng, t.rhythm[i]);
  // one pattern for each kind of section, in order of first appearance
  const char *form = t.form;
  int n = static_cast<int>(std::strlen(form));
  char kinds[32];
  int kind_count = 0;
  for (int i = 0; i < n; ++i) {
    int idx = -1;
    for (int k = 0; k < kind_count; ++k)
      if (kinds[k] == form[i]) idx = k;
    if (idx < 0) {
      idx = kind_count;
      kinds[kind_count++] = form[i];
      m.patterns.push_back(make_section(c, form[i], form[(i + 1) % n]));
    }
    m.order.push_back(idx);
  }
  // tempo on the first row: six ticks a row, four rows a beat
  set_effect(m.patterns[0], 0, kChComp, 0xF, t.swing ? 7 : 6);
  set_effect(m.patterns[0], 0, kChLead, 0xF, t.bpm);
  if (t.swing) {
    // the speed changes on every row, in whichever channel has its effect free
    static const int kPrefer[4] = {kChDrums, kChBass, kChLead, kChComp};
    for (ModPattern &p : m.patterns)
      for (int row = 0; row < 4 * t.bar_rows; ++row) {
        int speed = row % 2 ? 5 : 7;
        bool done = false;
        for (int ch = 0; ch < 4; ++ch)
          if (p.cells[row][ch].effect == 0xF && p.cells[row][ch].param == speed) done = true;
        for (int i = 0; i < 4 && !done; ++i) {
          ModCell &c = p.cells[row][kPrefer[i]];
          if (c.effect == 0 && c.param == 0) {
            c.effect = 0xF;
            c.param = speed;
            done = true;
          }
        }
      }
  }
  return m;
}

// ---- the tunes --------------------------------------------------------------

// ToneSpec: name, wave, shape, bright, attack_bright, cycle, attack_cycles,
//           attack_level, loop_cycles, beat, decay, volume
// HitSpec:  name, kind, freq, sweep, decay, noise, colour, seconds, note, volume
const Tune kTunes[11] = {
    // wait: the menu. A warm welcome: electric piano over an organ, F major.
    {"wait", 5, kIonian, 108, 16, "IAaBbVvT",
     {{0, 5, 3, 4}, {0, 3, 4, 0}, {3, 4, 2, 5}, {3, 4, 1, 4}, {5, 3, 0, 4}, {3, 1, 4, 4}},
     {"K.h.S.h.K.K.S.h.", "K.h.S.hxK.h.S.P."}, "K.h.S.h.S.SsS.SS",
     {"R.....R.F...O...", "R..R..F...O.F.A."}, {"X---X---X---X---", "X---x...X---x..."},
     {"x..x..x.x...x...", "x...x...x.x.x...", "x.x.x...x...x.x.", "x...x...x......."}, 1, 0, 1, 0,
     {"e-piano", kWaveFm, 1, 0.2, 0.9, 32, 0, 0, 0, 1, 2.6, 64},
     {"vibes", kWaveSine, 0, 0.3, 0.8, 32, 0, 0, 0, 2, 1.8, 61},
     {"round bass", kWaveSaw, 0, 0.25, 0.6, 64, 12, 1.3, 1, 0, 0, 17},
     {"drawbars", kWaveOrgan, 0.6, 0.6, 0.8, 64, 6, 0.7, 40, 1, 0, 11},
     {"kick", kHitKick, 55, 1.8, 11, 0.3, 0.5, 0.32, 12, 57},
     {"snare", kHitSnare, 190, 0, 14, 0.75, 0.6, 0.3, 24, 39},
     {"hat", kHitHat, 420, 0, 40, 0.5, 0.9, 0.14, 24, 22},
     {"shaker", kHitShaker, 0, 0, 22, 1, 0.8, 0.2, 24, 22},
     {"block", kHitWood, 900, 0, 40, 0.2, 0.6, 0.15, 24, 30}, 101},
    // score: the records and about pages. A relaxed lounge in E flat with a
    // walking upright bass and brushes.
    {"score", 3, kIonian, 92, 16, "IABVbCAT",
     {{0, 5, 1, 4}, {2, 5, 1, 0}, {3, 3, 2, 5}, {1, 4, 0, 0}, {3, 2, 1, 4}, {0, 5, 1, 4}},
     {"K..hs..hK.khs.hp", "K..hs..hk..hs.Xh"}, "K..hs..hs.s.SsSs",
     {"R...T...F...A...", "R...F...O...A..."}, {"X--.....X--.X--.", "...X--..X--....."},
     {"x..x..x...x.x...", "..x.x.x.x.......", "x...x..x..x.....", "x..x....x......."}, 1, 0, 1, 0,
     {"muted horn", kWaveVoice, 4, 0.55, 0.9, 32, 10, 0.5, 64, 1, 0, 58},
     {"guitar", kWavePluck, 0, 0.6, 0.7, 32, 0, 0, 0, 0, 2.5, 64},
     {"upright", kWavePluck, 0, 0.2, 0.4, 64, 0, 0, 0, 0, 2.2, 57},
     {"tine piano", kWaveFm, 2, 0.25, 0.8, 64, 0, 0, 0, 1, 2.2, 21},
     {"soft kick", kHitKick, 60, 1.0, 14, 0.1, 0.3, 0.25, 12, 64},
     {"brush", kHitSnare, 220, 0, 9, 0.95, 0.35, 0.35, 24, 57},
     {"ride", kHitHat, 330, 0, 9, 0.3, 0.7, 0.45, 24, 42},
     {"tap", kHitWood, 1200, 0, 60, 0.1, 0.5, 0.08, 24, 38},
     {"ride bell", kHitMetal, 820, 0, 8, 0.05, 0.5, 0.4, 24, 42}, 202, true},
    // level1: a garden in the morning. Flute and picked guitar in G major,
    // shaker and wood block; a breakdown before the varied theme, which the
    // marimba echoes.
    {"level1", 7, kIonian, 120, 16, "IAaBbCVvaT",
     {{0, 4, 5, 3}, {0, 4, 3, 0}, {3, 0, 3, 4}, {5, 3, 1, 4}, {5, 3, 0, 4}, {3, 4, 3, 4}},
     {"K.h.S.hKK.h.S.hh", "K.hhS.h.K.hKS.hX"}, "K.h.S.hhS.X.SXSS",
     {"R...F...R.O.F...", "R..R..F.R...O.A."}, {"1.3.5.8.5.3.1.3.", "1.3.5.8.3.5.8.5."},
     {"x.x.x...x...x.x.", "x...x.x.x.x.x...", "..x.x.x.x...x.x.", "x...x...x......."}, 1, 0, 1, 2,
     {"flute", kWaveTriangle, 0, 0.55, 1.0, 32, 14, 0.55, 96, 1, 0, 56},
     {"marimba", kWaveFm, 4, 0.1, 0.7, 32, 0, 0, 0, 0, 6.0, 54},
     {"soft bass", kWaveTriangle, 0, 0.8, 1.0, 64, 8, 1.4, 1, 0, 0, 38},
     {"nylon", kWavePluck, 0, 0.5, 0.9, 64, 0, 0, 0, 0, 3.0, 50},
     {"kick", kHitKick, 62, 1.4, 13, 0.2, 0.4, 0.28, 12, 51},
     {"rim", kHitSnare, 320, 0, 22, 0.45, 0.8, 0.2, 24, 51},
     {"shaker", kHitShaker, 0, 0, 26, 1, 0.75, 0.16, 24, 36},
     {"cluck", kHitWood, 700, 0, 30, 0.2, 0.5, 0.2, 24, 45},
     {"block", kHitWood, 1350, 0, 45, 0.1, 0.6, 0.12, 24, 42}, 303},
    // level2: a cave. Slow, dark D dorian: an ocarina over a held pad, deep
    // drums, drops of water, and an echo in the variation.
    {"level2", 2, kDorian, 76, 16, "IACVaT",
     {{0, 0, 3, 0}, {0, 3, 6, 0}, {2, 3, 6, 0}, {2, 3, 4, 0}, {0, 6, 5, 6}, {3, 6, 3, 4}},
     {"K.....p...S..p..", "K..p..K...S....p"}, "K.....p...S.LLTT",
     {"R...........F...", "R.......O...F..."}, {"3...............", "5.......3......."},
     {"x.......x...x...", "x...x.......x...", "x.....x.x.......", "x.......x......."}, 1, 0, 1, 3,
     {"ocarina", kWaveVoice, 1.5, 0.3, 0.7, 32, 16, 0.4, 80, 1, 0, 58},
     {"cave bell", kWaveFm, 3, 0.3, 0.9, 32, 0, 0, 0, 1, 1.6, 52},
     {"deep bass", kWaveSine, 0, 0.6, 1.0, 64, 6, 1.2, 1, 0, 0, 22},
     {"dark pad", kWaveSaw, 0, 0.15, 0.05, 64, 40, 0.2, 64, 1, 0, 17},
     {"deep drum", kHitTom, 48, 0.8, 6, 0.3, 0.2, 0.55, 12, 58},
     {"echo snare", kHitSnare, 160, 0, 5, 0.85, 0.25, 0.55, 24, 58},
     {"tick", kHitWood, 2400, 0, 80, 0.3, 0.9, 0.06, 24, 34},
     {"drip", kHitDrip, 700, 1.2, 16, 0, 0, 0.22, 24, 58},
     {"far tom", kHitTom, 110, 0.4, 9, 0.2, 0.3, 0.4, 12, 58}, 404},
    // level3: a factory. Driving E phrygian at 140: a nasal chip lead over
    // sixteenth-note bass, claps, anvils and steam.
    {"level3", 4, kPhrygian, 140, 16, "IAaBbVvCT",
     {{0, 1, 0, 6}, {0, 1, 6, 0}, {3, 1, 5, 6}, {3, 1, 6, 0}, {0, 0, 1, 1}, {5, 6, 1, 1}},
     {"K.hKS.hKK.hKS.hX", "K.PhS.hPK.PhS.XP"}, "K.hKS.SSK.SSSSXX",
     {"R.RRO.RRR.RRO.RA", "R.R.F.F.O.O.F.RA"}, {"X--X--X-X--X--X-", "X-x.X-x.X-x.X-x."},
     {"x.xx..x.x.x.x...", "x..x..x..x..x...", "x.x.x.x.xx..x...", "x..x..x........."}, 1, 0, 1, 0,
     {"chip lead", kWavePulse, 0.125, 0.9, 1.0, 32, 4, 1.3, 1, 0, 0, 60},
     {"steel brass", kWaveFm, 3, 0.7, 1.0, 32, 8, 1.2, 48, 1, 0, 63},
     {"drive bass", kWaveSaw, 0, 0.7, 1.0, 64, 6, 1.4, 1, 0, 0, 29},
     {"pulse arp", kWavePulse, 0.3, 0.6, 0.9, 64, 2, 1.1, 1, 0, 0, 12},
     {"punch kick", kHitKick, 52, 3.0, 16, 0.6, 0.7, 0.22, 12, 63},
     {"clap", kHitClap, 0, 0, 18, 1, 0.7, 0.28, 24, 43},
     {"steel hat", kHitHat, 560, 0, 55, 0.3, 1.0, 0.1, 24, 27},
     {"anvil", kHitMetal, 470, 0, 14, 0.2, 0.6, 0.4, 24, 35},
     {"steam", kHitShaker, 0, 0, 7, 1, 0.95, 0.45, 24, 23}, 505},
    // level4: ice. A slow waltz in C lydian: a glass harmonica and a celesta,
    // a music box, brushed ticks and chimes.
    {"level4", 0, kLydian, 88, 12, "IAaVvBbT",
     {{0, 1, 0, 1}, {0, 1, 5, 0}, {4, 5, 3, 1}, {5, 1, 4, 0}, {3, 1, 0, 1}, {5, 1, 4, 4}},
     {"K...h...h...", "K...s...s..."}, "K...s...ssss",
     {"R...F...F...", "R.......O..."}, {"1...3.5.8.5.", "8...5...3..."},
     {"x.......x.x.", "x...x...x...", "x.x.x.x.x...", "x..........."}, 1, 0, 2, 4,
     {"glass", kWaveSine, 0, 0.2, 0.7, 32, 20, 0.3, 128, 1, 0, 47},
     {"celesta", kWaveFm, 3, 0.15, 0.9, 32, 0, 0, 0, 1, 3.2, 51},
     {"frost bass", kWaveSine, 0, 0.2, 0.9, 64, 16, 0.5, 1, 0, 0, 20},
     {"music box", kWaveFm, 5, 0.05, 0.6, 32, 0, 0, 0, 0, 4.5, 42},
     {"snow kick", kHitKick, 70, 0.8, 16, 0.05, 0.2, 0.2, 12, 51},
     {"brush", kHitShaker, 0, 0, 12, 1, 0.5, 0.3, 24, 51},
     {"ice tick", kHitWood, 3000, 0, 90, 0.05, 0.9, 0.05, 24, 38},
     {"chime", kHitMetal, 1900, 0, 6, 0.0, 0.5, 0.6, 24, 38},
     {"crackle", kHitClap, 0, 0, 40, 1, 1.0, 0.15, 24, 32}, 606},
    // level5: the desert. D hijaz: a reed pipe and an oud over a hand-drum
    // rhythm (dum, tek).
    {"level5", 2, kHijaz, 100, 16, "IABAbVCT",
     {{0, 1, 0, 0}, {0, 6, 1, 0}, {3, 3, 6, 1}, {3, 6, 1, 0}, {0, 6, 0, 6}, {3, 6, 1, 1}},
     {"P.X.x.X.P...X.x.", "P.X.P.X.x.P.X.xx"}, "P.X.P.XxXxXxXXXX",
     {"R..R..F.R...F...", "R..F..R.O.F.R..A"}, {"1.5.8...1.5.3...", "1..5..8.3..5...."},
     {"x..x..x.x.x.x...", "x.xx..x...x.....", "x...xx.x.x.x....", "x.x.x.....x....."}, 1, 0, 1, 0,
     {"reed pipe", kWavePulse, 0.32, 0.75, 1.0, 32, 6, 0.8, 72, 1, 0, 54},
     {"oud", kWavePluck, 0, 0.35, 1.0, 32, 0, 0, 0, 0, 3.2, 64},
     {"low oud", kWavePluck, 0, 0.3, 0.7, 64, 0, 0, 0, 0, 2.0, 58},
     {"qanun", kWavePluck, 0, 0.75, 1.0, 32, 0, 0, 0, 0, 4.0, 57},
     {"kick", kHitKick, 58, 1.0, 12, 0.1, 0.3, 0.3, 12, 63},
     {"clap", kHitClap, 0, 0, 24, 1, 0.55, 0.22, 24, 47},
     {"riq", kHitHat, 980, 0, 24, 0.45, 0.95, 0.18, 24, 31},
     {"dum", kHitTom, 85, 0.5, 10, 0.15, 0.3, 0.35, 12, 64},
     {"tek", kHitWood, 1100, 0, 38, 0.5, 0.9, 0.12, 24, 63}, 707},
    // level6: a temple. F harmonic minor at 70: a choir and a temple bell,
    // an organ that moves under them, a gong and frame drums; answers and a
    // breakdown between the statements of the theme.
    {"level6", 5, kHarmonicMinor, 70, 16, "IAaBbVCAT",
     {{0, 5, 3, 4}, {0, 3, 4, 0}, {5, 3, 5, 4}, {3, 0, 4, 0}, {0, 5, 0, 5}, {3, 5, 4, 4}},
     {"K.......p...k...", "K.....k.p...k.p."}, "K.......L.L.T.TT",
     {"R.......F.......", "R...F...O...F.A."}, {"X-------5---3---", "8.......5...3..."},
     {"x.....x.x...x...", "x...x.x.x.......", "x.x.x...x...x...", "x.......x.x....."}, 1, 0, 1, 4,
     {"choir", kWaveVoice, 3, 0.45, 0.2, 32, 24, 0.15, 104, 2, 0, 58},
     {"temple bell", kWaveFm, 1.4, 0.5, 1.0, 32, 0, 0, 0, 1, 1.3, 54},
     {"pedal", kWaveOrgan, 0.3, 0.4, 0.4, 64, 4, 0.8, 1, 0, 0, 28},
     {"organ", kWaveOrgan, 1.0, 0.7, 0.5, 64, 20, 0.5, 60, 1, 0, 30},
     {"frame drum", kHitTom, 65, 0.3, 7, 0.3, 0.2, 0.5, 12, 58},
     {"finger cymbal", kHitMetal, 2200, 0, 5, 0.0, 0.5, 0.7, 24, 32},
     {"rim", kHitWood, 800, 0, 50, 0.3, 0.5, 0.1, 24, 43},
     {"low drum", kHitTom, 95, 0.3, 8, 0.2, 0.3, 0.45, 12, 58},
     {"gong", kHitGong, 90, 0, 1.4, 0.1, 0.4, 1.6, 12, 58}, 808},
    // level7: a meadow at noon. Bouncy A major at 160: a plucked string and a
    // whistle, an accordion on the off-beats, cowbell and claps; a breakdown
    // between the contrast and the theme's return, and the whistle echoing
    // the variation.
    {"level7", 9, kIonian, 160, 16, "IAaBbCAaVvT",
     {{0, 3, 4, 0}, {0, 5, 4, 0}, {3, 0, 4, 0}, {3, 0, 1, 4}, {5, 1, 3, 4}, {3, 4, 3, 4}},
     {"K...S...K.K.S..X", "K...S.P.K...S.P."}, "K...S...S.SSS.XX",
     {"R...F...R...F...", "R...O...F...A..."}, {"..X-..X-..X-..X-", "..X-..X-..X-X-X-"},
     {"x.x.x.x.x...x...", "x...x.x.x.x.x...", "x.x...x.x.x.....", "x...x...x......."}, 1, 0, 1, 2,
     {"pizzicato", kWavePluck, 0, 0.7, 1.0, 32, 0, 0, 0, 0, 5.0, 64},
     {"whistle", kWaveSine, 0, 0.9, 1.0, 16, 6, 0.6, 96, 1, 0, 54},
     {"tuba", kWavePulse, 0.5, 0.4, 0.9, 64, 6, 1.5, 1, 0, 0, 26},
     {"accordion", kWaveVoice, 5, 0.8, 0.9, 64, 4, 0.8, 40, 2, 0, 30},
     {"kick", kHitKick, 66, 1.6, 15, 0.3, 0.5, 0.22, 12, 53},
     {"snap", kHitSnare, 250, 0, 20, 0.6, 0.85, 0.2, 24, 37},
     {"hat", kHitHat, 500, 0, 60, 0.4, 1.0, 0.08, 24, 20},
     {"cowbell", kHitMetal, 560, 0, 16, 0.0, 0.5, 0.3, 24, 25},
     {"clap", kHitClap, 0, 0, 22, 1, 0.8, 0.22, 24, 33}, 909},
    // level8: the underground river. F sharp minor at 132, dark and driving:
    // a hollow square lead echoing off the walls, a growling bass, drips.
    {"level8", 6, kAeolian, 132, 16, "IAaBVaCBbT",
     {{0, 5, 6, 0}, {3, 5, 6, 0}, {5, 2, 6, 0}, {5, 2, 3, 4}, {0, 0, 5, 5}, {5, 6, 4, 4}},
     {"K.X.S..XK.K.S.X.", "K.X.S.XKK.X.S.XX"}, "K.X.S.X.LLLLTTTT",
     {"R.R.R.R.R.R.O.FA", "R.RR.R.RF.FF.F.A"}, {"5...............", "3.......5......."},
     {"x..x..x...x.x...", "x..x..x.x.......", "x.x.x..x..x.....", "x..x..x........."}, 1, 0, 1, 3,
     {"hollow lead", kWaveSquare, 0, 0.4, 0.9, 32, 8, 1.2, 48, 1, 0, 47},
     {"drip bell", kWaveFm, 2, 0.2, 0.8, 16, 0, 0, 0, 1, 3.5, 47},
     {"growl", kWaveSaw, 0, 0.45, 0.8, 64, 10, 1.2, 56, 1, 0, 33},
     {"river pad", kWaveVoice, 2, 0.3, 0.1, 64, 30, 0.3, 64, 2, 0, 23},
     {"tunnel kick", kHitKick, 46, 2.2, 9, 0.3, 0.4, 0.35, 12, 48},
     {"tunnel snare", kHitSnare, 170, 0, 7, 0.8, 0.45, 0.45, 24, 42},
     {"hat", kHitHat, 380, 0, 45, 0.6, 0.8, 0.1, 24, 21},
     {"rock tom", kHitTom, 120, 0.6, 10, 0.2, 0.3, 0.35, 12, 47},
     {"drop", kHitDrip, 1100, 0.8, 22, 0, 0, 0.18, 24, 33}, 1010},
    // level9: the factory at night. B flat mixolydian at 112, syncopated: a
    // tone-wheel organ lead, a pulse clavinet, clanking pipes and pistons.
    {"level9", 10, kMixolydian, 112, 16, "IAaBCVaT",
     {{0, 6, 3, 0}, {0, 6, 4, 0}, {3, 6, 3, 0}, {1, 3, 6, 4}, {0, 6, 0, 6}, {3, 6, 4, 4}},
     {"K..XS.XKK.X.S.XP", "K.XKS..XK.XKS.PP"}, "K..XS.XKS.SKSSPP",
     {"R..R..x.R.O.x.FA", "R.xR..O.R.x.F.A."}, {"..X.x.X.x..X.x..", "X.x...X.x.X.x..."},
     {"..x.x..x..x.x...", "x..x...x.x......", "x.xx.x..x.x.....", "x..x....x......."}, 1, 0, 1, 0,
     {"tone wheel", kWaveOrgan, 0.8, 0.9, 1.0, 32, 3, 1.4, 48, 1, 0, 63},
     {"robot", kWaveFm, 2, 0.8, 1.0, 32, 6, 1.3, 1, 0, 0, 60},
     {"pulse bass", kWavePulse, 0.2, 0.5, 1.0, 64, 6, 1.5, 1, 0, 0, 54},
     {"clavinet", kWavePulse, 0.15, 0.9, 1.0, 32, 3, 1.6, 1, 0, 0, 56},
     {"piston kick", kHitKick, 50, 2.0, 14, 0.5, 0.5, 0.26, 12, 64},
     {"metal snare", kHitSnare, 300, 0, 16, 0.55, 0.8, 0.25, 24, 58},
     {"hiss", kHitShaker, 0, 0, 30, 1, 1.0, 0.16, 24, 26},
     {"pipe", kHitMetal, 210, 0, 11, 0.1, 0.5, 0.45, 12, 47},
     {"clank", kHitMetal, 930, 0, 30, 0.4, 0.8, 0.2, 24, 38}, 1111, true},
};

// ---- the result jingles ------------------------------------------------------

// The jingle's last touches: its drum line (a letter per row, `letters[i]` playing the
// i-th slot given, any other character a rest), speed 6 at the tune's tempo, and the one
// pattern looping on itself.
template <typename... Slots>
void finish_jingle(Module &m, const Tune &t, ModPattern &p, const char *drums, const char *letters,
                   Slots... slots) {
  const int slot_of[] = {slots...};
  for (int r = 0; r < 64; ++r)
    for (int i = 0; letters[i] != 0; ++i)
      if (drums[r] == letters[i]) set(p, r, kChDrums, slot_of[i], hit_of(t, slot_of[i]).note);
  set_effect(p, 0, kChDrums, 0xF, 6);
  set_effect(p, 0, kChBass, 0xF, t.bpm);
  m.patterns = {p};
  m.order = {0};
}

// A jingle: one pattern, written as lists of (row, note or -1 to cut) per
// channel, looping on itself: a phrase over its chords, then a soft bed that
// leads back into the phrase.
Module compose_jingle(const char *title, bool won) {
  Module m;
  m.title = title;
  if (won) {
    // D major, 120 beats a minute: a brass fanfare, then chimes over a soft
    // bed on the organ; the last bar's dominant leads back to the top.
    static const Tune t = {"lwin", 2, kIonian, 120, 16, "", {}, {}, "", {}, {}, {}, 1, 0, 1, 0,
                           {"brass", kWaveSaw, 0, 0.75, 1.0, 32, 10, 1.5, 48, 1, 0, 64},
                           {"chime", kWaveFm, 3.5, 0.3, 1.0, 32, 0, 0, 0, 1, 2.0, 56},
                           {"bass", kWavePluck, 0, 0.3, 0.8, 64, 0, 0, 0, 0, 1.8, 42},
                           {"organ", kWaveOrgan, 0.8, 0.7, 0.9, 64, 6, 0.8, 40, 1, 0, 13},
                           {"kick", kHitKick, 60, 1.6, 13, 0.3, 0.5, 0.28, 12, 64},
                           {"snare", kHitSnare, 230, 0, 16, 0.7, 0.8, 0.25, 24, 51},
                           {"shaker", kHitShaker, 0, 0, 22, 1, 0.8, 0.18, 24, 23},
                           {"cymbal", kHitHat, 380, 0, 4, 0.7, 0.9, 0.9, 24, 31},
                           {"snare soft", kHitSnare, 230, 0, 20, 0.8, 0.7, 0.2, 24, 28},
                           1212};
    make_samples(m, t);
    ModPattern p{};
    // the fanfare: up the chord, a leap, and a held top note
    const int mel[][2] = {{0, 0}, {2, 2}, {4, 4}, {6, 7}, {12, 4}, {14, 7}, {16, 9}, {24, 8}, {26, 7}, {28, 8}};
    for (const auto &n : mel) set(p, n[0], kChLead, kLead, note_of(t, n[1], 1));
    for (int r = 18; r < 24; ++r) set_effect(p, r, kChLead, 0x4, 0x24);
    for (int r = 30; r < 32; ++r) set_effect(p, r, kChLead, 0x4, 0x24);
    set(p, 32, kChLead, kLead, note_of(t, 7, 1), 0xC, 34);
    for (int r = 34; r < 40; ++r) set_effect(p, r, kChLead, 0xA, 0x02);
    // the bed: chimes answer from above while the organ holds the chords
    const int bell[][2] = {{40, 9}, {44, 7}, {48, 5}, {52, 4}, {56, 6}, {58, 5}, {60, 4}, {62, 3}};
    for (const auto &n : bell) set(p, n[0], kChLead, kAlt, note_of(t, n[1], 1), 0xC, 30);
    const int chords[][2] = {{0, 0}, {16, 3}, {24, 4}, {32, 0}, {48, 3}, {56, 4}};
    for (int i = 0; i < 6; ++i) {
      int from = chords[i][0], to = i + 1 < 6 ? chords[i + 1][0] : 64;
      int ch = chords[i][1];
      int third = scale_semi(t, ch + 2) - scale_semi(t, ch), fifth = scale_semi(t, ch + 4) - scale_semi(t, ch);
      set(p, from, kChComp, kComp, note_of(t, ch, 1), 0x0, (third << 4) | fifth);
      for (int r = from + 1; r < to; ++r) set_effect(p, r, kChComp, 0x0, (third << 4) | fifth);
      set(p, from, kChBass, kBass, note_of(t, ch, 0));
      if (to - from >= 16) set(p, from + 8, kChBass, kBass, note_of(t, ch + 4, 0));
    }
    set(p, 62, kChBass, kBass, note_of(t, -1, 0));  // the leading note, up into the top
    const char *drums = "K...S...K.K.S...K...S.K.SsSSK...xs..h...h...h...x...h...h...h.ss";
    finish_jingle(m, t, p, drums, "KSshx", kKick, kSnare, kExtra, kHat, kPerc);
  } else {
    // A minor, 84 beats a minute: a voice sighs down the scale over a dark
    // pad, a celesta answers softly, and the dominant leads back in.
    static const Tune t = {"lloose", 9, kHarmonicMinor, 84, 16, "", {}, {}, "", {}, {}, {}, 1, 0, 1, 0,
                           {"sigh", kWaveVoice, 2, 0.4, 0.2, 32, 16, 0.3, 80, 1, 0, 58},
                           {"celesta", kWaveFm, 4, 0.2, 0.8, 32, 0, 0, 0, 1, 2.4, 48},
                           {"low", kWaveSine, 0, 0.5, 0.8, 64, 8, 1.1, 1, 0, 0, 19},
                           {"pad", kWaveSaw, 0, 0.15, 0.05, 64, 30, 0.3, 64, 1, 0, 14},
                           {"drum", kHitTom, 55, 0.4, 6, 0.2, 0.2, 0.5, 12, 58},
                           {"brush", kHitShaker, 0, 0, 10, 1, 0.4, 0.3, 24, 42},
                           {"tick", kHitWood, 1500, 0, 60, 0.1, 0.5, 0.08, 24, 37},
                           {"low drum", kHitTom, 80, 0.3, 8, 0.2, 0.3, 0.4, 12, 58},
                           {"chime", kHitMetal, 1500, 0, 5, 0.0, 0.5, 0.7, 24, 37},
                           1313};
    make_samples(m, t);
    ModPattern p{};
    // two falling sighs, the second lower, ending on the tonic
    const int mel[][2] = {{0, 4}, {6, 3}, {8, 2}, {16, 3}, {22, 2}, {24, 1}, {28, 0}};
    for (const auto &n : mel) set(p, n[0], kChLead, kLead, note_of(t, n[1], 1), n[0] % 8 ? 0xC : 0, 36);
    for (int r = 10; r < 16; ++r) set_effect(p, r, kChLead, 0x4, 0x23);
    for (int r = 30; r < 40; ++r) set_effect(p, r, kChLead, 0x4, 0x23);
    set_effect(p, 40, kChLead, 0xA, 0x01);
    const int bell[][2] = {{40, 7}, {44, 6}, {48, 4}, {52, 5}, {56, 6}, {60, 4}};
    for (const auto &n : bell) set(p, n[0], kChLead, kAlt, note_of(t, n[1], 1), 0xC, 26);
    const int chords[][2] = {{0, 0}, {16, 3}, {32, 5}, {48, 3}, {56, 4}};
    for (int i = 0; i < 5; ++i) {
      int ch = chords[i][1];
      set(p, chords[i][0], kChComp, kComp, note_of(t, ch + 2, 1));
      set(p, chords[i][0], kChBass, kBass, note_of(t, ch, 0));
      int fifth = note_of(t, ch + 4, 0);
      if (i < 3) set(p, chords[i][0] + 8, kChBass, kBass, fifth >= 12 ? fifth - 12 : fifth);
    }
    const char *drums = "K.......h.......K.......h...x...K.......h.......k...h...K...h.h.";
    finish_jingle(m, t, p, drums, "Kkhx", kKick, kPerc, kHat, kExtra);
  }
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
      bool brk = false;
      for (int ch = 0; ch < 4; ++ch) {
        const ModCell &c = p.cells[row][ch];
        if (c.effect == 0xF && c.param > 0) {
          if (c.param < 32) speed = c.param;
          else tempo = c.param;
        }
        if (c.effect == 0xD) brk = true;
      }
      secs += speed * 2.5 / tempo;
      if (brk) break;
    }
  }
  return secs;
}

Module make_track(int index) {
  if (index == 11) return compose_jingle("Runnel - well played", true);
  if (index == 12) return compose_jingle("Runnel - try again", false);
  if (index < 0 || index > 10) index = 0;
  std::string title = std::string("Runnel - ") + kTrackNames[index];
  return compose_song(title.c_str(), kTunes[index]);
}
