// The panel picture, the global sprite sheet, the level sheet template and the
// window icon: everything drawn in the panel colours 224..255.
#include <cmath>

#include "art.h"
#include "sheet_template.h"

namespace {

constexpr float kPi = 3.14159265f;

void put_c(Picture &p, int ox, int oy, int x, int y, int c) {
  if (x < 0 || y < 0 || x > 31 || y > 31) return;  // stay inside the cell
  put(p, ox + x, oy + y, c);
}

// Outline every sprite of a 32 x 32 cell with ink.
void ink_cell(Picture &p, int col, int row) { outline_rect(p, col * 32, row * 32, 32, 32, kInk); }

// A small metal bomb, centred at (cx, cy) inside a cell.
void draw_bomb_body(Picture &p, int ox, int oy, float cx, float cy, float r) {
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float dx = (x + 0.5f - cx) / r, dy = (y + 0.5f - cy) / r;
      float d2 = dx * dx + dy * dy;
      if (d2 > 1.f) continue;
      float nz = std::sqrt(1.f - d2);
      float light = -dx * 0.5f - dy * 0.6f + nz * 0.6f;
      int c = dither_index(kSteel0, 5, 0.1f + light * 0.8f, x, y);
      put_c(p, ox, oy, x, y, c);
    }
  // highlight
  put_c(p, ox, oy, static_cast<int>(cx - r * 0.45f), static_cast<int>(cy - r * 0.5f), kSteel0 + 7);
  put_c(p, ox, oy, static_cast<int>(cx - r * 0.45f) + 1, static_cast<int>(cy - r * 0.5f), kSteel0 + 6);
  put_c(p, ox, oy, static_cast<int>(cx - r * 0.45f), static_cast<int>(cy - r * 0.5f) + 1, kSteel0 + 6);
}

void draw_spark(Picture &p, int ox, int oy, int x, int y, int phase) {
  static const int cols[4] = {kWhite, kGold0 + 3, kGold0 + 2, kRed0 + 3};
  put_c(p, ox, oy, x, y, kWhite);
  int len = 1 + (phase % 3);
  for (int k = 1; k <= len; ++k) {
    int c = cols[(k + phase) % 4];
    if ((phase & 1) == 0) {
      put_c(p, ox, oy, x + k, y, c);
      put_c(p, ox, oy, x - k, y, c);
      put_c(p, ox, oy, x, y + k, c);
      put_c(p, ox, oy, x, y - k, c);
    } else {
      put_c(p, ox, oy, x + k, y + k, c);
      put_c(p, ox, oy, x - k, y - k, c);
      put_c(p, ox, oy, x + k, y - k, c);
      put_c(p, ox, oy, x - k, y + k, c);
    }
  }
}

// A little hash for repeatable noise.
uint32_t hash3(int a, int b, int c) {
  uint32_t h = static_cast<uint32_t>(a) * 374761393u + static_cast<uint32_t>(b) * 668265263u +
               static_cast<uint32_t>(c) * 2147483647u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Growing bar: row k shows the post from pixel row 2k down to 31 in columns 14..17.
void draw_bar_cell(Picture &p, int ox, int oy, int k) {
  static const int shade[4] = {kSteel0 + 6, kSteel0 + 5, kSteel0 + 3, kSteel0 + 2};
  for (int y = 2 * k; y < 32; ++y)
    for (int i = 0; i < 4; ++i) {
      int c = shade[i];
      if ((y - 2 * k) % 8 == 7 && i > 0) c = kSteel0 + 1;  // rivet joints
      put_c(p, ox, oy, 14 + i, y, c);
    }
  // bright cap on the growing end
  put_c(p, ox, oy, 14, 2 * k, kWhite);
  put_c(p, ox, oy, 15, 2 * k, kSteel0 + 7);
  put_c(p, ox, oy, 16, 2 * k, kSteel0 + 6);
  put_c(p, ox, oy, 17, 2 * k, kSteel0 + 4);
}

void draw_fuse_bomb_cell(Picture &p, int ox, int oy, int frame) {
  draw_bomb_body(p, ox, oy, 15.5f, 20.f, 9.5f);
  // cap
  for (int y = 8; y < 12; ++y)
    for (int x = 13; x < 19; ++x) put_c(p, ox, oy, x, y, x < 15 ? kSteel0 + 5 : kSteel0 + 3);
  // fuse: a curved cord up and to the right
  int tipx = 0, tipy = 0;
  for (int i = 0; i <= 10; ++i) {
    float t = i / 10.f;
    int x = static_cast<int>(17 + t * 7);
    int y = static_cast<int>(8 - std::sin(t * kPi) * 4 - t * 3);
    put_c(p, ox, oy, x, y, (i & 1) ? kBrown0 + 3 : kBrown0 + 2);
    tipx = x;
    tipy = y;
  }
  draw_spark(p, ox, oy, tipx, tipy - 1, frame);
  // embers flying off the spark
  for (int k = 0; k < 3; ++k) {
    uint32_t h = hash3(frame, k, 17);
    put_c(p, ox, oy, tipx + static_cast<int>(h % 7) - 3, tipy - 2 - static_cast<int>((h >> 4) % 4),
          (h >> 8) & 1 ? kGold0 + 3 : kRed0 + 3);
  }
}

// Explosion row t: t = 15 is the first flash, t = 0 the last wisp of smoke.
void draw_explosion_cell(Picture &p, int ox, int oy, int t) {
  float age = (15 - t) / 15.f;  // 0 .. 1
  float radius = 5.f + age * 10.5f;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float dx = x + 0.5f - 16.f, dy = y + 0.5f - 16.f;
      float n = (hash3(x / 2, y / 2, 3) % 100) / 100.f;
      float d = std::sqrt(dx * dx + dy * dy) / radius + (n - 0.5f) * 0.35f;
      if (d > 1.f) continue;
      int c;
      if (age < 0.55f) {
        float heat = (1.f - d) * (1.f - age * 1.2f) + 0.25f;
        if (heat > 0.85f) c = kWhite;
        else if (heat > 0.7f) c = kGold0 + 3;
        else if (heat > 0.55f) c = kGold0 + 2;
        else if (heat > 0.4f) c = kRed0 + 3;
        else if (heat > 0.25f) c = kRed0 + 2;
        else c = kRed0 + 1;
      } else {
        // smoke thins out: dithered away as it ages
        float keep = (1.12f - age) * 2.2f - d * 0.4f;
        if (keep * 16.f < bayer(x, y) + 0.5f) continue;
        c = d < 0.4f && age < 0.75f ? kRed0 + 1 : (d < 0.7f ? kSteel0 + 3 : kSteel0 + 2);
      }
      put_c(p, ox, oy, x, y, c);
    }
  // flying sparks
  if (age < 0.8f) {
    for (int k = 0; k < 8; ++k) {
      float a = k * kPi / 4 + 0.3f;
      float r = 6 + age * 18;
      put_c(p, ox, oy, static_cast<int>(16 + std::cos(a) * r), static_cast<int>(16 + std::sin(a) * r),
            k & 1 ? kGold0 + 3 : kWhite);
    }
  }
}

// A glassy bubble of the bonus and arrow markers; bob moves it up and down.
void draw_bubble(Picture &p, int ox, int oy, int bob, int frame) {
  float cx = 16.f, cy = 16.f + bob;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      float d = std::sqrt(dx * dx + dy * dy);
      if (d > 13.5f) continue;
      if (d > 12.f) {
        put_c(p, ox, oy, x, y, dy < 0 ? kBlue0 + 4 : kBlue0 + 2);
      } else if (((x + y) & 1) == 0 && d > 9.f) {
        put_c(p, ox, oy, x, y, kBlue0 + 3);
      }
    }
  // glint travelling round the top left
  float a = kPi * (1.1f + 0.35f * std::sin(frame * 2 * kPi / 16));
  int gx = static_cast<int>(cx + std::cos(a) * 9), gy = static_cast<int>(cy + std::sin(a) * 9);
  put_c(p, ox, oy, gx, gy, kWhite);
  put_c(p, ox, oy, gx + 1, gy, kBlue0 + 5);
  put_c(p, ox, oy, gx, gy + 1, kBlue0 + 5);
}

void draw_star(Picture &p, int ox, int oy, float cx, float cy, float r, float turn) {
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      float d = std::sqrt(dx * dx + dy * dy);
      float a = std::atan2(dy, dx) + turn;
      float lim = r * (0.5f + 0.5f * std::pow(std::fabs(std::cos(a * 2.5f)), 3.f));
      if (d <= lim) put_c(p, ox, oy, x, y, d < lim * 0.5f ? kGold0 + 3 : kGold0 + 2);
    }
}

void draw_drop(Picture &p, int ox, int oy, float cx, float cy, float r) {
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
      bool in = dx * dx + dy * dy <= r * r;
      if (dy < 0 && dy > -2.2f * r) in = in || std::fabs(dx) <= r * (1.f + dy / (2.2f * r)) * 0.9f;
      if (!in) continue;
      float t = 0.3f + (-dx - dy) / (3 * r);
      put_c(p, ox, oy, x, y, dither_index(kBlue0 + 1, 5, t, x, y));
    }
  put_c(p, ox, oy, static_cast<int>(cx - r * 0.4f), static_cast<int>(cy - r * 0.3f), kWhite);
}

void draw_bricks_icon(Picture &p, int ox, int oy, int x0, int y0) {
  // three bricks in a little wall
  const int bx[3] = {0, 7, 3}, by[3] = {4, 4, 0};
  for (int b = 0; b < 3; ++b)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 7; ++x) {
        int c = (y == 0 || x == 0) ? kBrown0 + 3 : (y == 3 || x == 6 ? kBrown0 + 1 : kBrown0 + 2);
        put_c(p, ox, oy, x0 + bx[b] + x, y0 + by[b] + y, c);
      }
}

// Inside of an arrow pointing right, centred on the origin, in local units.
bool in_arrow(float u, float v) {
  if (u >= -9.f && u <= 1.f && std::fabs(v) <= 3.f) return true;
  if (u >= 1.f && u <= 10.f && std::fabs(v) <= (10.f - u) * 0.95f) return true;
  return false;
}

void draw_arrow_cell(Picture &p, int ox, int oy, int dir, int frame, bool bubble) {
  static const int dxs[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
  static const int dys[8] = {0, -1, -1, -1, 0, 1, 1, 1};
  float ux = static_cast<float>(dxs[dir]), uy = static_cast<float>(dys[dir]);
  float len = std::sqrt(ux * ux + uy * uy);
  ux /= len;
  uy /= len;
  float push = 2.5f * std::sin(frame * 2 * kPi / 16);
  float cx = 16.f + ux * push, cy = 16.f + uy * push;
  if (bubble) draw_bubble(p, ox, oy, 0, frame);
  bool pulse = (frame / 4) % 2 == 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      float rx = x + 0.5f - cx, ry = y + 0.5f - cy;
      float u = rx * ux + ry * uy, v = -rx * uy + ry * ux;
      if (!in_arrow(u * 1.05f, v * 1.05f)) continue;
      // shade across the arrow: light on the side facing up-left
      float side = (-rx - ry) / 12.f;
      int c = dither_index(kGold0, 4, 0.55f + side * 0.6f + (pulse ? 0.15f : 0.f), x, y);
      put_c(p, ox, oy, x, y, c);
    }
}

void draw_bonus_cell(Picture &p, int ox, int oy, int kind, int frame) {
  int bob = static_cast<int>(std::lround(1.5f * std::sin(frame * 2 * kPi / 16)));
  draw_bubble(p, ox, oy, bob, frame);
  int cy = 16 + bob;
  switch (kind) {
    case 0: {  // bombs
      draw_bomb_body(p, ox, oy, 15.5f, cy + 2.f, 6.f);
      put_c(p, ox, oy, 17, cy - 4, kBrown0 + 3);
      put_c(p, ox, oy, 18, cy - 5, kBrown0 + 3);
      draw_spark(p, ox, oy, 19, cy - 6, frame);
      break;
    }
    case 1: {  // bars
      for (int y = cy - 8; y <= cy + 8; ++y)
        for (int x = 14; x < 18; ++x)
          put_c(p, ox, oy, x, y, x == 14 ? kSteel0 + 7 : (x == 17 ? kSteel0 + 3 : kSteel0 + 5));
      for (int x = 13; x < 19; ++x) put_c(p, ox, oy, x, cy - 8, kWhite);
      break;
    }
    case 2: draw_bricks_icon(p, ox, oy, 9, cy - 4); break;
    case 3: draw_star(p, ox, oy, 16.f, cy, 8.f, frame * kPi / 16); break;
    default: draw_drop(p, ox, oy, 16.f, cy + 2.f, 5.f); break;
  }
}

// The pointer arrow with its hot spot at the cell's top-left pixel.
void draw_pointer(Picture &p, int ox, int oy) {
  // rows of the pointer: left edge at 0, width grows then a tail
  static const char *shape[] = {
      "X",         "XX",         "X.X",        "X..X",       "X...X",      "X....X",
      "X.....X",   "X......X",   "X.......X",  "X........X", "X.....XXXXX", "X..X..X",
      "X.X X..X",  "XX  X..X",   "X    X..X",  "      X..X",  "      XXX",
  };
  int rows = static_cast<int>(sizeof(shape) / sizeof(shape[0]));
  for (int y = 0; y < rows; ++y)
    for (int x = 0; shape[y][x]; ++x) {
      char ch = shape[y][x];
      if (ch == 'X') put_c(p, ox, oy, x, y, kInk);
      if (ch == '.') {
        int c = (x + y < 8) ? kWhite : (x + y < 12 ? kBlue0 + 5 : kBlue0 + 4);
        put_c(p, ox, oy, x, y, c);
      }
    }
}

void draw_lift_cell(Picture &p, int ox, int oy, int s) {
  // platform rows 0..5, full width, with a hazard stripe
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 32; ++x) {
      int c;
      if (y == 0) c = kSteel0 + 7;
      else if (y == 5) c = kSteel0 + 2;
      else if (y == 2 || y == 3) c = ((x + y) / 3) % 2 ? kGold0 + 2 : kInk;
      else c = kSteel0 + 5;
      if (x == 0 || x == 31) c = kSteel0 + 1;
      put(p, ox + x, oy + y, c);
    }
  // piston: its foot stays where it was as the platform sinks by s rows
  int bottom = 31 - s;
  for (int y = 6; y <= bottom; ++y)
    for (int x = 12; x < 20; ++x) {
      int c = x == 12 ? kSteel0 + 6 : (x == 19 ? kSteel0 + 2 : (x < 16 ? kSteel0 + 5 : kSteel0 + 4));
      if (y >= bottom - 2) c = kSteel0 + 1;  // foot
      put(p, ox + x, oy + y, c);
    }
  for (int x = 10; x < 22; ++x)
    if (bottom - 1 >= 6) put(p, ox + x, oy + bottom, kSteel0 + 1);
}

void draw_plug_cell(Picture &p, int ox, int oy) {
  // a cork stopper with a ring pull
  for (int y = 8; y < 28; ++y) {
    float t = (y - 8) / 20.f;
    int half = static_cast<int>(11 - t * 3);
    for (int x = 16 - half; x < 16 + half; ++x) {
      float shade = 0.75f - (x - (16 - half)) / (2.f * half) * 0.7f;
      int c = dither_index(kBrown0, 4, shade, x, y);
      if (((hash3(x, y, 5) % 9) == 0)) c = kBrown0;
      put(p, ox + x, oy + y, c);
    }
  }
  for (int x = 5; x < 27; ++x) put(p, ox + x, oy + 8, kBrown0 + 3);
  for (int y = 2; y < 9; ++y)
    for (int x = 12; x < 20; ++x) {
      float dx = x + 0.5f - 16, dy = y + 0.5f - 5;
      float d = std::sqrt(dx * dx + dy * dy);
      if (d <= 4.f && d >= 2.2f) put(p, ox + x, oy + y, dy < 0 ? kSteel0 + 7 : kSteel0 + 4);
    }
}

// Door of axis 0: a floor hatch across the cell (rows 13..18) whose two leaves
// slide apart into the hinge blocks at both ends; axis 1: a wall gate
// (columns 13..18) that slides up into its housing at the top, so water on
// the floor passes under it once it is open. Both keep exactly that footprint
// (every pixel drawn is solid); inside it they are painted steel leaves with a
// lit top edge and a shaded bottom one, panels with a raised seam, bolts, and
// steel housings with hinge knuckles. The panels and bolts slide with the
// leaves.
void draw_door_cell(Picture &p, int ox, int oy, int axis, int r) {
  for (int a = 0; a < 32; ++a) {
    bool housing, leaf;
    int u = 0;  // place on the leaf, 0 at its far end, up to its free edge
    int free_edge = 0;
    if (axis == 0) {
      int len = r <= 7 ? 16 : 16 - (r - 7) * 2;  // each leaf: closed until row 7, then opening
      housing = a < 2 || a > 29;
      bool first = a < len, second = a >= 32 - len;
      leaf = first || second;
      u = first ? a + 16 - len : 31 - a + 16 - len;
      free_edge = 15;
    } else {
      int len = r <= 7 ? 32 : 32 - (r - 7) * 4;  // closed until row 7, then rising
      housing = a < 2;
      leaf = a < len;
      u = a + 32 - len;
      free_edge = 31;
    }
    if (!housing && !leaf) continue;
    for (int b = 13; b <= 18; ++b) {
      const int across = b - 13;  // 0 lit side .. 5 shaded side
      int c;
      if (housing) {
        // Steel block with a hinge knuckle and a bolt head.
        const int along = axis == 0 ? (a < 2 ? a : 31 - a) : a;
        c = across == 0 ? kSteel0 + 7 : across == 5 ? kSteel0 + 1 : kSteel0 + 4 - along;
        if (across == 2 || across == 3) c = along == 1 ? kSteel0 + 6 : kSteel0 + 2;
      } else {
        // Painted leaf: lit edge, body, shaded edge.
        c = across == 0 ? kRed0 + 3 : across == 5 ? kInk : across == 4 ? kRed0 : kRed0 + 2 - (across == 3);
        const int panel = u % 8;
        if (across >= 1 && across <= 4) {
          if (panel == 0) c = kRed0;                // seam, in shadow
          if (panel == 1) c = kRed0 + 3;            // its lit lip
          if ((panel == 3 || panel == 6) && (across == 1 || across == 4))
            c = across == 1 ? kGold0 + 3 : kGold0 + 1;  // bolt heads
        }
        if (u == free_edge) c = across == 0 ? kSteel0 + 7 : kSteel0 + 3;  // steel lip
        if (u == free_edge - 1 && across > 0 && across < 5) c = kSteel0 + 5;
      }
      if (axis == 0) put(p, ox + a, oy + b, c);
      else put(p, ox + b, oy + a, c);
    }
  }
}

// The crater a bomb blows: a round hole of radius about 14.5 whose rim wanders by up to a
// pixel either way, so the cut edge is rough. Its pixels are the hole's mask; they are
// painted as the hole looks: dark inside, the far wall lit, the near one in shadow.
void draw_crater_cell(Picture &p, int ox, int oy) {
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const float dx = x + 0.5f - 16.f, dy = y + 0.5f - 16.f;
      const float d = std::sqrt(dx * dx + dy * dy);
      const float a = std::atan2(dy, dx);
      float rim = 14.5f + 0.55f * std::sin(5 * a + 1.f) + 0.3f * std::sin(9 * a + 2.3f) +
                  0.2f * std::sin(14 * a + 0.4f);
      rim += ((hash3(x, y, 41) % 3) - 1) * 0.3f;
      if (rim < 13.6f) rim = 13.6f;
      if (rim > 15.4f) rim = 15.4f;
      if (d > rim) continue;
      const float toward_light = (dx + dy) / (d + 0.01f);  // +1 at the lower right
      int c;
      if (rim - d < 2.f) c = toward_light > 0.3f ? kBrown0 + 2 : toward_light < -0.3f ? kInk : kBrown0;
      else c = dither_index(kSteel0, 3, 0.15f + 0.4f * (1.f - d / rim) + 0.15f * toward_light * d / rim, x, y);
      put(p, ox + x, oy + y, c);
    }
}

void draw_tool_pointer_cell(Picture &p, int ox, int oy, int tool, int frame) {
  int bob = static_cast<int>(std::lround(1.5f * std::sin(frame * 2 * kPi / 16)));
  if (tool == 1) {
    for (int y = 12 + bob; y < 28 + bob; ++y)
      for (int x = 20; x < 24; ++x)
        put_c(p, ox, oy, x, y, x == 20 ? kSteel0 + 7 : (x == 23 ? kSteel0 + 2 : kSteel0 + 5));
    for (int x = 19; x < 25; ++x) put_c(p, ox, oy, x, 12 + bob, kWhite);
  } else if (tool == 2) {
    draw_bomb_body(p, ox, oy, 22.f, 22.f + bob, 6.f);
    put_c(p, ox, oy, 24, 15 + bob, kBrown0 + 3);
    put_c(p, ox, oy, 25, 14 + bob, kBrown0 + 3);
    draw_spark(p, ox, oy, 26, 13 + bob, frame);
  } else {
    draw_bricks_icon(p, ox, oy, 15, 18 + bob);
    if ((frame / 4) % 2 == 0) put_c(p, ox, oy, 17, 18 + bob, kWhite);
  }
  outline_rect(p, ox + 12, oy + 8, 20, 24, kInk);
  draw_pointer(p, ox, oy);
}

}  // namespace

void set_panel_palette(Picture &p) {
  set_ramp(p, kSteel0, 8, {22, 26, 38}, {222, 228, 240});
  set_ramp3(p, kBlue0, 6, {8, 24, 80}, {36, 110, 210}, {200, 240, 255});
  set_ramp(p, kRed0, 4, {96, 14, 12}, {252, 136, 52});
  set_ramp(p, kGold0, 4, {150, 96, 12}, {255, 246, 170});
  set_ramp(p, kGreen0, 4, {12, 72, 34}, {160, 244, 128});
  set_ramp(p, kBrown0, 4, {72, 40, 22}, {222, 156, 96});
  set_color(p, kInk, {10, 10, 16});
  set_color(p, kWhite, {255, 255, 255});
}

Picture make_global_sheet() {
  Picture p = make_picture(640, 512, 0);
  set_panel_palette(p);
  for (int r = 0; r < 16; ++r) {
    draw_bar_cell(p, 19 * 32, r * 32, r);
    draw_fuse_bomb_cell(p, 17 * 32, r * 32, r);
    ink_cell(p, 17, r);
    draw_explosion_cell(p, 18 * 32, r * 32, r);
    for (int kind = 0; kind < 5; ++kind) {
      draw_bonus_cell(p, (4 + kind) * 32, r * 32, kind, r);
      ink_cell(p, 4 + kind, r);
    }
    // Columns 9..16: arrows pointing left, up-left, up, up-right, right,
    // down-right, down, down-left. Bonus kinds 5..7 share columns 9..11, so
    // the arrows sit in the same bubble as the bonuses and read as both.
    for (int dir = 0; dir < 8; ++dir) {
      draw_arrow_cell(p, (9 + dir) * 32, r * 32, dir, r, true);
      ink_cell(p, 9 + dir, r);
    }
  }
  return p;
}

Picture make_level_sheet_template() {
  Picture p = make_picture(320, 512, 0);
  set_panel_palette(p);
  for (int s = 0; s < 16; ++s) draw_lift_cell(p, 0, s * 32, s);
  draw_plug_cell(p, 32, 0);
  ink_cell(p, 1, 0);
  draw_pointer(p, 32, 32);
  draw_crater_cell(p, 32, 64);
  for (int r = 0; r < 16; ++r) {
    draw_door_cell(p, 64, r * 32, 0, r);
    draw_door_cell(p, 96, r * 32, 1, r);
    for (int tool = 1; tool <= 3; ++tool) draw_tool_pointer_cell(p, (6 + tool) * 32, r * 32, tool, r);
  }
  return p;
}

void recolor_picture(Picture &p, const uint8_t map[256]) {
  for (uint8_t &v : p.px)
    if (v != 0) v = map[v];
}

Picture make_icon() {
  Picture p = make_picture(32, 32, 0);
  set_panel_palette(p);
  draw_drop(p, 0, 0, 16.f, 20.f, 9.f);
  outline_rect(p, 0, 0, 32, 32, kInk);
  return p;
}

Picture make_small_icon() {
  Picture p = make_picture(16, 16, 0);
  set_panel_palette(p);
  draw_drop(p, 0, 0, 8.f, 10.f, 4.6f);
  outline_rect(p, 0, 0, 16, 16, kInk);
  return p;
}
