// A small playable level made from code, so the whole game can be tried
// before the level set is compiled: level file, decor, background and sheet.
//
// Water from a pipe falls on a slope and runs into a pit that would keep it:
// a brick bridge over the pit, or a bomb through its lower lip, sends it on
// down to a gate in a stone wall that keeps opening and shutting, and beyond
// it down to the drain.
#include "placeholder_level.h"

#include <cmath>

#include "art.h"
#include "sheet_template.h"

namespace {

constexpr int kW = 512, kH = 320;

}  // namespace

void set_cave_palette(Picture &p) {
  set_ramp3(p, 1, 32, {10, 20, 50}, {50, 90, 140}, {150, 190, 220});
  set_ramp3(p, 33, 32, {20, 24, 44}, {60, 64, 96}, {130, 130, 160});
  set_ramp3(p, 65, 32, {30, 16, 8}, {110, 70, 36}, {200, 150, 90});
  set_ramp(p, 97, 16, {20, 70, 20}, {150, 230, 90});
  set_ramp(p, 113, 16, {40, 40, 48}, {180, 180, 190});
  set_ramp(p, 129, 16, {30, 50, 40}, {170, 210, 190});
  set_ramp(p, 192, 32, {20, 60, 110}, {90, 170, 230});
  set_panel_palette(p);
}

namespace {

uint32_t h2(int a, int b) {
  uint32_t h = static_cast<uint32_t>(a) * 73856093u ^ static_cast<uint32_t>(b) * 19349663u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

float vnoise(float x, float y) {
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - xi, fy = y - yi;
  auto v = [](int a, int b) { return (h2(a, b) % 1000) / 1000.f; };
  float a = v(xi, yi) + (v(xi + 1, yi) - v(xi, yi)) * fx;
  float b = v(xi, yi + 1) + (v(xi + 1, yi + 1) - v(xi, yi + 1)) * fx;
  return a + (b - a) * fy;
}

// Where the terrain is solid. Slopes fall at least one row per collision
// cell, so water runs down them instead of wandering.
bool solid(int x, int y) {
  if (x < 8 || x >= kW - 8 || y < 8 || y >= kH - 8) return true;
  // the pipe hanging from the roof above the sources
  if (y < 34 && x >= 110 && x < 130) return true;
  // the slope running down to the gate, with a pit that swallows the water
  // until the player bridges it with bricks or blasts its lower lip
  if (x < 296) {
    float surface = 250 - (296 - x) * 0.6f;
    if (x >= 180 && x < 212) surface += 14;
    if (y >= surface) return true;
  }
  // the wall with the gate opening (rows 218..249)
  if (x >= 296 && x < 328) {
    if (y >= 150 && y < 218) return true;
    if (y >= 250) return true;
  }
  // the hall: down to the drain, then up to the far wall
  if (x >= 328 && x < 400 && y >= 250 + (x - 328) * 0.6f) return true;
  if (x >= 400 && x < 440 && y >= 294) return true;
  if (x >= 440 && y >= 294 - (x - 440) * 0.6f) return true;
  return false;
}

}  // namespace

void paint_terrain(Picture &decor, const TerrainFn &solid, const TerrainFn &stone) {
  for (int y = 0; y < decor.h; ++y)
    for (int x = 0; x < decor.w; ++x) {
      if (!solid(x, y)) continue;
      int depth = 0;
      while (depth < 12 && solid(x, y - depth - 1)) ++depth;
      float n = vnoise(x * 0.15f, y * 0.15f);
      int c;
      if (stone(x, y)) {
        // stone blocks
        int bx = (x + ((y / 8) % 2) * 8) % 16, by = y % 8;
        float t = 0.35f + n * 0.35f;
        if (bx == 0 || by == 0) t = 0.12f;
        if (bx == 1 || by == 1) t = 0.75f;
        c = dither_index(kCaveStone, 16, t, x, y);
      } else if (depth < 3 && !solid(x, y - depth - 1)) {
        c = dither_index(kCaveGrass, 16, 0.8f - depth * 0.25f + n * 0.2f, x, y);
      } else {
        c = dither_index(kCaveEarth, 32, 0.65f - depth * 0.03f + (n - 0.5f) * 0.4f, x, y);
        if (h2(x / 3, y / 3) % 37 == 0) c = kCaveStone + 5;  // pebbles
      }
      put(decor, x, y, c);
    }
}

void paint_cave_background(Picture &bg) {
  for (int y = 0; y < bg.h; ++y)
    for (int x = 0; x < bg.w; ++x) {
      float t = 0.15f + 0.6f * y / bg.h + (vnoise(x * 0.03f, y * 0.05f) - 0.5f) * 0.2f;
      int c = dither_index(kCaveSky, 32, t, x, y);
      float pillar = std::sin(x * 0.045f) + 0.5f * std::sin(x * 0.11f + 1.3f);
      if (pillar > 1.05f)
        c = dither_index(kCaveRock, 32, 0.3f + (pillar - 1.05f) * 1.2f + vnoise(x * 0.2f, y * 0.2f) * 0.2f, x, y);
      put(bg, x, y, c);
    }
}

Picture make_level_sheet(const Picture &level_picture) {
  Picture sheet = make_level_sheet_template();
  for (int i = 0; i < 224 * 3; ++i) sheet.pal[i] = level_picture.pal[i];
  return sheet;
}

PlaceholderLevel make_placeholder_level() {
  PlaceholderLevel lv;
  // Decor: stone for the border and the wall, a pipe, earth with grass.
  lv.decor = make_picture(kW, kH, 0);
  set_cave_palette(lv.decor);
  paint_terrain(lv.decor, solid, [](int x, int y) {
    return x < 8 || x >= kW - 8 || y < 8 || y >= kH - 8 || (x >= 296 && x < 328);
  });
  for (int y = 8; y < 34; ++y)
    for (int x = 110; x < 130; ++x) put(lv.decor, x, y, dither_index(kCavePipe, 16, 0.85f - std::fabs(x - 119.5f) / 12.f, x, y));
  // the drain grate over the goal cells (pixels 400..439 of row 294)
  for (int x = 400; x < 440; ++x)
    for (int y = 294; y < 300; ++y) put(lv.decor, x, y, (x % 4 == 0 || y == 294) ? kCavePipe + 12 : kCavePipe + 2);

  // Background: a dusky cave with pillars, seen through the decor.
  lv.background = make_picture(384, 256, 0);
  set_cave_palette(lv.background);
  paint_cave_background(lv.background);
  lv.sheet = make_level_sheet(lv.background);

  lv.names = {"runnel", "back1.pcx", "decor1.pcx", "sprite1.pcx"};
  LevelData &s = lv.data;
  s.bomb_stock = 5;
  s.bar_stock = 6;
  s.brick_stock = 40;
  s.required_percent = 60;
  s.time_limit = 30;  // 2160 ticks, about 36 seconds
  s.water_red = 12;
  s.water_green = 34;
  s.water_blue = 60;
  s.sources[0] = {60, 40, -1};
  s.sources[1] = {58, 40, 0};
  s.source_count = 2;
  for (int x = 200; x < 220; ++x) s.goals[s.goal_count++] = {x, 294};
  // the gate in the wall, swinging on its vertical axis
  s.doors[s.door_count++] = {148, 218, 3, {0, 0, 0, 0}};
  // a cork on the slope and a bubble of bars by the gate
  s.doors[s.door_count++] = {68, 146, 0, {0, 0, 0, 0}};
  s.bonuses[s.bonus_count++] = {130, 220, 1, 0};
  s.hard_zones[s.hard_zone_count++] = {195, 294, 225, 311};
  s.arrows[s.arrow_count++] = {210, 280, 0};
  return lv;
}
