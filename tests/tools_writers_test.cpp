// Tests of the data generator's file writers: PCX pictures through the game's
// own decoder and through ImageMagick, level files byte by byte, WAV and
// module headers, INI text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/pcx.h"
#include "audio_writers.h"
#include "ini_png_writers.h"
#include "level/level_file.h"
#include "level_writer.h"
#include "pcx_writer.h"
#include "sound_gen.h"
#include "test_util.h"

namespace {

// Assembles four bytes, lowest first, whatever the alignment of the offset. The top byte is
// widened to unsigned before its shift, because a byte of 0x80 or more shifted by 24 as an int
// would reach the sign bit. The final cast brings negatives back: F9 FF FF FF reads as -7. There
// is no bounds check, so callers assert the buffer size first.
int32_t le32(const std::vector<uint8_t> &b, size_t at) {
  return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                              (static_cast<uint32_t>(b[at + 3]) << 24));
}

struct PcxCase {
  const char *name;
  int w, h;
  int pattern;  // 0 noise, 1 long runs crossing 63, 2 values 0xC0..0xFF, 3 runs at row ends
};

// Each pattern aims at one hard spot of PCX run coding. Pattern 1 paints bands 70 pixels wide, and
// two neighbouring bands can share the value 200, so runs reach 140 pixels where one count byte
// holds at most 63. Pattern 2 uses values whose top two bits are set, which would read as a count
// if written bare. Pattern 3 gives the last three pixels of a row and the first two of the next
// the same value, so equal pixels continue across the row boundary. Only pattern 3 looks at w.
uint8_t pattern_pixel(int pattern, int x, int y, int w) {
  switch (pattern) {
    case 0: return static_cast<uint8_t>((x * 7919 + y * 104729 + (x * y) % 13) & 0xFF);
    case 1: return static_cast<uint8_t>((x / 70 + y) % 3 == 0 ? 5 : 200);
    case 2: return static_cast<uint8_t>(0xC0 + (x + y) % 64);
    default: return static_cast<uint8_t>(x >= w - 3 || x < 2 ? 0xC5 : 17);
  }
}

}  // namespace

TEST(ToolsPcxWriter, RoundTripsThroughTheGameDecoder) {
  const PcxCase cases[] = {
      {"full screen noise", 320, 200, 0}, {"runs longer than 63", 320, 40, 1},
      {"only high values", 64, 16, 2},    {"runs touching row ends", 32, 8, 3},
      {"narrowest even picture", 2, 3, 0}, {"tall sheet slice", 640, 12, 1},
  };
  for (const PcxCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> px(static_cast<size_t>(c.w) * c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) px[static_cast<size_t>(y) * c.w + x] = pattern_pixel(c.pattern, x, y, c.w);
    uint8_t pal[768];
    // The bytes fall from 255 to 0 three times. As 256 is not a multiple of 3, the triples shift
    // in each pass: colour 0 is 255, 254, 253, but colour 85 is 0, 255, 254.
    for (int i = 0; i < 768; ++i) pal[i] = static_cast<uint8_t>(255 - i % 256);
    std::vector<uint8_t> file = encode_pcx(px.data(), c.w, c.h, pal);
    // The 256-colour palette is the last 768 bytes of a PCX file, and its marker byte 12 stands
    // directly before it, hence 769 from the end.
    ASSERT_EQ(file[file.size() - 769], 12);
    // skip is the number of extra bytes per destination row. With 32, a 320-pixel picture lands in
    // rows of 352 bytes, as when it is decoded into a wider sheet.
    for (unsigned skip : {0u, 32u}) {
      std::vector<uint8_t> dst(static_cast<size_t>(c.w + skip) * c.h, 0);
      uint8_t got_pal[768] = {};
      ASSERT_TRUE(decode_pcx(file.data(), file.size(), dst.data(), got_pal, skip, dst.size(), c.name));
      for (int y = 0; y < c.h; ++y) {
        ASSERT_EQ(0, std::memcmp(&dst[static_cast<size_t>(y) * (c.w + skip)], &px[static_cast<size_t>(y) * c.w], c.w))
            << "row " << y << " skip " << skip;
        // The buffer was zeroed, so 255 here shows that the decoder itself fills the gap to the
        // right of the picture.
        for (unsigned k = 0; k < skip; ++k) ASSERT_EQ(dst[static_cast<size_t>(y) * (c.w + skip) + c.w + k], 255);
      }
      EXPECT_EQ(0, std::memcmp(got_pal, pal, 768));
    }
    // The header the loader's size query reads.
    EXPECT_EQ(file[8] | (file[9] << 8), c.w - 1);
    // PCX stores the last coordinate, not the size: 200 rows give 199, written low byte first.
    EXPECT_EQ(file[10] | (file[11] << 8), c.h - 1);
    EXPECT_EQ(file[66] | (file[67] << 8), c.w);  // bytes per line
    EXPECT_EQ(file[65], 1);                       // one plane
    EXPECT_EQ(file[3], 8);
  }
}

// Encoder and game decoder could share the same misreading of the format and still agree with each
// other, so an independent reader checks the written file here.
TEST(ToolsPcxWriter, ImageMagickReadsTheSamePicture) {
  if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick not installed";
  const int w = 40, h = 10;
  std::vector<uint8_t> px(w * h);
  uint8_t pal[768];
  for (int i = 0; i < 256; ++i) {
    // Red equals the colour index, so no two palette entries are alike and a wrong index cannot
    // pass as the right colour.
    pal[i * 3] = static_cast<uint8_t>(i);
    pal[i * 3 + 1] = static_cast<uint8_t>(255 - i);
    pal[i * 3 + 2] = static_cast<uint8_t>((i * 37) & 0xFF);
  }
  // Lone 0xD3 pixels, which need a count byte of their own, break up short runs of low values:
  // pixel 14 is 0xD3, pixels 15 to 17 are 1.
  for (int i = 0; i < w * h; ++i) px[i] = static_cast<uint8_t>(i % 7 == 0 ? 0xD3 : (i / 9) % 256);
  std::string dir = make_temp_dir();
  std::string pcx = dir + "/pic.pcx", rgb = dir + "/pic.rgb";
  ASSERT_TRUE(write_pcx(pcx.c_str(), px.data(), w, h, pal));
  // The rgb: format is headerless, three bytes per pixel at this depth, so 40 x 10 pixels must
  // give exactly 1200 bytes.
  std::string cmd = "convert '" + pcx + "' -depth 8 'rgb:" + rgb + "' > /dev/null 2>&1";
  ASSERT_EQ(0, std::system(cmd.c_str()));
  std::vector<unsigned char> got = read_file(rgb);
  ASSERT_EQ(got.size(), static_cast<size_t>(w * h * 3));
  for (int i = 0; i < w * h; ++i)
    for (int k = 0; k < 3; ++k) ASSERT_EQ(got[i * 3 + k], pal[px[i] * 3 + k]) << "pixel " << i;
  remove_tree(dir);
}

// Pins the binary layout with literal offsets, independent of the game's loader. Four name slots
// of 16 bytes come first, then one zero byte at 64, then the block of 32-bit values from byte 65.
TEST(ToolsLevelWriter, FieldsLandAtTheirFileOffsets) {
  LevelFileNames names;
  names.spare_name = "spare";
  names.under_name = "back.pcx";
  names.sdecor_name = "sixteen_chars.px";  // exactly 16: no terminator
  names.level_sprite_name = "spr.raw";
  static LevelData s;
  // The record is static, so it outlives a single run of the test and is cleared before use.
  s = LevelData{};
  s.bomb_stock = 3;
  s.bar_stock = 4;
  s.brick_stock = 5;
  s.required_percent = 70;
  s.time_limit = 12;
  s.water_red = 63;
  s.water_green = 1;
  s.water_blue = 32;
  s.door_spare_a = -7;
  s.door_spare_b = 9;
  s.sources[0] = {10, 20, -1};
  s.sources[1] = {11, 21, 3};
  s.source_count = 2;
  s.goals[0] = {30, 40};
  s.goal_count = 1;
  s.lifts[0] = {50, 60, 5};
  s.lift_count = 1;
  s.doors[0] = {70, 80, 4, {1, 2, 3, 4}};
  s.door_count = 1;
  // Kind 0 is an entry and must have an exit after it, or the encoder refuses the level, as the
  // refusal test below shows.
  s.teleports[0] = {90, 100, 0};
  s.teleports[1] = {91, 101, 1};
  s.teleport_count = 2;
  s.bonuses[0] = {110, 120, 7, 0};
  s.bonus_count = 1;
  s.hard_zones[0] = {1, 2, 3, 4};
  s.hard_zones[1] = {5, 6, 7, 8};
  s.hard_zone_count = 2;
  s.arrows[0] = {130, 140, 1};
  s.arrow_count = 1;
  std::string err;
  std::vector<uint8_t> b = encode_level_file(names, s, &err);
  ASSERT_EQ(b.size(), 13913u) << err;
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[16])), "back.pcx");
  // The length is given because this name fills its slot. Read as a C string, it would run on into
  // the next slot and give "sixteen_chars.pxspr.raw".
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[32]), 16), "sixteen_chars.px");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[48])), "spr.raw");
  EXPECT_EQ(b[64], 0);
  // Offsets count from the start of the block, not of the file. They follow from the full tables,
  // which are stored whole whatever their count says: sources start at 32 after eight values, and
  // 100 of them at 12 bytes each put source_count at 32 + 1200 = 1232.
  struct Field { const char *what; size_t block_offset; int32_t value; };
  const Field fields[] = {
      {"bomb_stock", 0, 3},        {"bar_stock", 4, 4},          {"brick_stock", 8, 5},
      {"required_percent", 12, 70}, {"time_limit", 16, 12},       {"water_red", 20, 63},
      {"water_green", 24, 1},      {"water_blue", 28, 32},       {"source 0 x", 32, 10},
      {"source 0 phase", 40, -1},  {"source 1 phase", 52, 3},    {"source_count", 1232, 2},
      {"goal 0 y", 1240, 40},      {"goal_count", 2036, 1},      {"lift 0 load", 2048, 5},
      {"lift_count", 2136, 1},     {"door 0 kind", 2148, 4},     {"door 0 spare 3", 2164, 4},
      {"door_spare_a", 2588, -7},  {"door_spare_b", 2592, 9},    {"door_count", 2596, 1},
      {"teleport 1 kind", 2620, 1}, {"teleport_count", 5600, 2}, {"bonus 0 kind", 5620, 7},
      {"bonus_count", 5740, 1},    {"hard zone 1 y2", 5772, 8},  {"hard_zone_count", 13744, 2},
      {"arrow 0 side", 13756, 1},  {"arrow_count", 13844, 1},
  };
  // The block starts at an odd offset, so the values are put together byte by byte rather than
  // read through an int pointer.
  for (const Field &f : fields) EXPECT_EQ(le32(b, 65 + f.block_offset), f.value) << f.what;
}

// Every table full, every field (spares and rows included) a value of its own: the game's
// loader must read back exactly the record the writer was given.
TEST(ToolsLevelWriter, FullRecordReadsBackThroughTheGamesLoader) {
  static LevelData s;
  s = LevelData{};
  int32_t next = 1;
  // Hands out 1, 2, 3 and so on. Braced lists are evaluated left to right, so the numbers follow
  // the member order: the eight scalars take 1 to 8 and the first source gets 9, 10, 11. Two
  // swapped fields therefore cannot compare equal.
  auto v = [&next] { return next++; };
  s.bomb_stock = v();
  s.bar_stock = v();
  s.brick_stock = v();
  s.required_percent = v();
  s.time_limit = v();
  s.water_red = v();
  s.water_green = v();
  s.water_blue = v();
  for (SourceRecord &r : s.sources) r = {v(), v(), v()};
  s.source_count = MAX_SOURCES;
  for (GoalRecord &r : s.goals) r = {v(), v()};
  s.goal_count = MAX_GOALS;
  for (LiftRecord &r : s.lifts) r = {v(), v(), v()};
  s.lift_count = MAX_LIFTS;
  // The kind cycles through 0 to 4 instead of taking a counter value, because the encoder refuses
  // kind 5.
  for (int i = 0; i < MAX_DOORS; ++i) s.doors[i] = {v(), v(), i % 5, {v(), v(), v(), v()}};
  s.door_spare_a = v();
  s.door_spare_b = v();
  s.door_count = MAX_DOORS;
  // Even entries are kind 0 and odd ones nonzero, so each entry is followed directly by an exit
  // and the encoder accepts the table.
  for (int i = 0; i < MAX_TELEPORTS; ++i) s.teleports[i] = {v(), v(), i % 2 == 0 ? 0 : v()};
  s.teleport_count = MAX_TELEPORTS;
  s.reserved[0] = v();
  s.reserved[1] = v();
  for (BonusRecord &r : s.bonuses) r = {v(), v(), v(), v()};
  s.bonus_count = MAX_BONUSES;
  for (HardZone &r : s.hard_zones) r = {v(), v(), v(), v()};
  s.hard_zone_count = MAX_HARD_ZONES;
  for (ArrowRecord &r : s.arrows) r = {v(), v(), v()};
  s.arrow_count = MAX_ARROWS;
  // All four names are exactly 16 characters, so the loader has to end them itself; the slots hold
  // no terminator.
  const LevelFileNames names = {"sixteen_chars.sp", "sixteen_chars.bg", "sixteen_chars.dc",
                                "sixteen_chars.ls"};
  std::string err;
  std::vector<uint8_t> b = encode_level_file(names, s, &err);
  ASSERT_EQ(b.size(), LEVEL_FILE_SIZE) << err;
  // The loader leaves its result in globals: the four names and level_data, which the checks below
  // read. It must succeed first, or they would compare stale contents.
  ASSERT_EQ(load_level_bytes(b.data(), b.size(), "full.qmx"), LEVEL_LOADED) << level_file_error;

  EXPECT_STREQ(spare_name, "sixteen_chars.sp");
  // The loader puts the Graphics folder in front of the three picture names, while the spare name
  // above comes back bare.
  EXPECT_STREQ(under_name, "Graphics\\sixteen_chars.bg");
  EXPECT_STREQ(sdecor_name, "Graphics\\sixteen_chars.dc");
  EXPECT_STREQ(level_sprite_name, "Graphics\\sixteen_chars.ls");
  const LevelData &d = level_data;
  struct Scalar { const char *what; int32_t got, want; };
  const Scalar scalars[] = {
      {"bomb_stock", d.bomb_stock, s.bomb_stock},
      {"bar_stock", d.bar_stock, s.bar_stock},
      {"brick_stock", d.brick_stock, s.brick_stock},
      {"required_percent", d.required_percent, s.required_percent},
      {"time_limit", d.time_limit, s.time_limit},
      {"water_red", d.water_red, s.water_red},
      {"water_green", d.water_green, s.water_green},
      {"water_blue", d.water_blue, s.water_blue},
      {"source_count", d.source_count, s.source_count},
      {"goal_count", d.goal_count, s.goal_count},
      {"lift_count", d.lift_count, s.lift_count},
      {"door_spare_a", d.door_spare_a, s.door_spare_a},
      {"door_spare_b", d.door_spare_b, s.door_spare_b},
      {"door_count", d.door_count, s.door_count},
      {"teleport_count", d.teleport_count, s.teleport_count},
      {"reserved[0]", d.reserved[0], s.reserved[0]},
      {"reserved[1]", d.reserved[1], s.reserved[1]},
      {"bonus_count", d.bonus_count, s.bonus_count},
      {"hard_zone_count", d.hard_zone_count, s.hard_zone_count},
      {"arrow_count", d.arrow_count, s.arrow_count},
  };
  // Fields are compared one at a time rather than as whole records, so that a failure names the
  // field or entry that went wrong.
  for (const Scalar &f : scalars) EXPECT_EQ(f.got, f.want) << f.what;
  for (int i = 0; i < MAX_SOURCES; ++i) {
    EXPECT_EQ(d.sources[i].x, s.sources[i].x) << "source " << i;
    EXPECT_EQ(d.sources[i].y, s.sources[i].y) << "source " << i;
    EXPECT_EQ(d.sources[i].release_phase, s.sources[i].release_phase) << "source " << i;
  }
  for (int i = 0; i < MAX_GOALS; ++i) {
    EXPECT_EQ(d.goals[i].x, s.goals[i].x) << "goal " << i;
    EXPECT_EQ(d.goals[i].y, s.goals[i].y) << "goal " << i;
  }
  for (int i = 0; i < MAX_LIFTS; ++i) {
    EXPECT_EQ(d.lifts[i].x, s.lifts[i].x) << "lift " << i;
    EXPECT_EQ(d.lifts[i].y, s.lifts[i].y) << "lift " << i;
    EXPECT_EQ(d.lifts[i].load_code, s.lifts[i].load_code) << "lift " << i;
  }
  for (int i = 0; i < MAX_DOORS; ++i) {
    EXPECT_EQ(d.doors[i].x, s.doors[i].x) << "door " << i;
    EXPECT_EQ(d.doors[i].y, s.doors[i].y) << "door " << i;
    EXPECT_EQ(d.doors[i].kind, s.doors[i].kind) << "door " << i;
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(d.doors[i].spare[k], s.doors[i].spare[k]) << "door " << i << " spare " << k;
  }
  for (int i = 0; i < MAX_TELEPORTS; ++i) {
    EXPECT_EQ(d.teleports[i].x, s.teleports[i].x) << "teleport " << i;
    EXPECT_EQ(d.teleports[i].y, s.teleports[i].y) << "teleport " << i;
    EXPECT_EQ(d.teleports[i].kind, s.teleports[i].kind) << "teleport " << i;
  }
  for (int i = 0; i < MAX_BONUSES; ++i) {
    EXPECT_EQ(d.bonuses[i].x, s.bonuses[i].x) << "bonus " << i;
    EXPECT_EQ(d.bonuses[i].y, s.bonuses[i].y) << "bonus " << i;
    EXPECT_EQ(d.bonuses[i].kind, s.bonuses[i].kind) << "bonus " << i;
    EXPECT_EQ(d.bonuses[i].spare, s.bonuses[i].spare) << "bonus " << i;
  }
  for (int i = 0; i < MAX_HARD_ZONES; ++i) {
    EXPECT_EQ(d.hard_zones[i].x1, s.hard_zones[i].x1) << "hard zone " << i;
    EXPECT_EQ(d.hard_zones[i].y1, s.hard_zones[i].y1) << "hard zone " << i;
    EXPECT_EQ(d.hard_zones[i].x2, s.hard_zones[i].x2) << "hard zone " << i;
    EXPECT_EQ(d.hard_zones[i].y2, s.hard_zones[i].y2) << "hard zone " << i;
  }
  for (int i = 0; i < MAX_ARROWS; ++i) {
    EXPECT_EQ(d.arrows[i].x, s.arrows[i].x) << "arrow " << i;
    EXPECT_EQ(d.arrows[i].y, s.arrows[i].y) << "arrow " << i;
    EXPECT_EQ(d.arrows[i].side, s.arrows[i].side) << "arrow " << i;
  }
}

TEST(ToolsLevelWriter, RefusesLevelsTheGameCannotHold) {
  // Each case is a label and a function that breaks one thing in a good level. The lambdas capture
  // nothing, which is what lets them convert to plain function pointers.
  struct Case { const char *what; void (*spoil)(LevelFileNames &, LevelData &); };
  const Case cases[] = {
      {"name of 17 characters",
       [](LevelFileNames &n, LevelData &) { n.under_name = "seventeen_chars.x"; }},
      {"missing decor name", [](LevelFileNames &n, LevelData &) { n.sdecor_name.clear(); }},
      {"101 sources", [](LevelFileNames &, LevelData &s) { s.source_count = 101; }},
      {"9 lifts", [](LevelFileNames &, LevelData &s) { s.lift_count = 9; }},
      {"17 doors", [](LevelFileNames &, LevelData &s) { s.door_count = 17; }},
      {"door kind 5",
       [](LevelFileNames &, LevelData &s) {
         s.doors[0] = {1, 1, 5, {0, 0, 0, 0}};
         // The count is raised along with the record, so that the bad door is one the level
         // actually declares.
         s.door_count = 1;
       }},
      {"release phase -2",
       [](LevelFileNames &, LevelData &s) {
         s.sources[0] = {1, 1, -2};
         s.source_count = 1;
       }},
      {"entry without exit",
       [](LevelFileNames &, LevelData &s) {
         // A single kind 0 teleport: the table ends before any exit follows.
         s.teleports[0] = {1, 1, 0};
         s.teleport_count = 1;
       }},
      {"9 arrows", [](LevelFileNames &, LevelData &s) { s.arrow_count = 9; }},
      {"501 hard zones", [](LevelFileNames &, LevelData &s) { s.hard_zone_count = 501; }},
      // What the game's loader refuses, the writer refuses too.
      {"negative goal count", [](LevelFileNames &, LevelData &s) { s.goal_count = -1; }},
      {"sprite name with a folder",
       [](LevelFileNames &n, LevelData &) { n.level_sprite_name = "x/spr.pcx"; }},
      {"background name climbing out",
       [](LevelFileNames &n, LevelData &) { n.under_name = "..\\back.pcx"; }},
      {"time limit past the clock",
       [](LevelFileNames &, LevelData &s) { s.time_limit = 29826162; }},
  };
  static LevelData s;
  for (const Case &c : cases) {
    LevelFileNames n;
    n.under_name = "a.pcx";
    n.sdecor_name = "b.pcx";
    n.level_sprite_name = "c.pcx";
    // Everything is reset for each case, since the record is static and would otherwise carry the
    // previous case's damage along.
    s = LevelData{};
    // The unspoiled level must encode. Only then does the refusal below prove that the one spoiled
    // field caused it.
    ASSERT_EQ(encode_level_file(n, s).size(), 13913u);
    c.spoil(n, s);
    std::string err;
    // A refusal has two signs, an empty result and a message in err; a caller may omit err, as the
    // call above does.
    EXPECT_TRUE(encode_level_file(n, s, &err).empty()) << c.what;
    EXPECT_FALSE(err.empty()) << c.what;
  }
}

TEST(ToolsAudioWriters, WavAndModuleHeaders) {
  std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768};
  std::vector<uint8_t> w = encode_wav(samples, 44100);
  // A 44-byte header and five samples of two bytes each.
  ASSERT_EQ(w.size(), 44u + 10u);
  EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
  // The RIFF size leaves out its own eight leading bytes: 54 - 8 = 46.
  EXPECT_EQ(le32(w, 4), 36 + 10);
  EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(w[20] | (w[21] << 8), 1);   // PCM
  EXPECT_EQ(w[22] | (w[23] << 8), 1);   // mono
  EXPECT_EQ(le32(w, 24), 44100);
  EXPECT_EQ(w[34] | (w[35] << 8), 16);  // bits
  EXPECT_EQ(le32(w, 40), 10);
  // Sample 3 starts at 44 + 3 * 2 = 50 and is stored low byte first.
  EXPECT_EQ(static_cast<int16_t>(w[50] | (w[51] << 8)), 32767);

  Module m;
  m.title = "test";
  m.samples[0].name = "tone";
  m.samples[0].data.assign(100, 10);
  // Loop points are given here in bytes, but the file counts in words of two bytes, so 20 and 40
  // must come out as 10 and 20.
  m.samples[0].loop_start = 20;
  m.samples[0].loop_length = 40;
  m.samples[1].data.assign(7, 1);  // odd length is cut to even
  m.patterns.resize(2);
  m.patterns[1].cells[3][2] = ModCell{17, 12, 0xC, 0x20};
  // Three song positions use only two patterns, so the song length is 3 while the file stores
  // pattern 1 once.
  m.order = {0, 1, 1};
  std::vector<uint8_t> b = encode_mod(m);
  // The header takes 1084 bytes and a pattern 1024, being 64 rows of 4 channels at 4 bytes. The
  // samples follow with 100 bytes and with 6, cut from 7.
  ASSERT_EQ(b.size(), 1084u + 2 * 1024u + 100u + 6u);
  EXPECT_EQ(std::string(b.begin() + 1080, b.begin() + 1084), "M.K.");
  // Module words are stored high byte first, unlike those in the WAV file. Sample headers are 30
  // bytes each after the 20-byte title, so sample 2 has its length at 42 + 30 = 72.
  EXPECT_EQ((b[42] << 8) | b[43], 50);   // sample 1 length in words
  EXPECT_EQ((b[46] << 8) | b[47], 10);   // loop start in words
  EXPECT_EQ((b[48] << 8) | b[49], 20);   // loop length in words
  EXPECT_EQ((b[72] << 8) | b[73], 3);    // sample 2: 6 bytes
  // A sample without a loop still carries a loop length of one word, not zero.
  EXPECT_EQ((b[78] << 8) | b[79], 1);    // no loop
  EXPECT_EQ(b[950], 3);                  // song length
  EXPECT_EQ(b[953], 1);
  // Skips the header and pattern 0, then goes to row 3, channel 2 of pattern 1.
  size_t cell = 1084 + 1024 + (3 * 4 + 2) * 4;
  // Sample 17 is 0x11 and is split: its high nibble shares this byte with the top of the period,
  // its low nibble sits in front of effect C, giving 0x1C two bytes on. Period 428 is 0x1AC, so
  // the first two bytes are 0x11 and 0xAC.
  EXPECT_EQ(b[cell], 0x10 | (428 >> 8));  // sample high nibble, period 428 (C-2)
  EXPECT_EQ(b[cell + 1], 428 & 0xFF);
  EXPECT_EQ(b[cell + 2], 0x1C);
  EXPECT_EQ(b[cell + 3], 0x20);
}

// Neighbouring entries with the same section share one header. A blank line separates sections but
// does not end the file, lines end in CR LF, and the backslash in the value is written as it is,
// not doubled.
TEST(ToolsIniWriter, SectionsAndKeysInOrder) {
  std::string s = encode_ini({{"Game", "FullScreen", "0"}, {"Game", "Lang", "en"}, {"Path", "GamePath", ".\\"}});
  EXPECT_EQ(s, "[Game]\r\nFullScreen=0\r\nLang=en\r\n\r\n[Path]\r\nGamePath=.\\\r\n");
}

// Every sound effect is as loud as the others, starts with a fade-in and leaves room for
// the music under full scale; the bomb's blast alone stands 6 dB above them, so that it is
// not heard as just another click.
TEST(ToolsAudioWriters, EffectsShareOneLoudnessAndFadeInAndTheBlastStandsAbove) {
  double lowest = 1e9, highest = -1e9, blast = 0;
  for (int slot = 0; slot < kEffectCount; ++slot) {
    SCOPED_TRACE(kEffectNames[slot]);
    const std::vector<int16_t> fx = make_effect(slot);
    // The effect must last longer than two fade-ins, which also keeps the indexing in the fade
    // check below within the data.
    ASSERT_GT(fx.size(), kEffectFadeIn * 2);
    double sum = 0;
    int peak = 0;
    for (int16_t v : fx) {
      sum += double(v) * v;
      // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
      peak = std::max(peak, std::abs(int(v)));
    }
    // Root mean square against full scale, in decibels: an RMS of 3276.8 is a tenth of full scale
    // and gives -20 dB.
    const double db = 20 * std::log10(std::sqrt(sum / fx.size()) / 32768.0);
    const double top = slot == kExplosionSlot ? kExplosionPeak : kEffectPeak;
    EXPECT_LE(peak, int(top));
    // The allowed level climbs in a straight line from 0 to the peak, so halfway through the fade
    // a sample may reach half of it. The extra 1 leaves room for rounding.
    for (size_t i = 0; i < kEffectFadeIn; ++i)
      ASSERT_LE(std::abs(int(fx[i])), int(top * i / kEffectFadeIn) + 1) << "sample " << i;
    if (slot == kExplosionSlot) {
      blast = db;
      // The blast stays out of lowest and highest, or its extra loudness would break the spread
      // limit below.
      continue;
    }
    lowest = std::min(lowest, db);
    highest = std::max(highest, db);
  }
  EXPECT_LE(highest - lowest, 6.0) << "within 3 dB either way of the middle";
  EXPECT_NEAR(highest, 20 * std::log10(kEffectRms / 32768.0), 0.5);
  EXPECT_NEAR(blast, 20 * std::log10(kExplosionRms / 32768.0), 0.5);
  // The 6 dB distance less the half decibel of tolerance allowed on each of the two levels leaves
  // 5.
  EXPECT_GE(blast - highest, 5.0) << "the blast is felt over every other effect";
}
