// Tests of the shipped levels: the course has its levels and themes, and the compiled
// pictures respect the size and colour rules of the level set-up. (Whether each level is
// won by its solution and lost by an idle run is proven in game_end_state_test.cpp.)
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/pictures.h"
#include "level/level_file.h"
#include "level/view.h"
#include "levels/level_source.h"
#include "levels/solution.h"
#include "shell/paths.h"

namespace {

const std::string kSource = RUNNEL_SOURCE_DIR;
const std::string kBinary = RUNNEL_BINARY_DIR;

std::string level_path(int n, const char *suffix) {
  return kSource + "/levels/nivo" + std::to_string(n) + suffix;
}

bool exists(const std::string &path) {
  std::ifstream f(path);
  return f.good();
}

// The shipped levels: nivo1.txt, nivo2.txt, ... up to the first missing number.
std::vector<int> shipped_levels() {
  std::vector<int> levels;
  for (int n = 1; exists(level_path(n, ".txt")); ++n) levels.push_back(n);
  return levels;
}

// The whole course: fifty levels, every theme, every level named in both languages, and
// every kind of object met in five levels at least.
TEST(LevelsShipped, FiftyLevelsInEveryThemeWithEveryObjectInFive) {
  std::vector<int> levels = shipped_levels();
  EXPECT_EQ(levels.size(), 50u);
  std::set<int> themes;
  struct Kind {
    const char *name;
    int levels;
  } kinds[] = {{"door", 0}, {"plug", 0}, {"lift", 0}, {"teleport", 0}, {"bonus", 0}};
  for (int n : levels) {
    static SourceLevel src;
    char error[300];
    ASSERT_TRUE(load_level_source(level_path(n, ".txt").c_str(), &src, error, sizeof error)) << error;
    themes.insert(src.theme);
    EXPECT_NE(src.name[0], 0) << "level " << n << " has no name";
    EXPECT_NE(src.name_fr[0], 0) << "level " << n << " has no French name";
    int plugs = 0;
    for (int i = 0; i < src.door_count; ++i) plugs += src.doors[i].kind == 0;
    const int counts[] = {src.door_count - plugs, plugs, src.lift_count, src.teleport_count,
                          src.bonus_count};
    for (int k = 0; k < 5; ++k) kinds[k].levels += counts[k] > 0;
  }
  EXPECT_EQ(themes.size(), static_cast<size_t>(THEME_COUNT));
  for (const Kind &k : kinds) EXPECT_GE(k.levels, 5) << k.name;
}

// Water is seen within a second of START: every level has a source that runs from the
// start (no phase) inside the view a level opens on, its top-left corner.
TEST(LevelsShipped, WaterRunsInViewFromTheStart) {
  for (int n : shipped_levels()) {
    static SourceLevel src;
    char error[300];
    ASSERT_TRUE(load_level_source(level_path(n, ".txt").c_str(), &src, error, sizeof error)) << error;
    bool seen = false;
    for (int i = 0; i < src.source_count; ++i) {
      const SrcSource &s = src.sources[i];
      seen |= s.phase < 0 && 2 * s.x < VIEW_WIDTH && s.y < VIEW_HEIGHT;
    }
    EXPECT_TRUE(seen) << "level " << n << ": no water in view from the start";
  }
}

// The solutions and idle runs are played through the game and the verifier in
// game_end_state_test.cpp, which also compares their end states with levels/expected/.

// Palette indices a level picture may use: 1..191 (192..223 are the water ramp, 224..255
// the panel's), and 0 where the picture is transparent.
constexpr int kLastLevelColour = 191;

struct Picture {
  int32_t size[2];
  std::vector<uint8_t> pixels;
  uint8_t palette[768];
};

bool load_picture(const char *name, Picture *p) {
  if (!read_pcx_size(name, p->size)) return false;
  p->pixels.assign(static_cast<size_t>(p->size[0]) * p->size[1], 0);
  return load_pcx(name, p->pixels.data(), p->palette, 0, p->pixels.size());
}

TEST(LevelsShipped, CompiledPicturesRespectSizesAndColours) {
  set_data_dir((kBinary + "/data").c_str());
  for (int n : shipped_levels()) {
    const std::string file = "Graphics\\Nivo" + std::to_string(n) + ".qmx";
    ASSERT_EQ(load_level_file(file.c_str()), LEVEL_LOADED) << file << ": " << level_file_error;
    Picture decor, back, sheet;
    ASSERT_TRUE(load_picture(sdecor_name, &decor)) << sdecor_name;
    ASSERT_TRUE(load_picture(under_name, &back)) << under_name;
    ASSERT_TRUE(load_picture(level_sprite_name, &sheet)) << level_sprite_name;
    const int w = decor.size[0], h = decor.size[1], uw = back.size[0], uh = back.size[1];
    SCOPED_TRACE(file + ": decor " + std::to_string(w) + "x" + std::to_string(h) +
                 ", background " + std::to_string(uw) + "x" + std::to_string(uh));
    // Sizes: at least the view, the view ratios' divisors never zero, at most 1024 rows,
    // and a background that scrolls no faster than the decor.
    EXPECT_GE(w, 256);
    EXPECT_GE(h, 200);
    EXPECT_GE(uw, 256);
    EXPECT_GE(uh, 200);
    EXPECT_TRUE(w > 256 || uw == 256);
    EXPECT_TRUE(h > 200 || uh == 200);
    EXPECT_LE(h, 1024);
    EXPECT_EQ(w % 2, 0);
    EXPECT_LE(uw, w);
    EXPECT_LE(uh, h);
    EXPECT_EQ(sheet.size[0], 320);
    EXPECT_EQ(sheet.size[1], 512);
    // Colours: the level's own range only; the background is opaque everywhere.
    for (uint8_t v : decor.pixels) ASSERT_LE(v, kLastLevelColour);
    for (uint8_t v : sheet.pixels) ASSERT_LE(v, kLastLevelColour);
    for (uint8_t v : back.pixels) {
      ASSERT_GE(v, 1);
      ASSERT_LE(v, kLastLevelColour);
    }
    // One palette for the three pictures.
    EXPECT_EQ(std::memcmp(decor.palette + 3, back.palette + 3, 3 * kLastLevelColour), 0);
    EXPECT_EQ(std::memcmp(decor.palette + 3, sheet.palette + 3, 3 * kLastLevelColour), 0);
    // Opaque borders: water never reaches the margins around the decor.
    for (int x = 0; x < w; ++x) {
      ASSERT_NE(decor.pixels[x], 0) << "top row, x " << x;
      ASSERT_NE(decor.pixels[static_cast<size_t>(h - 1) * w + x], 0) << "bottom row, x " << x;
    }
    for (int y = 0; y < h; ++y) {
      ASSERT_NE(decor.pixels[static_cast<size_t>(y) * w], 0) << "left column, y " << y;
      ASSERT_NE(decor.pixels[static_cast<size_t>(y) * w + w - 1], 0) << "right column, y " << y;
    }
    // Every source and goal lies inside the level.
    for (int i = 0; i < level_data.source_count; ++i) {
      EXPECT_LT(level_data.sources[i].x, w / 2);
      EXPECT_LT(level_data.sources[i].y, h);
    }
    for (int i = 0; i < level_data.goal_count; ++i) {
      EXPECT_LT(level_data.goals[i].x, w / 2);
      EXPECT_LT(level_data.goals[i].y, h);
    }
  }
}

} // namespace
