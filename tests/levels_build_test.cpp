// Tests of level building: what each map character becomes in the decor (and so in the
// collision map the game derives from it), the level record, and the colours used.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "levels/level_build.h"
#include "levels/level_source.h"

namespace {

SourceLevel source;
BuiltLevel built;

// A 32 x 25 block level with one block of each kind in row 10, a source high up at block
// (20, 2) and a drain at (20, 23).
void build_fixture(const char *theme) {
  std::string text = std::string("theme ") + theme +
                     "\nbombs 3\nbars 4\nbricks 5\nrequired 55\ntime 7\nwater 1 2 3\nmap\n";
  for (int r = 0; r < 25; ++r) {
    std::string row(32, r == 0 || r == 24 ? '#' : '.');
    row[0] = row[31] = '#';
    if (r == 10) {
      const char kinds[] = "#%:/\\G";
      for (int i = 0; kinds[i]; ++i) row[2 + 2 * i] = kinds[i];
    }
    if (r == 2) row[20] = 'S';
    if (r == 23) row[20] = 'G';
    text += row + "\n";
  }
  text += "end\nteleport 24,12 to 26,5 width 2\nhard 24,20 25,21\n";
  char error[300];
  ASSERT_TRUE(parse_level_source("b.txt", text.data(), text.size(), &source, error, sizeof error))
      << error;
  build_level(source, 7, &built);
}

// The collision code the game makes from two decor pixels: both transparent 0, one opaque
// "half" (water passes), both opaque "solid".
enum Cell { EMPTY, HALF, SOLID };

Cell cell_at(int cx, int y) {
  bool a = built.decor[y * built.width + 2 * cx] != 0;
  bool b = built.decor[y * built.width + 2 * cx + 1] != 0;
  return a && b ? SOLID : a || b ? HALF : EMPTY;
}

struct BlockCase {
  const char *what;
  int col;        // map column of the block (row 10)
  int cell, line; // cell within the block (0..3) and pixel row within it (0..7)
  Cell expected;
};

const char *const kThemes[] = {"caves", "garden", "factory", "ice", "desert", "temple"};

TEST(LevelsBuild, MapCharactersBecomeTheirCells) {
  for (const char *theme : kThemes) {
    build_fixture(theme);
    const BlockCase cases[] = {
        {"air", 1, 0, 0, EMPTY},
        {"rock", 2, 0, 0, SOLID},
        {"rock", 2, 3, 7, SOLID},
        {"hard rock", 4, 2, 4, SOLID},
        {"grating lets water through everywhere", 6, 0, 0, HALF},
        {"grating lets water through everywhere", 6, 3, 7, HALF},
        {"ramp up: top row, right cell", 8, 3, 0, SOLID},
        {"ramp up: top row, cell left of it", 8, 2, 0, EMPTY},
        {"ramp up: rows 2 and 3 take two cells", 8, 2, 3, SOLID},
        {"ramp up: rows 2 and 3 take two cells", 8, 1, 3, EMPTY},
        {"ramp up: bottom row full", 8, 0, 7, SOLID},
        {"ramp down: top row, left cell", 10, 0, 0, SOLID},
        {"ramp down: top row, cell right of it", 10, 1, 0, EMPTY},
        {"ramp down: bottom row full", 10, 3, 7, SOLID},
        {"drain", 12, 1, 0, SOLID},
        {"drain", 12, 3, 7, SOLID},
    };
    for (const BlockCase &c : cases)
      EXPECT_EQ(cell_at(c.col * 4 + c.cell, 80 + c.line), c.expected) << theme << ": " << c.what;
    // The source's own cell and everything around and below it stay free for its drops.
    const int sx = source.sources[0].x, sy = source.sources[0].y;
    for (int dy = 0; dy <= 3; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        EXPECT_EQ(cell_at(sx + dx, sy + dy), EMPTY) << theme << ": near the source " << dx << "," << dy;
    // Borders are opaque all round.
    for (int x = 0; x < built.width; ++x) {
      ASSERT_NE(built.decor[x], 0);
      ASSERT_NE(built.decor[(built.height - 1) * built.width + x], 0);
    }
    // Level colours only; the background is opaque.
    for (int i = 0; i < built.width * built.height; ++i) ASSERT_LE(built.decor[i], 191);
    for (int i = 0; i < built.under_width * built.under_height; ++i) {
      ASSERT_GE(built.under[i], 1);
      ASSERT_LE(built.under[i], 191);
    }
  }
}

TEST(LevelsBuild, LevelRecordCarriesTheSource) {
  build_fixture("garden");
  const LevelData &d = built.data;
  EXPECT_EQ(d.bomb_stock, 3);
  EXPECT_EQ(d.bar_stock, 4);
  EXPECT_EQ(d.brick_stock, 5);
  EXPECT_EQ(d.required_percent, 55);
  EXPECT_EQ(d.time_limit, 7);
  EXPECT_EQ(d.water_red, 1);
  EXPECT_EQ(d.water_green, 2);
  EXPECT_EQ(d.water_blue, 3);
  ASSERT_EQ(d.source_count, 1);
  EXPECT_EQ(d.sources[0].x, 82);
  EXPECT_EQ(d.sources[0].y, 20);
  EXPECT_EQ(d.sources[0].release_phase, -1);
  // Two drains of four cells each: the one in row 10 and the one in row 23.
  ASSERT_EQ(d.goal_count, 8);
  EXPECT_EQ(d.goals[0].x, 48);
  EXPECT_EQ(d.goals[0].y, 80);
  EXPECT_EQ(d.goals[4].x, 80);
  EXPECT_EQ(d.goals[4].y, 184);
  // Entries and exits alternate: entry i pairs with exit i.
  ASSERT_EQ(d.teleport_count, 4);
  EXPECT_EQ(d.teleports[0].kind, 0);
  EXPECT_EQ(d.teleports[1].kind, 1);
  EXPECT_EQ(d.teleports[1].x, 106);
  EXPECT_EQ(d.teleports[1].y, 44);
  EXPECT_EQ(d.teleports[2].x, 97);
  // The '%' block of row 10, then the borders' '#' give none, then the explicit zone.
  ASSERT_EQ(d.hard_zone_count, 2);
  EXPECT_EQ(d.hard_zones[0].x1, 16);
  EXPECT_EQ(d.hard_zones[0].x2, 19);
  EXPECT_EQ(d.hard_zones[1].x1, 96);
  EXPECT_EQ(d.hard_zones[1].y1, 160);
  EXPECT_EQ(d.hard_zones[1].x2, 103);
  EXPECT_EQ(d.hard_zones[1].y2, 175);
  EXPECT_STREQ(built.decor_name, "n7decor.pcx");
  EXPECT_STREQ(built.under_name, "n7back.pcx");
  EXPECT_STREQ(built.sprite_name, "n7spr.pcx");
  // The teleport entries glow in the floor: painted, opaque.
  EXPECT_NE(built.decor[96 * built.width + 2 * 96], 0);
}

// A palette colour as red, green, blue.
struct Colour { int r, g, b; };
Colour colour_of(const uint8_t *palette, int v) { return {palette[3 * v], palette[3 * v + 1], palette[3 * v + 2]}; }
double distance(Colour a, Colour b) {
  return std::sqrt(double((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b)));
}

// Every theme has a look of its own: its colours and its scene differ from every other
// theme's, built from the same source.
TEST(LevelsBuild, EveryThemeHasItsOwnColoursAndScene) {
  struct Look { std::vector<uint8_t> palette, under, decor; };
  std::vector<Look> looks;
  for (const char *theme : kThemes) {
    build_fixture(theme);
    looks.push_back({std::vector<uint8_t>(built.palette, built.palette + 768),
                     std::vector<uint8_t>(built.under, built.under + built.under_width * built.under_height),
                     std::vector<uint8_t>(built.decor, built.decor + built.width * built.height)});
  }
  for (size_t a = 0; a < looks.size(); ++a)
    for (size_t b = a + 1; b < looks.size(); ++b) {
      SCOPED_TRACE(std::string(kThemes[a]) + " and " + kThemes[b]);
      EXPECT_NE(looks[a].palette, looks[b].palette);
      // The scenes are drawn differently, not the same picture in other colours: count the
      // pixels where one scene changes from its left neighbour and the other does not.
      const std::vector<uint8_t> &p = looks[a].under, &q = looks[b].under;
      int differ = 0;
      for (size_t i = 1; i < p.size(); ++i) differ += (p[i] != p[i - 1]) != (q[i] != q[i - 1]);
      EXPECT_GT(differ, static_cast<int>(p.size() / 10));
      // The same for the terrain, over the pixels where there is terrain.
      const std::vector<uint8_t> &d = looks[a].decor, &e = looks[b].decor;
      int terrain = 0, terrain_differ = 0;
      for (size_t i = 1; i < d.size(); ++i) {
        if (d[i] == 0 || d[i - 1] == 0) continue;
        ++terrain;
        terrain_differ += (d[i] != d[i - 1]) != (e[i] != e[i - 1]);
      }
      EXPECT_GT(terrain_differ, terrain / 5);
    }
}

// What looks like hard rock is hard: the hard block is drawn in the hard-rock colours only,
// and rock away from it never uses them, in every theme.
TEST(LevelsBuild, HardRockHasColoursOfItsOwn) {
  for (const char *theme : kThemes) {
    build_fixture(theme);
    auto is_hard = [](int v) { return v >= PAL_HARD && v < PAL_HARD + 32; };
    // The '%' block is map column 4 of row 10: pixels 32..39, rows 80..87.
    for (int y = 80; y < 88; ++y)
      for (int x = 32; x < 40; ++x) ASSERT_TRUE(is_hard(built.decor[y * built.width + x])) << theme << " " << x << "," << y;
    // The '#' border rows, far from every hard block.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < built.width; ++x)
        ASSERT_FALSE(is_hard(built.decor[y * built.width + x])) << theme << " " << x << "," << y;
  }
}

// The water is drawn as the background's own pixels in the water ramp; with the default
// water colour it must stand out from the scene it runs over in every theme.
TEST(LevelsBuild, DefaultWaterStandsOutAgainstEveryScene) {
  for (const char *theme : kThemes) {
    build_fixture(theme);
    const int water[3] = {8, 24, 60};
    uint8_t ramp[32 * 3];
    for (int i = 0; i < 32; ++i)
      for (int c = 0; c < 3; ++c) {
        const int full = 4 * water[c], half = full / 2, v = half + (i * (full - half)) / 16;
        ramp[3 * i + c] = static_cast<uint8_t>(v < full ? v : full);
      }
    double sum = 0;
    const int n = built.under_width * built.under_height;
    for (int i = 0; i < n; ++i) {
      const Colour bg = colour_of(built.palette, built.under[i]);
      const int shade = (30 * bg.r + 11 * bg.g + 59 * bg.b) / 800;
      sum += distance(bg, colour_of(ramp, shade));
    }
    EXPECT_GT(sum / n, 60.0) << theme << ": water too close to the scene";
  }
}

// Building is a pure function of the source: the same source gives the same bytes, also
// after other themes were built in between.
TEST(LevelsBuild, SameSourceGivesTheSameBytes) {
  for (const char *theme : kThemes) {
    build_fixture(theme);
    std::vector<uint8_t> decor(built.decor, built.decor + built.width * built.height);
    std::vector<uint8_t> under(built.under, built.under + built.under_width * built.under_height);
    std::vector<uint8_t> palette(built.palette, built.palette + 768);
    build_fixture(theme == kThemes[0] ? "temple" : "caves");
    build_fixture(theme);
    EXPECT_EQ(0, std::memcmp(decor.data(), built.decor, decor.size())) << theme;
    EXPECT_EQ(0, std::memcmp(under.data(), built.under, under.size())) << theme;
    EXPECT_EQ(0, std::memcmp(palette.data(), built.palette, 768)) << theme;
  }
}

} // namespace
