// Level building: turns a parsed level source into what the game loads: the level record, the
// decor and background pictures of the level's theme and the palette they share.
#include "levels/level_build.h"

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
  int s = static_cast<int>(v);
  return s < 0 ? 0 : s > 31 ? 31 : s;
}

// ---------------------------------------------------------------------------------------
// Palettes: five ramps of 32 shades, one of 16 and the sprite colours.

struct Rgb { int r, g, b; };
struct ThemeColours {
  Rgb rock[2], surface[2], hard[2], far[2], near[2], goal[2];
  Rgb tint;
};

const ThemeColours kThemes[THEME_COUNT] = {
    // Caves: warm stone, teal moss, blue granite, a deep violet dark behind.
    {{{26, 20, 18}, {176, 150, 126}},
     {{18, 40, 34}, {104, 214, 168}},
     {{18, 20, 40}, {128, 140, 200}},
     {{4, 3, 10}, {58, 46, 74}},
     {{16, 12, 22}, {112, 92, 118}},
     {{8, 54, 40}, {150, 255, 200}},
     {60, 200, 170}},
    // Garden: brown earth under grass, grey cobbles, a blue sky over green hills.
    {{{48, 28, 14}, {196, 146, 92}},
     {{20, 62, 12}, {164, 236, 84}},
     {{52, 52, 58}, {222, 220, 206}},
     {{70, 124, 206}, {236, 244, 255}},
     {{22, 72, 34}, {132, 200, 108}},
     {{64, 40, 8}, {255, 226, 96}},
     {150, 220, 90}},
    // Factory: red brick, rusty edges, riveted steel, a dim hall of pipes behind.
    {{{46, 24, 22}, {206, 124, 92}},
     {{40, 32, 26}, {232, 168, 84}},
     {{28, 34, 40}, {196, 206, 216}},
     {{10, 12, 16}, {74, 84, 96}},
     {{24, 26, 28}, {150, 136, 112}},
     {{8, 36, 60}, {130, 226, 255}},
     {240, 150, 60}},
    // Ice, desert and temple: own colours; their terrain and scenes are drawn like the
    // factory's until they get their own.
    {{{30, 44, 66}, {200, 226, 250}},
     {{150, 190, 220}, {250, 252, 255}},
     {{20, 30, 60}, {120, 150, 210}},
     {{6, 10, 30}, {80, 110, 170}},
     {{40, 60, 90}, {170, 200, 230}},
     {{10, 60, 30}, {140, 255, 170}},
     {180, 220, 255}},
    {{{80, 50, 20}, {240, 200, 130}},
     {{120, 80, 30}, {255, 230, 160}},
     {{60, 30, 20}, {200, 120, 90}},
     {{90, 60, 40}, {255, 200, 120}},
     {{120, 80, 40}, {230, 170, 100}},
     {{20, 70, 30}, {160, 255, 140}},
     {250, 200, 110}},
    {{{30, 34, 26}, {170, 176, 140}},
     {{30, 60, 24}, {150, 210, 90}},
     {{50, 40, 20}, {230, 200, 120}},
     {{8, 12, 6}, {60, 80, 50}},
     {{26, 36, 20}, {120, 140, 90}},
     {{60, 20, 60}, {255, 140, 255}},
     {200, 190, 120}},
};

void put_ramp(uint8_t *palette, int first, int count, Rgb from, Rgb to) {
  for (int i = 0; i < count; ++i) {
    double t = count > 1 ? static_cast<double>(i) / (count - 1) : 0;
    uint8_t *p = palette + 3 * (first + i);
    p[0] = static_cast<uint8_t>(from.r + (to.r - from.r) * t + 0.5);
    p[1] = static_cast<uint8_t>(from.g + (to.g - from.g) * t + 0.5);
    p[2] = static_cast<uint8_t>(from.b + (to.b - from.b) * t + 0.5);
  }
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

// Shade of the main terrain at an inner pixel, by theme.
int rock_shade(int theme, int x, int y) {
  switch (theme) {
  case THEME_CAVES: {
    double strata = std::sin(y * 0.21 + smooth(x, y, 40, 11) * 6.0) * 3.0;
    double v = 8 + 12 * smooth(x, y, 14, 1) + 5 * smooth(x, y, 5, 2) + strata;
    if (hash01(x, y, 3) > 0.93) v += 4; // glints
    return clamp_shade(v);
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
        if (dx * dx + dy * dy <= r * r) return clamp_shade(20 - 3 * (dx + dy) / r);
      }
    return clamp_shade(v);
  }
  default: {
    // Brick wall: rows of 6 pixels, bricks of 14, every other row shifted by half a brick.
    int row = y / 6, ry = y % 6;
    int bx = (x + (row % 2) * 7) / 14, rx = (x + (row % 2) * 7) % 14;
    if (ry == 5 || rx == 13) return 5; // mortar
    double v = 12 + 7 * hash01(bx, row, 7) + 3 * hash01(x, y, 8);
    if (ry == 0) v += 3;
    if (ry == 4) v -= 3;
    return clamp_shade(v);
  }
  }
}

int hard_shade(int theme, int x, int y) {
  int size = theme == THEME_FACTORY ? 16 : theme == THEME_GARDEN ? 10 : 12;
  int sx = x % size, sy = y % size;
  int row = y / size;
  if (theme != THEME_FACTORY) { // staggered stones
    sx = (x + (row % 2) * (size / 2)) % size;
  }
  double v = 14 + 6 * hash01((x + (row % 2) * (size / 2)) / size, row, 9) + 2 * hash01(x, y, 10);
  if (sx == 0 || sy == 0) v = 26; // lit edge
  if (sx == size - 1 || sy == size - 1) v = 5; // shadow edge
  if (theme == THEME_FACTORY && (sx == 3 || sx == size - 4) && (sy == 3 || sy == size - 4))
    v = 29; // rivets
  if (theme == THEME_CAVES && smooth(x, y, 6, 12) > 0.78) v -= 7; // cracks
  return clamp_shade(v);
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
      case M_GRATING: {
        // Upright bars, lit on their left, with a darker band every 8 rows.
        int shade = 10 + (y % 8 == 0 ? -4 : 0) + static_cast<int>(3 * hash01(x / 2, y / 8, 13));
        pixel = static_cast<uint8_t>(PAL_GOAL + (shade > 15 ? 15 : shade));
        continue;
      }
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
      for (int d = 1; d <= 4 && !air_above; ++d)
        if (!solid(mat, w, h, x, y - d)) air_above = d;
      bool edge = !solid(mat, w, h, x - 1, y) || !solid(mat, w, h, x + 1, y) ||
                  !solid(mat, w, h, x, y + 1) || !solid(mat, w, h, x, y - 1);
      bool near_edge = !edge && (!solid(mat, w, h, x - 2, y) || !solid(mat, w, h, x + 2, y) ||
                                 !solid(mat, w, h, x, y + 2));
      if (m == M_HARD) {
        int shade = hard_shade(theme, x, y);
        if (edge) shade = 2;
        pixel = static_cast<uint8_t>(PAL_HARD + shade);
        continue;
      }
      int shade = rock_shade(theme, x, y);
      int ramp = PAL_ROCK;
      if (air_above && y > 0) {
        // Surfaces facing up: grass in the garden, moss in the caves, rusty steel in the
        // factory.
        int depth = theme == THEME_GARDEN ? 3 + static_cast<int>(hash3(x, 0, 14) % 3)
                    : theme == THEME_CAVES ? 2 + static_cast<int>(hash3(x / 3, 0, 15) % 2)
                                           : 3;
        if (air_above <= depth) {
          ramp = PAL_SURFACE;
          shade = theme == THEME_FACTORY ? (air_above == 1 ? 28 : air_above == 2 ? 20 : 9)
                                         : 30 - air_above * 5 + static_cast<int>(4 * hash01(x, y, 16));
        }
      }
      if (ramp == PAL_ROCK) {
        if (edge) shade = 2;
        else if (near_edge) shade = shade * 2 / 3;
      }
      pixel = static_cast<uint8_t>(ramp + clamp_shade(shade));
    }
}

// ---------------------------------------------------------------------------------------
// Backgrounds: one parallax scene per theme, every pixel opaque.

// The near background has 16 shades; `v` is on the 0..31 scale of the other ramps.
int near_colour(double v) { return PAL_NEAR + clamp_shade(v) / 2; }

void draw_background(int theme, int w, int h, uint8_t *pic) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double fy = static_cast<double>(y) / h;
      int colour = 0;
      switch (theme) {
      case THEME_CAVES: {
        // Dark vault, lighter in the middle, with hanging and standing rock far away.
        double glow = 1.0 - std::fabs(fy - 0.55) * 1.8;
        int shade = clamp_shade(4 + 10 * glow + 4 * smooth(x, y, 24, 21) + 1.5 * hash01(x, y, 22));
        colour = PAL_FAR + shade;
        double hang = 0.16 + 0.22 * smooth(x, 0, 18, 23) * smooth(x, 0, 5, 24);
        double stand = 0.84 - 0.2 * smooth(x, 0, 22, 25) * smooth(x, 0, 7, 26);
        if (fy < hang || fy > stand) {
          double edge = fy < hang ? hang - fy : fy - stand;
          colour = near_colour(6 + 8 * smooth(x, y, 9, 27) + (edge < 0.01 ? 8 : 0));
        }
        // Far pillars.
        double pillar = smooth(x, 0, 60, 28);
        if (pillar > 0.72 && std::fabs(std::sin(x * 0.05)) > 0.2 && fy > hang && fy < stand)
          colour = near_colour(3 + 5 * smooth(x, y, 7, 29));
        if (hash01(x, y, 30) > 0.9985) colour = PAL_GOAL + 12; // crystals glinting
        break;
      }
      case THEME_GARDEN: {
        // Sky fading to a pale horizon, clouds, two ranges of hills with round trees.
        int shade = clamp_shade(4 + 26 * fy * 1.3);
        colour = PAL_FAR + shade;
        double cloud = smooth(x, y * 2.2, 40, 31) * 0.7 + smooth(x, y, 12, 32) * 0.3;
        if (fy < 0.5 && cloud > 0.62) colour = PAL_FAR + clamp_shade(26 + 10 * (cloud - 0.62));
        double far_hill = 0.55 + 0.12 * std::sin(x * 0.013 + 1.0) + 0.06 * smooth(x, 0, 30, 33);
        double near_hill = 0.72 + 0.1 * std::sin(x * 0.021 + 4.0) + 0.05 * smooth(x, 0, 20, 34);
        if (fy > far_hill) colour = near_colour(18 + 6 * smooth(x, y, 16, 35));
        // Trees on the near hills: round crowns every so often.
        int tree = x / 28;
        double tx = tree * 28 + 14 + 8 * (hash01(tree, 0, 36) - 0.5);
        double ty = (0.72 + 0.1 * std::sin(tx * 0.021 + 4.0)) * h - 12;
        double dx = x - tx, dy = y - ty, r = 7 + 4 * hash01(tree, 1, 37);
        bool crown = hash01(tree, 2, 38) > 0.35 && dx * dx + dy * dy < r * r;
        bool trunk = hash01(tree, 2, 38) > 0.35 && std::fabs(dx) < 1.5 && y > ty && fy < near_hill + 0.02;
        if (fy > near_hill) colour = near_colour(8 + 6 * smooth(x, y, 10, 39));
        if (trunk) colour = PAL_ROCK + 6;
        if (crown) colour = near_colour(6 + 10 * smooth(x, y, 5, 40) - dy * 0.4);
        break;
      }
      default: {
        // Factory hall: panelled wall, pipes across and down, lit windows.
        int px = x % 48, py = y % 40;
        int shade = clamp_shade(6 + 8 * (1 - fy) + 3 * hash01(x / 48, y / 40, 41) + 1.5 * hash01(x, y, 42));
        if (px == 0 || py == 0) shade = 2;
        if (px == 1 || py == 1) shade += 5;
        if (px >= 12 && px < 36 && py >= 10 && py < 22 && hash01(x / 48, y / 40, 43) > 0.55)
          shade = 24 + (py - 10) / 4; // window
        colour = PAL_FAR + clamp_shade(shade);
        int pipe_y = static_cast<int>(h * 0.3), pipe2_y = static_cast<int>(h * 0.78);
        for (int p : {pipe_y, pipe2_y}) {
          int d = y - p;
          if (d >= -5 && d <= 5) colour = near_colour(20 - d * d / 2 - (x % 64 < 3 ? 8 : 0));
        }
        int vx = x % 160;
        if (vx >= 100 && vx < 108) colour = near_colour(10 + (104 - std::abs(vx - 103)) - 94);
        break;
      }
      }
      pic[y * w + x] = static_cast<uint8_t>(colour);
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
  put_ramp(palette, PAL_ROCK, 32, t.rock[0], t.rock[1]);
  put_ramp(palette, PAL_SURFACE, 32, t.surface[0], t.surface[1]);
  put_ramp(palette, PAL_HARD, 32, t.hard[0], t.hard[1]);
  put_ramp(palette, PAL_FAR, 32, t.far[0], t.far[1]);
  put_ramp(palette, PAL_NEAR, 16, t.near[0], t.near[1]);
  put_ramp(palette, PAL_GOAL, 16, t.goal[0], t.goal[1]);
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
