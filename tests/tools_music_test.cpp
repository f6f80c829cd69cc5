// Measures the generated music from the module bytes alone: each module's
// samples, pattern order (its form), tempo, key and mode, playing time and the
// longest stretch in which nothing sounds. The level tunes must each have a
// face of their own: no two share their instruments or their form, and their
// tempos, keys and modes differ. Nothing may fall silent for more than two
// seconds, the result jingles least of all, since they loop under the result
// picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio_writers.h"
#include "sound_gen.h"
#include "test_util.h"

namespace {

const std::string kData = std::string(RUNNEL_BINARY_DIR) + "/data/sounds/";

const int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                          428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                          214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

struct Cell {
  int sample = 0, period = 0, effect = 0, param = 0;
};

struct Sample {
  std::vector<int8_t> data;
  int volume = 0;
  bool looped = false;
  size_t audible_end = 0;  // past the last byte loud enough to hear
  uint64_t hash = 0;
};

struct Mod {
  bool ok = false;
  std::string error;
  Sample samples[31];
  std::vector<int> order;
  std::vector<std::vector<Cell>> patterns;  // 64 rows x 4 channels
};

uint64_t fnv(const std::vector<int8_t> &d) {
  uint64_t h = 1469598103934665603ull;
  for (int8_t b : d) h = (h ^ static_cast<uint8_t>(b)) * 1099511628211ull;
  return h;
}

Mod parse_mod(const std::vector<unsigned char> &b) {
  Mod m;
  if (b.size() < 1084) {
    m.error = "shorter than a module header";
    return m;
  }
  if (std::memcmp(&b[1080], "M.K.", 4) != 0) {
    m.error = "not a 4-channel M.K. module";
    return m;
  }
  int positions = b[950];
  if (positions < 1 || positions > 128) {
    m.error = "song length out of range";
    return m;
  }
  int highest = 0;
  for (int i = 0; i < 128; ++i) highest = std::max(highest, static_cast<int>(b[952 + i]));
  for (int i = 0; i < positions; ++i) m.order.push_back(b[952 + i]);
  size_t at = 1084;
  for (int p = 0; p <= highest; ++p) {
    if (at + 1024 > b.size()) {
      m.error = "patterns cut short";
      return m;
    }
    std::vector<Cell> cells(256);
    for (int i = 0; i < 256; ++i, at += 4) {
      Cell &c = cells[static_cast<size_t>(i)];
      c.sample = (b[at] & 0xF0) | (b[at + 2] >> 4);
      c.period = ((b[at] & 0x0F) << 8) | b[at + 1];
      c.effect = b[at + 2] & 0x0F;
      c.param = b[at + 3];
    }
    m.patterns.push_back(cells);
  }
  for (int s = 0; s < 31; ++s) {
    const unsigned char *h = &b[20 + 30 * s];
    size_t len = static_cast<size_t>((h[22] << 8) | h[23]) * 2;
    Sample &smp = m.samples[s];
    smp.volume = h[25];
    smp.looped = ((h[28] << 8) | h[29]) > 1;
    if (at + len > b.size()) {
      m.error = "sample data cut short";
      return m;
    }
    for (size_t i = 0; i < len; ++i) smp.data.push_back(static_cast<int8_t>(b[at + i]));
    at += len;
    for (size_t i = 0; i < len; ++i)
      if (std::abs(smp.data[i]) >= 4) smp.audible_end = i + 1;
    smp.hash = fnv(smp.data);
  }
  m.ok = true;
  return m;
}

int note_of_period(int period) {
  int best = 0;
  for (int i = 1; i < 36; ++i)
    if (std::abs(kPeriods[i] - period) < std::abs(kPeriods[best] - period)) best = i;
  return best;
}

const char *const kNoteNames[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

struct Mode {
  const char *name;
  int semis[7];
};
const Mode kModes[8] = {
    {"major", {0, 2, 4, 5, 7, 9, 11}},      {"dorian", {0, 2, 3, 5, 7, 9, 10}},
    {"phrygian", {0, 1, 3, 5, 7, 8, 10}},   {"lydian", {0, 2, 4, 6, 7, 9, 11}},
    {"mixolydian", {0, 2, 4, 5, 7, 9, 10}}, {"minor", {0, 2, 3, 5, 7, 8, 10}},
    {"harmonic minor", {0, 2, 3, 5, 7, 8, 11}}, {"hijaz", {0, 1, 4, 5, 7, 8, 10}},
};

// What one pass through the song measures. The first channel carries the
// drums and counts for sound but not for the key; the second carries the bass.
// The tonic is the bass note the song's sections most often start on (ties go
// to the note the bass holds longest); the mode is the scale on that tonic
// which holds most of the time the pitched channels sound.
struct Measure {
  double seconds = 0;
  double longest_silence = 0;
  int speed = 6, tempo = 125;  // as first set
  double bpm = 0;              // four rows a beat, on average over the song
  int tonic = 0;
  const char *mode = "?";
  double in_scale = 0;  // share of the pitched time inside the mode's scale
  int first_bass = -1, last_bass = -1;  // pitch classes of the song's first and last bass notes
};

Measure measure(const Mod &m) {
  Measure out;
  int speed = 6, tempo = 125;
  bool tempo_seen = false, speed_seen = false;
  struct Chan {
    int sample = 0, volume = 0, note = -1;
    double pos = 0, rate = 0;
    int arp = 0;
  } ch[4];
  std::vector<std::pair<double, bool>> rows;  // duration, something sounding
  double pc_time[12] = {}, bass_time[12] = {}, section_start[12] = {};
  std::set<int> visited;
  for (size_t op = 0; op < m.order.size(); ++op) {
    int pat = m.order[op];
    if (pat >= static_cast<int>(m.patterns.size())) break;
    const std::vector<Cell> &cells = m.patterns[static_cast<size_t>(pat)];
    bool jump = false;
    for (int row = 0; row < 64 && !jump; ++row) {
      for (int c = 0; c < 4; ++c) {
        const Cell &cell = cells[static_cast<size_t>(row * 4 + c)];
        Chan &k = ch[c];
        if (cell.sample > 0 && cell.sample <= 31) {
          k.sample = cell.sample;
          k.volume = m.samples[cell.sample - 1].volume;
        }
        if (cell.period > 0 && k.sample > 0) {
          k.note = note_of_period(cell.period);
          k.pos = 0;
          k.rate = 3546895.0 / cell.period;
          if (c == 1 && row == 0) section_start[k.note % 12] += 1;
          if (c == 1) {
            if (out.first_bass < 0) out.first_bass = k.note % 12;
            out.last_bass = k.note % 12;
          }
        }
        k.arp = cell.effect == 0x0 ? cell.param : 0;
        if (cell.effect == 0xC) k.volume = std::min(64, cell.param);
        if (cell.effect == 0xF && cell.param > 0) {
          if (cell.param < 32) {
            speed = cell.param;
            if (!speed_seen) out.speed = speed;
            speed_seen = true;
          } else {
            tempo = cell.param;
            if (!tempo_seen) out.tempo = tempo;
            tempo_seen = true;
          }
        }
        if (cell.effect == 0xD || cell.effect == 0xB) jump = true;
      }
      double secs = speed * 2.5 / tempo;
      bool sounding = false;
      for (int c = 0; c < 4; ++c) {
        Chan &k = ch[c];
        if (k.sample == 0 || k.note < 0) continue;
        const Sample &s = m.samples[k.sample - 1];
        bool alive = k.volume >= 4 && (s.looped ? !s.data.empty() : k.pos < static_cast<double>(s.audible_end));
        if (alive) {
          sounding = true;
          if (c > 0) {
            if (k.arp) {
              pc_time[k.note % 12] += secs / 3;
              pc_time[(k.note + (k.arp >> 4)) % 12] += secs / 3;
              pc_time[(k.note + (k.arp & 15)) % 12] += secs / 3;
            } else {
              pc_time[k.note % 12] += secs;
            }
            if (c == 1) bass_time[k.note % 12] += secs;
          }
        }
        k.pos += k.rate * secs;
      }
      // volume slides, after the row's first tick
      for (int c = 0; c < 4; ++c) {
        const Cell &cell = cells[static_cast<size_t>(row * 4 + c)];
        if (cell.effect == 0xA) {
          int up = cell.param >> 4, down = cell.param & 15;
          ch[c].volume = std::clamp(ch[c].volume + (up - down) * (speed - 1), 0, 64);
        }
      }
      rows.push_back({secs, sounding});
      out.seconds += secs;
    }
    visited.insert(static_cast<int>(op));
  }
  // The longest silence, round the loop: the song starts again at its top.
  size_t n = rows.size();
  double run = 0;
  for (size_t i = 0; i < 2 * n; ++i) {
    const auto &r = rows[i % n];
    if (r.second) {
      run = 0;
    } else {
      run += r.first;
      out.longest_silence = std::max(out.longest_silence, std::min(run, out.seconds));
    }
  }
  out.bpm = out.seconds > 0 ? 60.0 * static_cast<double>(rows.size()) / (4 * out.seconds) : 0;
  for (int pc = 0; pc < 12; ++pc) {
    double a = section_start[pc] * 1e6 + bass_time[pc];
    double b = section_start[out.tonic] * 1e6 + bass_time[out.tonic];
    if (a > b) out.tonic = pc;
  }
  double total = 0;
  for (double v : pc_time) total += v;
  double best = -1;
  for (const Mode &md : kModes) {
    double in = 0;
    for (int s : md.semis) in += pc_time[(out.tonic + s) % 12];
    if (in > best + 1e-9) {
      best = in;
      out.mode = md.name;
    }
  }
  out.in_scale = total > 0 ? best / total : 0;
  return out;
}

// The form: the pattern order with patterns named by first appearance.
std::string form_of(const Mod &m) {
  std::map<int, char> names;
  std::string f;
  for (int p : m.order) {
    if (!names.count(p)) names[p] = static_cast<char>('A' + names.size());
    f += names[p];
  }
  return f;
}

// The drum part of the first section after the intro: which sample slot the
// first channel strikes on each row.
std::string groove_of(const Mod &m) {
  std::string g;
  if (m.order.size() < 2) return g;
  const std::vector<Cell> &cells = m.patterns[static_cast<size_t>(m.order[1])];
  for (int row = 0; row < 64; ++row) {
    const Cell &c = cells[static_cast<size_t>(row * 4)];
    g += c.period > 0 ? static_cast<char>('a' + c.sample % 26) : '.';
  }
  return g;
}

std::vector<uint64_t> sample_set(const Mod &m) {
  std::vector<uint64_t> s;
  for (const Sample &x : m.samples)
    if (!x.data.empty()) s.push_back(x.hash);
  std::sort(s.begin(), s.end());
  return s;
}

size_t sample_bytes(const Mod &m) {
  size_t n = 0;
  for (const Sample &x : m.samples) n += x.data.size();
  return n;
}

bool is_level(int track) { return std::strncmp(kTrackNames[track], "level", 5) == 0; }
bool is_jingle(int track) { return track >= kTrackCount - 2; }

struct Loaded {
  Mod mod;
  Measure measure;
};

std::vector<Loaded> load_all() {
  std::vector<Loaded> all;
  for (int t = 0; t < kTrackCount; ++t) {
    Loaded l;
    l.mod = parse_mod(read_file(kData + kTrackNames[t] + ".mod"));
    if (l.mod.ok) l.measure = measure(l.mod);
    all.push_back(l);
  }
  return all;
}

TEST(ToolsMusic, EveryModuleMeasured) {
  std::vector<Loaded> all = load_all();
  std::printf("%-7s %5s %6s %7s %-18s %5s %5s %6s  %s\n", "tune", "bpm", "secs", "silence", "key", "fit", "smpl",
              "bytes", "form");
  for (int t = 0; t < kTrackCount; ++t) {
    const Loaded &l = all[static_cast<size_t>(t)];
    ASSERT_TRUE(l.mod.ok) << kTrackNames[t] << ": " << l.mod.error;
    const Measure &m = l.measure;
    std::string key = std::string(kNoteNames[m.tonic]) + " " + m.mode;
    std::printf("%-7s %5.0f %6.1f %7.2f %-18s %4.0f%% %5zu %6zu  %s\n", kTrackNames[t], m.bpm, m.seconds,
                m.longest_silence, key.c_str(), 100 * m.in_scale, sample_set(l.mod).size(), sample_bytes(l.mod),
                form_of(l.mod).c_str());
    SCOPED_TRACE(kTrackNames[t]);
    EXPECT_LE(m.longest_silence, 2.0) << "no stretch of silence longer than 2 s";
    if (is_level(t)) {
      EXPECT_GE(m.seconds, 45.0) << "level tunes play at least 45 s before looping";
    }
    if (is_jingle(t)) {
      EXPECT_LE(m.seconds, 16.0) << "a result jingle is a short phrase";
      EXPECT_GE(m.seconds, 4.0);
    }
    if (!is_jingle(t)) {
      EXPECT_GE(m.in_scale, 0.9) << "the notes keep to a key";
    }
    // the loop is a cadence: the song starts on the tonic and its last bass
    // note leads back to it from elsewhere
    EXPECT_EQ(m.first_bass, m.tonic);
    EXPECT_NE(m.last_bass, m.tonic);
  }
}

TEST(ToolsMusic, LevelTunesShareNeitherInstrumentsNorFormNorGroove) {
  std::vector<Loaded> all = load_all();
  for (int a = 0; a < kTrackCount; ++a) {
    if (!is_level(a)) continue;
    ASSERT_TRUE(all[static_cast<size_t>(a)].mod.ok) << kTrackNames[a];
    std::vector<uint64_t> sa = sample_set(all[static_cast<size_t>(a)].mod);
    EXPECT_GE(sa.size(), 6u) << kTrackNames[a] << ": a band of instruments";
    for (int b = a + 1; b < kTrackCount; ++b) {
      if (!is_level(b)) continue;
      ASSERT_TRUE(all[static_cast<size_t>(b)].mod.ok) << kTrackNames[b];
      SCOPED_TRACE(std::string(kTrackNames[a]) + " and " + kTrackNames[b]);
      std::vector<uint64_t> sb = sample_set(all[static_cast<size_t>(b)].mod);
      EXPECT_NE(sa, sb) << "the same sample set";
      std::vector<uint64_t> shared;
      std::set_intersection(sa.begin(), sa.end(), sb.begin(), sb.end(), std::back_inserter(shared));
      EXPECT_LE(shared.size() * 2, std::min(sa.size(), sb.size())) << "most of their samples are the same bytes";
      EXPECT_NE(form_of(all[static_cast<size_t>(a)].mod), form_of(all[static_cast<size_t>(b)].mod)) << "the same form";
      EXPECT_NE(groove_of(all[static_cast<size_t>(a)].mod), groove_of(all[static_cast<size_t>(b)].mod))
          << "the same drum pattern";
    }
  }
}

TEST(ToolsMusic, TunesSpreadOverTemposKeysAndModes) {
  std::vector<Loaded> all = load_all();
  double slowest = 1e9, fastest = 0;
  std::set<std::pair<int, std::string>> keys;
  std::set<std::string> modes;
  int levels = 0;
  for (int t = 0; t < kTrackCount; ++t) {
    const Loaded &l = all[static_cast<size_t>(t)];
    ASSERT_TRUE(l.mod.ok) << kTrackNames[t];
    if (is_jingle(t)) continue;
    slowest = std::min(slowest, l.measure.bpm);
    fastest = std::max(fastest, l.measure.bpm);
    if (!is_level(t)) continue;
    ++levels;
    EXPECT_TRUE(keys.insert({l.measure.tonic, l.measure.mode}).second)
        << kTrackNames[t] << ": another level tune is in " << kNoteNames[l.measure.tonic] << " " << l.measure.mode;
    modes.insert(l.measure.mode);
  }
  // to the nearest beat a minute: the average over the song is a sum of row times
  EXPECT_LE(slowest, 70.5);
  EXPECT_GE(fastest, 159.5);
  EXPECT_EQ(levels, 9);
  EXPECT_GE(modes.size(), 5u) << "major and minor alone would make the levels sound alike";
}

// The measure itself, on small modules: what counts as sound and what as
// silence.
TEST(ToolsMusic, SilenceIsMeasuredOnTheNoteTimeline) {
  auto one_shot = [] {
    ModSample s;
    s.name = "hit";
    s.volume = 64;
    for (int i = 0; i < 4144; ++i) s.data.push_back(static_cast<int8_t>(i % 2 ? 100 : -100));  // 0.5 s at C-2
    return s;
  };
  auto held = [] {
    ModSample s;
    s.name = "held";
    s.volume = 64;
    for (int i = 0; i < 64; ++i) s.data.push_back(static_cast<int8_t>(i < 32 ? 90 : -90));
    s.loop_start = 0;
    s.loop_length = 64;
    return s;
  };
  struct Case {
    const char *what;
    bool looped;
    int cut_row;    // -1: no C00
    double expect;  // longest silence, seconds (rows of 0.12 s at speed 6, tempo 125)
  };
  const Case cases[] = {
      {"a held note sounds through empty rows", true, -1, 0.0},
      {"a one-shot dies after its bytes, then silence to the loop", false, -1, 2 * 64 * 0.12 - 0.6},
      {"a held note cut with C00 on row 8", true, 8, 2 * 64 * 0.12 - 8 * 0.12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Module mod;
    mod.title = "fixture";
    mod.samples[0] = c.looped ? held() : one_shot();
    ModPattern p{};
    p.cells[0][1].sample = 1;
    p.cells[0][1].note = 12;
    if (c.cut_row >= 0) {
      p.cells[c.cut_row][1].effect = 0xC;
      p.cells[c.cut_row][1].param = 0;
    }
    mod.patterns = {p, ModPattern{}};
    mod.order = {0, 1};
    Mod m = parse_mod(encode_mod(mod));
    ASSERT_TRUE(m.ok) << m.error;
    Measure ms = measure(m);
    EXPECT_NEAR(ms.seconds, 2 * 64 * 0.12, 1e-6);
    EXPECT_NEAR(ms.longest_silence, c.expect, 0.121);
  }
}

}  // namespace
