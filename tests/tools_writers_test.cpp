// Tests of the data generator's file writers: PCX pictures through the game's
// own decoder and through ImageMagick, level files byte by byte, WAV and
// module headers, INI text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/pcx.h"
#include "audio_writers.h"
#include "ini_png_writers.h"
#include "level_writer.h"
#include "pcx_writer.h"
#include "test_util.h"

namespace {

int32_t le32(const std::vector<uint8_t> &b, size_t at) {
  return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                              (static_cast<uint32_t>(b[at + 3]) << 24));
}

struct PcxCase {
  const char *name;
  int w, h;
  int pattern;  // 0 noise, 1 long runs crossing 63, 2 values 0xC0..0xFF, 3 runs at row ends
};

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
    for (int i = 0; i < 768; ++i) pal[i] = static_cast<uint8_t>(255 - i % 256);
    std::vector<uint8_t> file = encode_pcx(px.data(), c.w, c.h, pal);
    ASSERT_EQ(file[file.size() - 769], 12);
    for (unsigned skip : {0u, 32u}) {
      std::vector<uint8_t> dst(static_cast<size_t>(c.w + skip) * c.h, 0);
      uint8_t got_pal[768] = {};
      ASSERT_TRUE(decode_pcx(file.data(), file.size(), dst.data(), got_pal, skip, dst.size(), c.name));
      for (int y = 0; y < c.h; ++y) {
        ASSERT_EQ(0, std::memcmp(&dst[static_cast<size_t>(y) * (c.w + skip)], &px[static_cast<size_t>(y) * c.w], c.w))
            << "row " << y << " skip " << skip;
        for (unsigned k = 0; k < skip; ++k) ASSERT_EQ(dst[static_cast<size_t>(y) * (c.w + skip) + c.w + k], 255);
      }
      EXPECT_EQ(0, std::memcmp(got_pal, pal, 768));
    }
    // The header the loader's size query reads.
    EXPECT_EQ(file[8] | (file[9] << 8), c.w - 1);
    EXPECT_EQ(file[10] | (file[11] << 8), c.h - 1);
    EXPECT_EQ(file[66] | (file[67] << 8), c.w);  // bytes per line
    EXPECT_EQ(file[65], 1);                       // one plane
    EXPECT_EQ(file[3], 8);
  }
}

TEST(ToolsPcxWriter, ImageMagickReadsTheSamePicture) {
  if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick not installed";
  const int w = 40, h = 10;
  std::vector<uint8_t> px(w * h);
  uint8_t pal[768];
  for (int i = 0; i < 256; ++i) {
    pal[i * 3] = static_cast<uint8_t>(i);
    pal[i * 3 + 1] = static_cast<uint8_t>(255 - i);
    pal[i * 3 + 2] = static_cast<uint8_t>((i * 37) & 0xFF);
  }
  for (int i = 0; i < w * h; ++i) px[i] = static_cast<uint8_t>(i % 7 == 0 ? 0xD3 : (i / 9) % 256);
  std::string dir = make_temp_dir();
  std::string pcx = dir + "/pic.pcx", rgb = dir + "/pic.rgb";
  ASSERT_TRUE(write_pcx(pcx.c_str(), px.data(), w, h, pal));
  std::string cmd = "convert '" + pcx + "' -depth 8 'rgb:" + rgb + "' > /dev/null 2>&1";
  ASSERT_EQ(0, std::system(cmd.c_str()));
  std::vector<unsigned char> got = read_file(rgb);
  ASSERT_EQ(got.size(), static_cast<size_t>(w * h * 3));
  for (int i = 0; i < w * h; ++i)
    for (int k = 0; k < 3; ++k) ASSERT_EQ(got[i * 3 + k], pal[px[i] * 3 + k]) << "pixel " << i;
  remove_tree(dir);
}

TEST(ToolsLevelWriter, FieldsLandAtTheirFileOffsets) {
  LevelPlan s;
  s.spare_name = "spare";
  s.under_name = "back.pcx";
  s.sdecor_name = "sixteen_chars.px";  // exactly 16: no terminator
  s.level_sprite_name = "spr.raw";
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
  s.sources = {{10, 20, -1}, {11, 21, 3}};
  s.goals = {{30, 40}};
  s.lifts = {{50, 60, 5}};
  s.doors = {{70, 80, 4, {1, 2, 3, 4}}};
  s.teleports = {{90, 100, 0}, {91, 101, 1}};
  s.bonuses = {{110, 120, 7, 0}};
  s.hard_zones = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  s.arrows = {{130, 140, 1}};
  std::string err;
  std::vector<uint8_t> b = encode_level_file(s, &err);
  ASSERT_EQ(b.size(), 13913u) << err;
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[16])), "back.pcx");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[32]), 16), "sixteen_chars.px");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[48])), "spr.raw");
  EXPECT_EQ(b[64], 0);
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
  for (const Field &f : fields) EXPECT_EQ(le32(b, 65 + f.block_offset), f.value) << f.what;
}

TEST(ToolsLevelWriter, RefusesLevelsTheGameCannotHold) {
  struct Case { const char *what; void (*spoil)(LevelPlan &); };
  const Case cases[] = {
      {"name of 17 characters", [](LevelPlan &s) { s.under_name = "seventeen_chars.x"; }},
      {"missing decor name", [](LevelPlan &s) { s.sdecor_name.clear(); }},
      {"101 sources", [](LevelPlan &s) { s.sources.assign(101, {1, 1, -1}); }},
      {"9 lifts", [](LevelPlan &s) { s.lifts.assign(9, {1, 1, 0}); }},
      {"17 doors", [](LevelPlan &s) { s.doors.assign(17, {1, 1, 1, {0, 0, 0, 0}}); }},
      {"door kind 5", [](LevelPlan &s) { s.doors = {{1, 1, 5, {0, 0, 0, 0}}}; }},
      {"release phase -2", [](LevelPlan &s) { s.sources = {{1, 1, -2}}; }},
      {"entry without exit", [](LevelPlan &s) { s.teleports = {{1, 1, 0}}; }},
      {"9 arrows", [](LevelPlan &s) { s.arrows.assign(9, {1, 1, 0}); }},
      {"501 hard zones", [](LevelPlan &s) { s.hard_zones.assign(501, {0, 0, 1, 1}); }},
  };
  for (const Case &c : cases) {
    LevelPlan s;
    s.under_name = "a.pcx";
    s.sdecor_name = "b.pcx";
    s.level_sprite_name = "c.pcx";
    ASSERT_EQ(encode_level_file(s).size(), 13913u);
    c.spoil(s);
    std::string err;
    EXPECT_TRUE(encode_level_file(s, &err).empty()) << c.what;
    EXPECT_FALSE(err.empty()) << c.what;
  }
}

TEST(ToolsAudioWriters, WavAndModuleHeaders) {
  std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768};
  std::vector<uint8_t> w = encode_wav(samples, 44100);
  ASSERT_EQ(w.size(), 44u + 10u);
  EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
  EXPECT_EQ(le32(w, 4), 36 + 10);
  EXPECT_EQ(std::string(w.begin() + 8, w.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(w[20] | (w[21] << 8), 1);   // PCM
  EXPECT_EQ(w[22] | (w[23] << 8), 1);   // mono
  EXPECT_EQ(le32(w, 24), 44100);
  EXPECT_EQ(w[34] | (w[35] << 8), 16);  // bits
  EXPECT_EQ(le32(w, 40), 10);
  EXPECT_EQ(static_cast<int16_t>(w[50] | (w[51] << 8)), 32767);

  Module m;
  m.title = "test";
  m.samples[0].name = "tone";
  m.samples[0].data.assign(100, 10);
  m.samples[0].loop_start = 20;
  m.samples[0].loop_length = 40;
  m.samples[1].data.assign(7, 1);  // odd length is cut to even
  m.patterns.resize(2);
  m.patterns[1].cells[3][2] = ModCell{17, 12, 0xC, 0x20};
  m.order = {0, 1, 1};
  std::vector<uint8_t> b = encode_mod(m);
  ASSERT_EQ(b.size(), 1084u + 2 * 1024u + 100u + 6u);
  EXPECT_EQ(std::string(b.begin() + 1080, b.begin() + 1084), "M.K.");
  EXPECT_EQ((b[42] << 8) | b[43], 50);   // sample 1 length in words
  EXPECT_EQ((b[46] << 8) | b[47], 10);   // loop start in words
  EXPECT_EQ((b[48] << 8) | b[49], 20);   // loop length in words
  EXPECT_EQ((b[72] << 8) | b[73], 3);    // sample 2: 6 bytes
  EXPECT_EQ((b[78] << 8) | b[79], 1);    // no loop
  EXPECT_EQ(b[950], 3);                  // song length
  EXPECT_EQ(b[953], 1);
  size_t cell = 1084 + 1024 + (3 * 4 + 2) * 4;
  EXPECT_EQ(b[cell], 0x10 | (428 >> 8));  // sample high nibble, period 428 (C-2)
  EXPECT_EQ(b[cell + 1], 428 & 0xFF);
  EXPECT_EQ(b[cell + 2], 0x1C);
  EXPECT_EQ(b[cell + 3], 0x20);
}

TEST(ToolsIniWriter, SectionsAndKeysInOrder) {
  std::string s = encode_ini({{"Game", "FullScreen", "0"}, {"Game", "Lang", "en"}, {"Path", "GamePath", ".\\"}});
  EXPECT_EQ(s, "[Game]\r\nFullScreen=0\r\nLang=en\r\n\r\n[Path]\r\nGamePath=.\\\r\n");
}
