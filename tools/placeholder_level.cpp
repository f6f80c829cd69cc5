// A small playable level made from code, so the whole game can be tried
// before the level set is compiled: level file, decor, background and sheet.
//
// Water from two pipes falls on a sloping ledge, runs off into a basin and
// can reach the drain on the right through a swinging gate in the wall, or
// faster through a crater or over a brick bridge.
#include "placeholder_level.h"

#include <cmath>

#include "art.h"
#include "sheet_template.h"

namespace {

constexpr int kW = 512, kH = 320;

// Level palette 1..191: 1..32 sky, 33..64 far rock, 65..96 earth, 97..112
// grass, 113..128 stone, 129..144 pipes and drain; 192..223 a water ramp for
// viewing the files alone (the game makes its own), 224..255 the panel's.
void level_palette(Picture &p) {
  set_ramp3(p, 1, 32, {10, 20, 50}, {50, 90, 140}, {150, 190, 220});
  set_ramp3(p, 33, 32, {20, 24, 44}, {60, 64, 96}, {130, 130, 160});
  set_ramp3(p, 65, 32, {30, 16, 8}, {110, 70, 36}, {200, 150, 90});
  set_ramp(p, 97, 16, {20, 70, 20}, {150, 230, 90});
  set_ramp(p, 113, 16, {40, 40, 48}, {180, 180, 190});
  set_ramp(p, 129, 16, {30, 50, 40}, {170, 210, 190});
  set_ramp(p, 192, 32, {20, 60, 110}, {90, 170, 230});
  set_panel_palette(p);
}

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

// Where the terrain is solid.
bool solid(int x, int y) {
  if (x < 8 || x >= kW - 8 || y < 8 || y >= kH - 8) return true;
  // the two pipes hanging from the roof (their mouths end above the sources)
  if (y < 34 && ((x >= 52 && x < 68) || (x >= 64 && x < 80))) return true;
  // the ledge under the pipes, sloping down to the right
  if (x < 210) {
    float top = 96 + (x - 8) * 0.18f;
    if (y >= top && y < top + 22) return true;
  }
  // basin floor sloping down to the gate, and the wall with its opening
  if (x < 296 && y >= 228 + (x - 8) * 22 / 288.f) return true;
  if (x >= 296 && x < 328) {
    if (y >= 150 && y < 218) return true;
    if (y >= 250) return true;
  }
  // right hall: the floor runs down to the drain, then up to the far wall
  if (x >= 328 && x < 420 && y >= 250 + (x - 328) * 30 / 92.f) return true;
  if (x >= 420 && x < 460 && y >= 280) return true;
  if (x >= 460 && y >= 280 - (x - 460) * 0.6f) return true;
  return false;
}

}  // namespace

PlaceholderLevel make_placeholder_level() {
  PlaceholderLevel lv;
  // Decor.
  lv.decor = make_picture(kW, kH, 0);
  level_palette(lv.decor);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (!solid(x, y)) continue;
      int depth = 0;
      while (depth < 12 && solid(x, y - depth - 1)) ++depth;
      float n = vnoise(x * 0.15f, y * 0.15f);
      int c;
      bool border = x < 8 || x >= kW - 8 || y < 8 || y >= kH - 8;
      if (border || (x >= 296 && x < 328)) {
        // stone
        int bx = (x + ((y / 8) % 2) * 8) % 16, by = y % 8;
        float t = 0.35f + n * 0.35f;
        if (bx == 0 || by == 0) t = 0.12f;
        if (bx == 1 || by == 1) t = 0.75f;
        c = dither_index(113, 16, t, x, y);
      } else if (y < 34) {
        // pipes
        int px = x < 66 ? x - 52 : x - 64;
        c = dither_index(129, 16, 0.85f - std::fabs(px - 5.f) / 9.f, x, y);
      } else if (depth < 3 && !solid(x, y - depth - 1)) {
        c = dither_index(97, 16, 0.8f - depth * 0.25f + n * 0.2f, x, y);  // grass
      } else {
        c = dither_index(65, 32, 0.65f - depth * 0.03f + (n - 0.5f) * 0.4f, x, y);
        if (h2(x / 3, y / 3) % 37 == 0) c = 118;  // pebbles
      }
      put(lv.decor, x, y, c);
    }
  // the drain grate over the goal cells (pixels 420..459 of row 280 and below)
  for (int x = 418; x < 462; ++x)
    for (int y = 276; y < 286; ++y) {
      if (y < 278 || (x % 4 == 0)) put(lv.decor, x, y, 129 + 12);
      else if (y >= 280) put(lv.decor, x, y, 129 + 3);
      else put(lv.decor, x, y, 0);
    }

  // Background: a dusky cave with pillars, seen through the decor.
  const int UW = 384, UH = 256;
  lv.background = make_picture(UW, UH, 0);
  level_palette(lv.background);
  for (int y = 0; y < UH; ++y)
    for (int x = 0; x < UW; ++x) {
      float t = 0.15f + 0.6f * y / UH + (vnoise(x * 0.03f, y * 0.05f) - 0.5f) * 0.2f;
      int c = dither_index(1, 32, t, x, y);
      float pillar = std::sin(x * 0.045f) + 0.5f * std::sin(x * 0.11f + 1.3f);
      if (pillar > 1.05f) c = dither_index(33, 32, 0.3f + (pillar - 1.05f) * 1.2f + vnoise(x * 0.2f, y * 0.2f) * 0.2f, x, y);
      put(lv.background, x, y, c);
    }
  // Sprite sheet: the template in the panel colours with this level's palette.
  lv.sheet = make_level_sheet_template();
  level_palette(lv.sheet);

  LevelSpec &s = lv.spec;
  s.spare_name = "runnel";
  s.under_name = "back1.pcx";
  s.sdecor_name = "decor1.pcx";
  s.level_sprite_name = "sprite1.pcx";
  s.bomb_stock = 5;
  s.bar_stock = 6;
  s.brick_stock = 40;
  s.required_percent = 60;
  s.time_limit = 30;  // 2160 ticks, about 36 seconds
  s.water_red = 12;
  s.water_green = 34;
  s.water_blue = 60;
  s.sources = {{30, 40, -1}, {36, 40, 0}};
  for (int x = 210; x < 230; ++x) s.goals.push_back({x, 280});
  // the gate in the wall, swinging on its vertical axis
  s.doors.push_back({148, 218, 3, {0, 0, 0, 0}});
  // a plug on the ledge and a bonus of bars in the basin
  s.doors.push_back({50, 99, 0, {0, 0, 0, 0}});
  s.bonuses.push_back({132, 232, 1, 0});
  s.hard_zones.push_back({205, 278, 235, 300});
  s.arrows.push_back({220, 246, 0});
  return lv;
}
