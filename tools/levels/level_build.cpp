// Level building: turns a parsed level source into what the game loads: the level record, the
// decor and background pictures of the level's theme and the palette they share.
#include "levels/level_build.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// ---------------------------------------------------------------------------------------
// Noise: deterministic, so the same source always gives the same pictures.

uint32_t hash3(int x, int y, int seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// 0..1
double hash01(int x, int y, int seed) { return (hash3(x, y, seed) & 0xFFFF) / 65535.0; }

// Smooth value noise with the given period in pixels, 0..1.
double smooth(double x, double y, int period, int seed) {
  double fx = x / period, fy = y / period;
  int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  double tx = fx - ix, ty = fy - iy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  double a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
  double c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

int clamp_shade(double v) {
  if (!(v > 0)) return 0; // also for a value that is not a number
  int s = static_cast<int>(v);
  return s > 31 ? 31 : s;
}

// Ordered 4 x 4 dithering threshold, 0..15, for soft edges in the scenes.
int bayer_like(int x, int y) {
  static const int kOrder[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return kOrder[y & 3][x & 3];
}

// ---------------------------------------------------------------------------------------
// Palettes: five ramps of 32 shades, one of 16 and the sprite colours. Each ramp runs dark
// to light through a middle colour of its own, so a theme's shadows and lights differ in hue
// as well as in brightness.

struct Rgb { int r, g, b; };
struct ThemeColours {
  Rgb rock[3], surface[3], hard[3], far[3], near[3], goal[3];
  Rgb tint;
};

const ThemeColours kThemes[THEME_COUNT] = {
    // Caves: warm layered stone, teal moss, grey granite boulders, a violet dark behind.
    {{{22, 16, 16}, {104, 80, 62}, {196, 170, 138}},
     {{14, 36, 30}, {50, 128, 96}, {120, 226, 176}},
     {{16, 16, 22}, {96, 98, 112}, {214, 216, 222}},
     {{4, 3, 10}, {30, 22, 44}, {70, 56, 88}},
     {{14, 10, 20}, {56, 44, 66}, {124, 102, 130}},
     {{8, 54, 40}, {60, 180, 130}, {170, 255, 214}},
     {60, 200, 170}},
    // Garden: brown earth under grass, grey cobbles, a blue sky over green hills.
    {{{44, 24, 12}, {124, 80, 44}, {206, 156, 100}},
     {{18, 56, 10}, {80, 160, 40}, {176, 240, 96}},
     {{40, 40, 46}, {128, 126, 122}, {228, 226, 214}},
     {{70, 124, 206}, {150, 190, 236}, {240, 246, 255}},
     {{20, 66, 30}, {70, 140, 60}, {144, 210, 116}},
     {{64, 40, 8}, {180, 130, 40}, {255, 230, 110}},
     {150, 220, 90}},
    // Factory: red brick, rusty edges, riveted steel, a dim hall of pipes behind, its pipes
    // hazy blue-grey so that none of them reads as a plug or a wall.
    {{{40, 20, 20}, {130, 62, 48}, {214, 134, 100}},
     {{40, 30, 24}, {140, 90, 44}, {236, 176, 92}},
     {{24, 30, 36}, {100, 110, 122}, {204, 214, 224}},
     {{10, 12, 16}, {40, 46, 54}, {80, 92, 104}},
     {{14, 18, 24}, {42, 50, 60}, {84, 96, 110}},
     {{8, 36, 60}, {50, 130, 180}, {140, 232, 255}},
     {240, 150, 60}},
    // Ice: packed snow under fresh snow, clear blue glacier ice, a polar night with an
    // aurora over snowy peaks.
    {{{26, 40, 70}, {118, 146, 190}, {222, 236, 252}},
     {{110, 140, 186}, {200, 220, 244}, {255, 255, 255}},
     {{8, 34, 80}, {40, 120, 190}, {170, 236, 255}},
     {{2, 6, 22}, {14, 40, 78}, {60, 120, 150}},
     {{20, 32, 58}, {90, 112, 150}, {214, 228, 246}},
     {{10, 60, 40}, {40, 190, 120}, {170, 255, 210}},
     {180, 220, 255}},
    // Desert: banded sandstone under loose sand, dark basalt columns, a hot sky over mesas
    // and dunes in violet haze, so that no far pyramid looks like the sand of the level.
    {{{84, 36, 18}, {186, 104, 52}, {250, 204, 140}},
     {{150, 100, 48}, {226, 176, 102}, {255, 240, 188}},
     {{18, 12, 14}, {70, 50, 48}, {150, 118, 104}},
     {{84, 96, 168}, {214, 150, 120}, {255, 226, 150}},
     {{70, 56, 104}, {124, 96, 140}, {190, 150, 176}},
     {{20, 70, 30}, {70, 170, 70}, {170, 255, 150}},
     {250, 200, 110}},
    // Temple: worn grey-green ashlar under moss, carved golden stone, dusk in a jungle of
    // ruined columns in blue shadow, which no mossy stone of the level resembles.
    {{{26, 30, 24}, {90, 96, 80}, {182, 186, 156}},
     {{18, 46, 14}, {60, 120, 36}, {150, 214, 84}},
     {{52, 34, 12}, {150, 110, 50}, {246, 214, 130}},
     {{6, 12, 10}, {26, 50, 40}, {90, 130, 96}},
     {{10, 18, 26}, {34, 50, 60}, {76, 100, 108}},
     {{60, 20, 70}, {170, 70, 200}, {255, 170, 255}},
     {200, 190, 120}},
};

void put_ramp(uint8_t *palette, int first, int count, const Rgb ramp[3]) {
  for (int i = 0; i < count; ++i) {
    double t = count > 1 ? 2.0 * i / (count - 1) : 0;
    const Rgb &a = t <= 1 ? ramp[0] : ramp[1];
    const Rgb &b = t <= 1 ? ramp[1] : ramp[2];
    if (t > 1) t -= 1;
    uint8_t *p = palette + 3 * (first + i);
    p[0] = static_cast<uint8_t>(a.r + (b.r - a.r) * t + 0.5);
    p[1] = static_cast<uint8_t>(a.g + (b.g - a.g) * t + 0.5);
    p[2] = static_cast<uint8_t>(a.b + (b.b - a.b) * t + 0.5);
  }
}

uint8_t rock(double v) { return static_cast<uint8_t>(PAL_ROCK + clamp_shade(v)); }
uint8_t surface(double v) { return static_cast<uint8_t>(PAL_SURFACE + clamp_shade(v)); }
uint8_t hard(double v) { return static_cast<uint8_t>(PAL_HARD + clamp_shade(v)); }
uint8_t far(double v) { return static_cast<uint8_t>(PAL_FAR + clamp_shade(v)); }
// The near background has 16 shades; `v` is on the 0..31 scale of the other ramps.
uint8_t near(double v) { return static_cast<uint8_t>(PAL_NEAR + clamp_shade(v) / 2); }
uint8_t glow(double v) { return static_cast<uint8_t>(PAL_GOAL + clamp_shade(v) / 2); }

// ---------------------------------------------------------------------------------------
// Stones: a jittered grid of seeds; every pixel belongs to its nearest seed. `sx` and `sy`
// are the grid's spacing, so stones can be round, flat or tall.

struct Stone {
  double d1, d2; // distance to the nearest and to the second nearest seed
  double dx, dy; // from the nearest seed to the pixel, in units of the spacing
  uint32_t id;
  int seed_x, seed_y; // the nearest seed's pixel
};

Stone stone_at(int x, int y, int sx, int sy, int seed) {
  Stone s = {1e9, 1e9, 0, 0, 0, 0, 0};
  const int gx = static_cast<int>(std::floor(static_cast<double>(x) / sx));
  const int gy = static_cast<int>(std::floor(static_cast<double>(y) / sy));
  for (int j = gy - 1; j <= gy + 1; ++j)
    for (int i = gx - 1; i <= gx + 1; ++i) {
      double px = (i + 0.2 + 0.6 * hash01(i, j, seed)) * sx;
      double py = (j + 0.2 + 0.6 * hash01(i, j, seed + 1)) * sy;
      double ex = (x + 0.5 - px) / sx, ey = (y + 0.5 - py) / sy;
      double d = std::sqrt(ex * ex + ey * ey) * (sx < sy ? sx : sy);
      if (d < s.d1) {
        s.d2 = s.d1;
        s.d1 = d;
        s.dx = ex;
        s.dy = ey;
        s.id = hash3(i, j, seed + 2);
        s.seed_x = static_cast<int>(std::floor(px));
        s.seed_y = static_cast<int>(std::floor(py));
      } else if (d < s.d2) {
        s.d2 = d;
      }
    }
  return s;
}

// A rounded stone lit from the top left: a base shade per stone, a highlight toward the
// light, shade away from it and a dark seam where two stones meet.
double stone_shade(const Stone &s, double base, double relief) {
  const double seam = s.d2 - s.d1;
  if (seam < 1.0) return 2;
  double v = base + (s.id % 7) - 3 - relief * (s.dx + s.dy);
  if (seam < 2.0) v += s.dx + s.dy < 0 ? 4 : -5;
  return v;
}

// ---------------------------------------------------------------------------------------
// Decor.

enum Material : uint8_t { M_AIR, M_ROCK, M_HARD, M_GRATING, M_GOAL };

Material material_at(const SourceLevel &src, int px, int py) {
  char c = src.map[py / kBlockSize][px / kBlockSize];
  int lx = px % kBlockSize, ly = py % kBlockSize, cell = lx / 2;
  switch (c) {
  case MAP_ROCK: return M_ROCK;
  case MAP_HARD: return M_HARD;
  case MAP_GOAL: return M_GOAL;
  case MAP_GRATING: return lx % 2 == 0 ? M_GRATING : M_AIR; // one pixel of two: water passes
  case MAP_RAMP_UP: return cell >= 3 - ly / 2 ? M_ROCK : M_AIR;
  case MAP_RAMP_DOWN: return cell <= ly / 2 ? M_ROCK : M_AIR;
  default: return M_AIR;
  }
}

bool solid(const uint8_t *mat, int w, int h, int x, int y) {
  if (x < 0 || y < 0 || x >= w || y >= h) return true;
  Material m = static_cast<Material>(mat[y * w + x]);
  return m != M_AIR && m != M_GRATING;
}

// The main terrain at an inner pixel, by theme.
uint8_t rock_colour(int theme, int x, int y) {
  switch (theme) {
  case THEME_CAVES: {
    // Thick layers of sediment that bend with the rock, broken into slabs by fractures;
    // each slab a shade of its own, lighter at its top, grainy, with a few crystals.
    const double bent = y + 10 * smooth(x, 0, 64, 11) + 3 * smooth(x, y, 21, 12);
    const int layer = static_cast<int>(std::floor(bent / 9));
    const double in_layer = bent / 9 - layer;
    Stone slab = stone_at(x, static_cast<int>(bent), 22, 9, 14);
    double v = 10 + 7 * hash01(layer, 0, 1) + 4 * ((slab.id >> 3) % 3) + 4 * (1 - in_layer) +
               3 * smooth(x, y, 4, 2) + 2.5 * hash01(x, y, 3);
    if (in_layer > 0.88) v -= 6;                    // the parting between layers
    if (slab.d2 - slab.d1 < 0.9 && slab.id % 3 == 0) v = 4; // fracture
    if (hash01(x, y, 4) > 0.994) v = 29;            // crystal
    return rock(v);
  }
  case THEME_GARDEN: {
    double v = 9 + 10 * smooth(x, y, 12, 4) + 4 * hash01(x, y, 5);
    // Pebbles: a few small round stones, lit from the top left, one at most per 9 x 9 cell.
    for (int cy = y / 9 - 1; cy <= y / 9 + 1; ++cy)
      for (int cx = x / 9 - 1; cx <= x / 9 + 1; ++cx) {
        if (hash01(cx, cy, 6) > 0.3) continue;
        double px = cx * 9 + 2 + 5 * hash01(cx, cy, 17), py = cy * 9 + 2 + 5 * hash01(cx, cy, 18);
        double r = 1.4 + 1.4 * hash01(cx, cy, 19);
        double dx = x - px, dy = y - py;
        if (dx * dx + dy * dy <= r * r) return rock(24 - 4 * (dx + dy) / r);
      }
    // Roots: thin pale threads wandering down through the earth.
    if (std::fabs(smooth(x * 0.5, y, 11, 7) - 0.5) < 0.02 && smooth(x, y, 31, 8) > 0.55)
      return rock(24);
    return rock(v);
  }
  case THEME_ICE: {
    // Packed snow in wind-laid layers, sparkling here and there.
    const double bent = y + 5 * smooth(x, 0, 44, 51);
    double v = 19 + 5 * smooth(x, y, 13, 52) + 3 * std::sin(bent * 0.55) + 2 * hash01(x, y, 53);
    if (static_cast<int>(bent) % 11 == 0) v -= 5; // old crust
    if (hash01(x, y, 54) > 0.985) v = 31;           // sparkle
    return rock(v);
  }
  case THEME_DESERT: {
    // Sandstone: bands of red and ochre laid down in gentle waves, with cross-bedding.
    const double bent = y + 7 * smooth(x, 0, 70, 61) + 2.5 * std::sin(x * 0.045);
    const int band = static_cast<int>(std::floor(bent / 5));
    double v = 10 + 14 * hash01(band, 0, 62) + 3 * hash01(x, y, 63) + 3 * smooth(x, y, 8, 64);
    const double f = bent / 5 - band;
    if (f < 0.2) v += 3;
    if (hash01(band, 1, 65) > 0.6 && (x + 2 * y + band * 5) % 13 == 0) v -= 6; // cross-bedding
    return rock(v);
  }
  case THEME_TEMPLE: {
    // Worn ashlar: courses of 8 rows, blocks of 12 to 22 pixels, bevelled, cracked and
    // stained with moss.
    const int course = y >> 3, ry = y & 7;
    int start = -static_cast<int>(hash3(course, 0, 71) % 16), width = 0, block = 0;
    for (;;) {
      width = 12 + static_cast<int>(hash3(course, block, 72) % 11);
      if (x < start + width) break;
      start += width;
      ++block;
    }
    const int rx = x - start;
    if (ry == 7 || rx == width - 1) return rock(3); // joint
    double v = 13 + 6 * hash01(course, block, 73) + 3 * smooth(x, y, 5, 74) + 1.5 * hash01(x, y, 75);
    if (ry == 0 || rx == 0) v += 6;
    if (ry == 6 || rx == width - 2) v -= 5;
    if (smooth(x, y, 14, 76) > 0.7 && hash01(x, y, 77) > 0.3) return surface(8 + 8 * smooth(x, y, 4, 78));
    if (std::fabs(smooth(x, y, 9, 79) - 0.5) < 0.02) v = 5; // crack
    return rock(v);
  }
  default: {
    // Brick wall: rows of 6 pixels, bricks of 14, every other row shifted by half a brick.
    int row = y / 6, ry = y % 6;
    int bx = (x + (row % 2) * 7) / 14, rx = (x + (row % 2) * 7) % 14;
    if (ry == 5 || rx == 13) return rock(5); // mortar
    double v = 12 + 7 * hash01(bx, row, 7) + 3 * hash01(x, y, 8);
    if (ry == 0) v += 3;
    if (ry == 4) v -= 3;
    return rock(v);
  }
  }
}

// The stone grid a theme's hard rock is made of: spacing and seed, or false for hard rock
// of squared blocks (steel plates, carved blocks).
bool hard_stone_grid(int theme, int *sx, int *sy, int *seed) {
  switch (theme) {
  case THEME_CAVES: *sx = 13, *sy = 11, *seed = 80; return true;
  case THEME_GARDEN: *sx = 9, *sy = 8, *seed = 83; return true;
  case THEME_ICE: *sx = 15, *sy = 12, *seed = 85; return true;
  case THEME_DESERT: *sx = 8, *sy = 22, *seed = 87; return true;
  default: return false;
  }
}

// Hard rock: denser, bigger, bolder shapes than the rock around it, never a grid of lit
// squares (which reads as windows).
uint8_t hard_colour(int theme, int x, int y) {
  switch (theme) {
  case THEME_CAVES: {
    // Granite boulders, speckled.
    Stone s = stone_at(x, y, 13, 11, 80);
    double v = stone_shade(s, 17, 9);
    if (v > 2) v += hash01(x, y, 81) > 0.86 ? 5 : hash01(x, y, 82) > 0.9 ? -4 : 0;
    return hard(v);
  }
  case THEME_GARDEN: {
    // Cobbles.
    Stone s = stone_at(x, y, 9, 8, 83);
    return hard(stone_shade(s, 17, 10) + hash01(x, y, 84) * 2);
  }
  case THEME_ICE: {
    // Glacier ice: flat facets with bright cracks between them and streaks of light.
    Stone s = stone_at(x, y, 15, 12, 85);
    if (s.d2 - s.d1 < 1.0) return hard(29);
    double v = 12 + (s.id % 9) - 5 * (s.dx + s.dy);
    if ((x - y + static_cast<int>(s.id % 17)) % 11 == 0) v += 7;
    if (hash01(x, y, 86) > 0.97) v = 30;
    return hard(v);
  }
  case THEME_DESERT: {
    // Basalt columns: tall stones, lit on their left face.
    Stone s = stone_at(x, y, 8, 22, 87);
    if (s.d2 - s.d1 < 1.0) return hard(1);
    double v = 13 + (s.id % 5) - 14 * s.dx - 2 * s.dy + 2 * hash01(x, y, 88);
    return hard(v);
  }
  case THEME_TEMPLE: {
    // Carved blocks of golden stone, each with a lozenge cut into it.
    const int course = y / 16, ry = y % 16;
    const int shift = course % 2 ? 10 : 0;
    const int rx = (x + shift) % 20, block = (x + shift) / 20;
    if (ry == 15 || rx == 19) return hard(2);
    double v = 15 + 4 * hash01(block, course, 89) + 2 * hash01(x, y, 90);
    if (ry == 0 || rx == 0) v = 27;
    if (ry == 14 || rx == 18) v = 7;
    const int d = std::abs(rx - 9) + std::abs(ry - 7);
    if (d == 5) v = 6;                             // the cut
    if (d == 6 && (rx >= 9 || ry >= 7)) v = 24;    // its lit lower edge
    if (d == 0) v = 28;
    return hard(v);
  }
  default: {
    // Riveted steel plates.
    int sx = x % 16, sy = y % 16;
    double v = 14 + 6 * hash01(x / 16, y / 16, 9) + 2 * hash01(x, y, 10);
    if (sx == 0 || sy == 0) v = 26;
    if (sx == 15 || sy == 15) v = 5;
    if ((sx == 3 || sx == 12) && (sy == 3 || sy == 12)) v = 29;
    if ((sx == 4 || sx == 13) && (sy == 4 || sy == 13)) v = 6;
    return hard(v);
  }
  }
}

// Depth of the surface layer (grass, moss, snow, sand, rust) under air, by theme.
int surface_depth(int theme, int x) {
  switch (theme) {
  case THEME_GARDEN: return 3 + static_cast<int>(hash3(x, 0, 14) % 3);
  case THEME_CAVES: return 2 + static_cast<int>(hash3(x / 3, 0, 15) % 2);
  case THEME_ICE: return 3 + static_cast<int>(2.5 * smooth(x, 0, 9, 55));
  case THEME_DESERT: return 3 + static_cast<int>(hash3(x / 4, 0, 66) % 2);
  case THEME_TEMPLE: return 2 + static_cast<int>(hash3(x / 2, 0, 91) % 3);
  default: return 3;
  }
}

uint8_t surface_colour(int theme, int x, int y, int air_above) {
  switch (theme) {
  case THEME_FACTORY: return surface(air_above == 1 ? 28 : air_above == 2 ? 20 : 9);
  case THEME_ICE: return surface(31 - air_above * 3 - (hash01(x, y, 56) > 0.8 ? 4 : 0));
  case THEME_DESERT:
    return surface(27 - air_above * 4 + 3 * std::sin(x * 0.9 + y * 0.3) + 2 * hash01(x, y, 67));
  default: return surface(30 - air_above * 5 + 4 * hash01(x, y, 16));
  }
}

// Gratings: one solid pixel column in two, painted as bars of the theme's material.
uint8_t grating_colour(int theme, int x, int y) {
  const double wobble = 2 * hash01(x / 2, y / 8, 13);
  switch (theme) {
  case THEME_GARDEN: // bamboo canes with nodes
    return surface(y % 7 == 0 ? 8 : 20 + wobble + ((x / 2) % 2 ? 0 : 4));
  case THEME_ICE: // icy bars, brighter at the top of each length
    return hard(y % 8 == 0 ? 30 : 24 - (y % 8) + wobble);
  case THEME_DESERT: // dry reeds bound with cord
    return y % 9 == 0 ? rock(6) : surface(12 + wobble + ((x / 2) % 3) * 3);
  case THEME_TEMPLE: // bronze bars with rings
    return hard(y % 8 == 0 ? 28 : y % 8 == 1 ? 8 : 16 + wobble);
  case THEME_CAVES: // old iron bars, darker at every joint (not in the drains' colours)
    return hard(y % 8 == 0 ? 5 : y % 8 == 1 ? 20 : 12 + wobble);
  default: // steel bars with a darker band every 8 rows
    return hard(y % 8 == 0 ? 6 : 18 + wobble);
  }
}

// True for a rock pixel drawn as hard rock: hard stones are drawn whole, so the hard rock's
// border follows the stones it is made of rather than its square blocks (a straight-edged
// patch in the rock reads as a window). Hard rock of squared blocks gets a ragged 1 to 3
// pixels instead.
bool hard_reach(int theme, const uint8_t *mat, int w, int h, int x, int y) {
  auto hard_at = [&](int px, int py) {
    return px >= 0 && py >= 0 && px < w && py < h && mat[py * w + px] == M_HARD;
  };
  int sx, sy, seed;
  if (hard_stone_grid(theme, &sx, &sy, &seed)) {
    bool close = false;
    const int reach = (sx > sy ? sx : sy) / 2 + 1;
    for (int d = -reach; d <= reach && !close; d += 2)
      close = hard_at(x + d, y) || hard_at(x, y + d) || hard_at(x + d, y + d) || hard_at(x + d, y - d);
    if (!close) return false;
    const Stone s = stone_at(x, y, sx, sy, seed);
    return hard_at(s.seed_x, s.seed_y);
  }
  const double reach = 1 + 2.5 * smooth(x, y, 5, 92);
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx)
      if (hard_at(x + dx, y + dy) && dx * dx + dy * dy <= reach * reach) return true;
  return false;
}

void draw_decor(const SourceLevel &src, BuiltLevel *out, uint8_t *mat) {
  const int w = src.width, h = src.height, theme = src.theme;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) mat[y * w + x] = material_at(src, x, y);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t &pixel = out->decor[y * w + x];
      Material m = static_cast<Material>(mat[y * w + x]);
      switch (m) {
      case M_AIR: pixel = 0; continue;
      case M_GRATING: pixel = grating_colour(theme, x, y); continue;
      case M_GOAL: {
        // A glowing drain: bright lip, grille below.
        int ly = y % kBlockSize;
        int shade = ly == 0 ? 15 : ly == 1 ? 13 : (x % 4 == 0 ? 3 : 9 - ly / 2);
        pixel = static_cast<uint8_t>(PAL_GOAL + shade);
        continue;
      }
      default: break;
      }
      // How close is the nearest air above, and is there air anywhere around?
      int air_above = 0;
      for (int d = 1; d <= 5 && !air_above; ++d)
        if (!solid(mat, w, h, x, y - d)) air_above = d;
      bool edge = !solid(mat, w, h, x - 1, y) || !solid(mat, w, h, x + 1, y) ||
                  !solid(mat, w, h, x, y + 1) || !solid(mat, w, h, x, y - 1);
      bool near_edge = !edge && (!solid(mat, w, h, x - 2, y) || !solid(mat, w, h, x + 2, y) ||
                                 !solid(mat, w, h, x, y + 2));
      if (m == M_HARD) {
        pixel = edge ? hard(1) : hard_colour(theme, x, y);
        continue;
      }
      if (air_above && y > 0 && air_above <= surface_depth(theme, x)) {
        pixel = surface_colour(theme, x, y, air_above);
        continue;
      }
      if (edge) {
        pixel = rock(2);
      } else if (hard_reach(theme, mat, w, h, x, y)) {
        // Hard rock is drawn a few pixels past its blocks, so its border is as ragged as
        // the stones it is made of rather than a straight-edged frame.
        pixel = hard_colour(theme, x, y);
      } else {
        pixel = rock_colour(theme, x, y);
        // Rock next to air is shaded a little, as if the face turned away from the light.
        if (near_edge && pixel >= PAL_ROCK && pixel < PAL_ROCK + 32)
          pixel = rock((pixel - PAL_ROCK) * 2 / 3);
      }
    }
}

// ---------------------------------------------------------------------------------------
// Backgrounds: one parallax scene per theme, every pixel opaque, drawn at the picture's own
// size (a wider background shows more of the scene, not a stretched one).

uint8_t caves_scene(int x, int y, int w, int h) {
  (void)w;
  // Dark vault, lighter in the middle, with hanging and standing rock far away.
  const double fy = static_cast<double>(y) / h;
  double glow_v = 1.0 - std::fabs(fy - 0.55) * 1.8;
  uint8_t colour = far(4 + 10 * glow_v + 4 * smooth(x, y, 24, 21) + 1.5 * hash01(x, y, 22));
  double hang = 0.16 + 0.22 * smooth(x, 0, 18, 23) * smooth(x, 0, 5, 24);
  double stand = 0.84 - 0.2 * smooth(x, 0, 22, 25) * smooth(x, 0, 7, 26);
  if (fy < hang || fy > stand) {
    double edge = fy < hang ? hang - fy : fy - stand;
    colour = near(6 + 8 * smooth(x, y, 9, 27) + (edge < 0.01 ? 8 : 0));
  }
  // Far pillars.
  double pillar = smooth(x, 0, 60, 28);
  if (pillar > 0.72 && std::fabs(std::sin(x * 0.05)) > 0.2 && fy > hang && fy < stand)
    colour = near(3 + 5 * smooth(x, y, 7, 29));
  if (hash01(x, y, 30) > 0.9985) colour = glow(24); // crystals glinting
  return colour;
}

uint8_t garden_scene(int x, int y, int w, int h) {
  (void)w;
  // Sky fading to a pale horizon, clouds, two ranges of hills with round trees.
  const double fy = static_cast<double>(y) / h;
  uint8_t colour = far(4 + 26 * fy * 1.3);
  double cloud = smooth(x, y * 2.2, 40, 31) * 0.7 + smooth(x, y, 12, 32) * 0.3;
  if (fy < 0.5 && cloud > 0.62) colour = far(26 + 10 * (cloud - 0.62));
  double far_hill = 0.55 + 0.12 * std::sin(x * 0.013 + 1.0) + 0.06 * smooth(x, 0, 30, 33);
  double near_hill = 0.72 + 0.1 * std::sin(x * 0.021 + 4.0) + 0.05 * smooth(x, 0, 20, 34);
  if (fy > far_hill) colour = near(18 + 6 * smooth(x, y, 16, 35));
  // Trees on the near hills: round crowns every so often.
  int tree = x / 28;
  double tx = tree * 28 + 14 + 8 * (hash01(tree, 0, 36) - 0.5);
  double ty = (0.72 + 0.1 * std::sin(tx * 0.021 + 4.0)) * h - 12;
  double dx = x - tx, dy = y - ty, r = 7 + 4 * hash01(tree, 1, 37);
  bool crown = hash01(tree, 2, 38) > 0.35 && dx * dx + dy * dy < r * r;
  bool trunk = hash01(tree, 2, 38) > 0.35 && std::fabs(dx) < 1.5 && y > ty && fy < near_hill + 0.02;
  if (fy > near_hill) colour = near(8 + 6 * smooth(x, y, 10, 39));
  if (trunk) colour = rock(6);
  if (crown) colour = near(6 + 10 * smooth(x, y, 5, 40) - dy * 0.4);
  return colour;
}

uint8_t factory_scene(int x, int y, int w, int h) {
  (void)w;
  // Factory hall: panelled wall, pipes across and down, lit windows high up.
  const double fy = static_cast<double>(y) / h;
  int px = x % 48, py = y % 40;
  double shade = 6 + 8 * (1 - fy) + 3 * hash01(x / 48, y / 40, 41) + 1.5 * hash01(x, y, 42);
  if (px == 0 || py == 0) shade = 2;
  if (px == 1 || py == 1) shade += 5;
  if (px >= 12 && px < 36 && py >= 10 && py < 22 && hash01(x / 48, y / 40, 43) > 0.55)
    shade = 24 + (py - 10) / 4.0; // window
  uint8_t colour = far(shade);
  int pipe_y = static_cast<int>(h * 0.3), pipe2_y = static_cast<int>(h * 0.78);
  for (int p : {pipe_y, pipe2_y}) {
    int d = y - p;
    if (d >= -5 && d <= 5) colour = near(20 - d * d / 2 - (x % 64 < 3 ? 8 : 0));
  }
  int vx = x % 160;
  if (vx >= 100 && vx < 108) colour = near(10 + (104 - std::abs(vx - 103)) - 94);
  return colour;
}

// Height (0..1 of the picture, from the top) of a jagged mountain ridge at column x.
double ridge(double x, double base, double height, int period, int seed) {
  double v = 0, amp = 1, sum = 0;
  for (int o = 0; o < 4; ++o) {
    double n = smooth(x, 0, period, seed + o);
    v += amp * (1 - std::fabs(2 * n - 1)); // sharp crests
    sum += amp;
    amp *= 0.5;
    period = period / 2 > 1 ? period / 2 : 1;
  }
  return base - height * v / sum;
}

uint8_t ice_scene(int x, int y, int w, int h) {
  (void)w;
  const double fy = static_cast<double>(y) / h;
  // Night sky, lighter toward the horizon, with stars.
  uint8_t colour = far(3 + 20 * fy * fy + 1.2 * hash01(x, y, 101));
  if (hash01(x, y, 102) > 0.996 && fy < 0.5) colour = near(31);
  // Aurora: curtains that hang from a wavy line and fade downward.
  const double top = 0.08 + 0.08 * std::sin(x * 0.02) + 0.05 * smooth(x, 0, 40, 103);
  const double depth = (fy - top) / 0.28;
  if (depth > 0 && depth < 1) {
    const double curtain = 0.5 + 0.5 * std::sin(x * 0.15 + 3 * smooth(x, 0, 30, 104));
    const double a = (1 - depth) * (0.35 + 0.65 * curtain);
    if (a * 16 > bayer_like(x, y)) colour = glow(8 + 20 * a);
  }
  // Far peaks: snow caps on the crests, the faces lit as they turn toward the left.
  const double far_peak = ridge(x, 0.66, 0.32, 90, 105);
  if (fy > far_peak) {
    const double slope = ridge(x + 4, 0.66, 0.32, 90, 105) - ridge(x - 4, 0.66, 0.32, 90, 105);
    const double lit = std::max(-7.0, std::min(7.0, slope * 250));
    const double below = fy - far_peak;
    double v = 14 + lit - 18 * below + 1.5 * smooth(x, y, 6, 108);
    if (below < 0.03 + 0.03 * smooth(x, 0, 7, 109)) v = 27 + lit * 0.4; // snow cap
    colour = near(v);
  }
  // Near ice field with a pale rim.
  const double field = 0.86 + 0.03 * std::sin(x * 0.05) + 0.02 * smooth(x, 0, 12, 106);
  if (fy > field) colour = fy - field < 0.012 ? near(30) : far(24 - 10 * (fy - field) + 2 * hash01(x, y, 107));
  return colour;
}

uint8_t desert_scene(int x, int y, int w, int h) {
  (void)w;
  const double fy = static_cast<double>(y) / h;
  // Hot sky: deep blue above, pale gold at the horizon, a big sun low on the left.
  uint8_t colour = far(2 + 29 * std::pow(fy / 0.7, 1.4) + 1.5 * hash01(x, y, 111));
  const double sx = 0.22 * h + 60, sy = 0.38 * h, r = 0.11 * h + 6;
  const double d = std::hypot(x - sx, y - sy);
  if (d < r) colour = surface(31);
  else if (d < r * 1.4 && bayer_like(x, y) < 16 * (1.4 - d / r) / 0.4) colour = far(31);
  // Mesas: flat-topped, steep sides, banded.
  const int m = x / 150;
  const double mx = m * 150 + 75 + 30 * (hash01(m, 0, 113) - 0.5);
  const double half = 30 + 28 * hash01(m, 1, 114);
  const double mtop = 0.42 + 0.12 * hash01(m, 2, 115);
  const double dx = std::fabs(x - mx);
  const double side = dx < half ? mtop : mtop + (dx - half) * 0.02;
  if (hash01(m, 3, 116) > 0.25 && fy > side && fy < 0.8) {
    const int band = static_cast<int>((fy - mtop) * 40);
    colour = near(x < mx ? 20 + band % 3 * 2 : 10 + band % 3 * 2);
  }
  // Dunes: smooth crests, sunlit on their left, shaded on the lee side.
  const double crest = 0.74 + 0.07 * std::sin(x * 0.017 + 1.3) + 0.04 * std::sin(x * 0.041);
  if (fy > crest) {
    const double rise = std::cos(x * 0.017 + 1.3) * 0.07 * 0.017 + std::cos(x * 0.041) * 0.04 * 0.041;
    double v = rise < 0 ? 26 : 16;
    v += 4 * std::sin((x + y * 3) * 0.25) * (fy - crest) + 2 * hash01(x, y, 117);
    colour = near(v - 14 * (fy - crest));
  }
  return colour;
}

uint8_t temple_scene(int x, int y, int w, int h) {
  (void)w;
  const double fy = static_cast<double>(y) / h;
  // Dusk in the jungle: a green haze, brighter where light shafts fall between the ruins.
  const double shaft = std::max(0.0, std::sin((x + y * 0.45) * 0.035)) * (1 - fy);
  uint8_t colour = far(4 + 10 * fy + 8 * shaft * shaft + 3 * smooth(x, y, 20, 121));
  // Far canopy along the top.
  if (fy < 0.14 + 0.08 * smooth(x, 0, 14, 122)) colour = far(2 + 5 * smooth(x, y, 6, 123));
  // A colonnade: columns with capitals and bases on a stepped platform, some fallen.
  const int bay = x / 56, cx = x % 56;
  const bool standing = hash01(bay, 0, 124) > 0.2;
  const double col_top = 0.3 + (hash01(bay, 1, 125) > 0.7 ? 0.22 * hash01(bay, 2, 126) : 0);
  if (standing && fy > col_top && fy < 0.84) {
    if (cx >= 18 && cx < 34) {
      const double v = 6 + 12 * std::sin((cx - 18 + 0.5) / 16 * 3.14159) - ((cx - 18) % 4 == 0 ? 4 : 0);
      colour = near(v + 2 * hash01(x, y, 127));
    }
    if (fy < col_top + 0.04 && cx >= 14 && cx < 38 && col_top < 0.31) colour = near(fy < col_top + 0.015 ? 22 : 14);
  }
  // Lintel over two neighbouring columns.
  if (standing && hash01(bay, 3, 128) > 0.5 && fy > 0.26 && fy < 0.3 && col_top < 0.31)
    colour = near(fy < 0.27 ? 20 : 12);
  // Steps.
  if (fy >= 0.84) {
    const int step = static_cast<int>((fy - 0.84) / 0.04);
    const double in_step = (fy - 0.84) / 0.04 - step;
    colour = near(in_step < 0.25 ? 20 : 9 + 2 * hash01(x / 12, step, 129));
  }
  // Hanging vines.
  const int vine = x / 9;
  const double length = 0.2 + 0.45 * hash01(vine, 0, 130);
  if (hash01(vine, 1, 131) > 0.55 && std::abs(x % 9 - 4 - static_cast<int>(2 * std::sin(y * 0.1 + vine))) < 1 &&
      fy < length)
    colour = surface(6 + 8 * hash01(x, y / 3, 132));
  return colour;
}

void draw_background(int theme, int w, int h, uint8_t *pic) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t colour;
      switch (theme) {
      case THEME_CAVES: colour = caves_scene(x, y, w, h); break;
      case THEME_GARDEN: colour = garden_scene(x, y, w, h); break;
      case THEME_ICE: colour = ice_scene(x, y, w, h); break;
      case THEME_DESERT: colour = desert_scene(x, y, w, h); break;
      case THEME_TEMPLE: colour = temple_scene(x, y, w, h); break;
      default: colour = factory_scene(x, y, w, h); break;
      }
      pic[y * w + x] = colour;
    }
}

// Goal cells glow like the drains; teleport entries get a striped pad. A cell in the air
// is painted too: level start gives it its code whatever the picture holds.
void mark_special_cells(const SourceLevel &src, BuiltLevel *out) {
  const int w = src.width;
  auto paint = [&](int cx, int cy, bool pad) {
    for (int row = 0; row < 3 && cy + row < src.height; ++row)
      for (int i = 0; i < 2; ++i) {
        int x = 2 * cx + i, y = cy + row;
        uint8_t &pixel = out->decor[y * w + x];
        if (row > 0 && pixel == 0) continue;
        if (pad) pixel = static_cast<uint8_t>(((x / 2 + row) % 2) ? PAL_GOAL + 15 : PAL_HARD + 24 - 6 * row);
        else pixel = static_cast<uint8_t>(PAL_GOAL + 15 - 3 * row);
      }
  };
  for (int i = 0; i < src.goal_count; ++i) paint(src.goals[i].x, src.goals[i].y, false);
  for (int i = 0; i < src.teleport_count; ++i)
    if (src.teleports[i].kind == 0) paint(src.teleports[i].x, src.teleports[i].y, true);
}

// A spout over every source, with its pipe up to the rock above when that is near. Drops
// never move upward, so nothing above a source's row is in their way.
void draw_spouts(const SourceLevel &src, BuiltLevel *out) {
  const int w = src.width;
  for (int i = 0; i < src.source_count; ++i) {
    const int cx = src.sources[i].x * 2, sy = src.sources[i].y;
    bool seen = false;
    for (int k = 0; k < i && !seen; ++k)
      seen = src.sources[k].x == src.sources[i].x && src.sources[k].y == src.sources[i].y;
    if (seen) continue;
    // How far up is the rock? The pipe only goes there if it is within 64 rows.
    int top = sy - 5;
    int reach = top;
    while (reach > 0 && top - reach < 64 && out->decor[(reach - 1) * w + cx] == 0) --reach;
    if (reach > 0 && top - reach >= 64) reach = top;
    for (int y = reach; y <= sy - 2; ++y) {
      if (y < 0) continue;
      const bool lip = y >= sy - 3;
      for (int dx = lip ? -4 : -3; dx <= (lip ? 5 : 4); ++dx) {
        const int x = cx + dx;
        if (x < 0 || x >= w) continue;
        uint8_t &pixel = out->decor[y * w + x];
        if (pixel != 0 && y < top) continue;
        const int edge = dx == (lip ? -4 : -3) || dx == (lip ? 5 : 4);
        const int shade = edge ? 4 : lip ? 24 - 2 * (dx + 4) : 20 - 3 * std::abs(dx - 0);
        pixel = static_cast<uint8_t>(PAL_HARD + clamp_shade(shade));
      }
    }
  }
}

} // namespace

void theme_palette(int theme, uint8_t palette[768]) {
  memset(palette, 0, 768);
  const ThemeColours &t = kThemes[theme];
  put_ramp(palette, PAL_ROCK, 32, t.rock);
  put_ramp(palette, PAL_SURFACE, 32, t.surface);
  put_ramp(palette, PAL_HARD, 32, t.hard);
  put_ramp(palette, PAL_FAR, 32, t.far);
  put_ramp(palette, PAL_NEAR, 16, t.near);
  put_ramp(palette, PAL_GOAL, 16, t.goal);
}

void theme_sprite_colours(int theme, const uint8_t template_colours[31 * 3], uint8_t palette[768]) {
  const Rgb tint = kThemes[theme].tint;
  const int tint_rgb[3] = {tint.r, tint.g, tint.b};
  for (int i = 0; i < PAL_SPRITE_COUNT; ++i)
    for (int c = 0; c < 3; ++c) {
      int v = template_colours[3 * i + c];
      palette[3 * (PAL_SPRITE + i) + c] = static_cast<uint8_t>((v * 4 + tint_rgb[c]) / 5);
    }
}

void build_level(const SourceLevel &src, int number, BuiltLevel *out) {
  out->width = src.width;
  out->height = src.height;
  out->under_width = src.under_width;
  out->under_height = src.under_height;
  theme_palette(src.theme, out->palette);
  static uint8_t material[kMaxDecorBytes];
  draw_decor(src, out, material);
  draw_background(src.theme, src.under_width, src.under_height, out->under);
  mark_special_cells(src, out);
  draw_spouts(src, out);

  memset(out->spare_name, 0, 16);
  memset(out->under_name, 0, 16);
  memset(out->decor_name, 0, 16);
  memset(out->sprite_name, 0, 16);
  memcpy(out->spare_name, src.name, strnlen(src.name, 15));
  snprintf(out->under_name, 16, "n%dback.pcx", number);
  snprintf(out->decor_name, 16, "n%ddecor.pcx", number);
  snprintf(out->sprite_name, 16, "n%dspr.pcx", number);

  LevelData &d = out->data;
  memset(&d, 0, sizeof d);
  d.bomb_stock = src.bombs;
  d.bar_stock = src.bars;
  d.brick_stock = src.bricks;
  d.required_percent = src.required_percent;
  d.time_limit = src.time_limit;
  d.water_red = src.water[0];
  d.water_green = src.water[1];
  d.water_blue = src.water[2];
  for (int i = 0; i < src.source_count; ++i)
    d.sources[i] = {src.sources[i].x, src.sources[i].y, src.sources[i].phase};
  d.source_count = src.source_count;
  for (int i = 0; i < src.goal_count; ++i) d.goals[i] = {src.goals[i].x, src.goals[i].y};
  d.goal_count = src.goal_count;
  for (int i = 0; i < src.lift_count; ++i)
    d.lifts[i] = {src.lifts[i].x, src.lifts[i].y, src.lifts[i].load};
  d.lift_count = src.lift_count;
  for (int i = 0; i < src.door_count; ++i)
    d.doors[i] = {src.doors[i].x, src.doors[i].y, src.doors[i].kind, {0, 0, 0, 0}};
  d.door_count = src.door_count;
  for (int i = 0; i < src.teleport_count; ++i)
    d.teleports[i] = {src.teleports[i].x, src.teleports[i].y, src.teleports[i].kind};
  d.teleport_count = src.teleport_count;
  for (int i = 0; i < src.bonus_count; ++i)
    d.bonuses[i] = {src.bonuses[i].x, src.bonuses[i].y, src.bonuses[i].kind, 0};
  d.bonus_count = src.bonus_count;
  for (int i = 0; i < src.hard_zone_count; ++i)
    d.hard_zones[i] = {src.hard_zones[i].x1, src.hard_zones[i].y1, src.hard_zones[i].x2,
                       src.hard_zones[i].y2};
  d.hard_zone_count = src.hard_zone_count;
  for (int i = 0; i < src.arrow_count; ++i)
    d.arrows[i] = {src.arrows[i].x, src.arrows[i].y, src.arrows[i].side};
  d.arrow_count = src.arrow_count;
}
