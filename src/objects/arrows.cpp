// Ready-step arrows: before play starts, each marked place of the level gets a marker
// where it is in view, or an arrow on the view's edge pointing toward it.
#include "objects/arrows.h"

#include "level/level_setup.h"
#include "objects/panel.h"
#include "level/sprites.h"
#include "objects/visible.h"

namespace {

constexpr int NONE = 8;
constexpr int ARROW_COLUMN = 9;
// Indexed by side x 16 + position bits. Side 1 left-and-below holds 7, which lies beyond
// the seven arrows of the sheet and so draws nothing.
constexpr int DIRECTIONS[32] = {
    2, NONE, 2, NONE, 4, NONE, 3, NONE, 0, NONE, 1, NONE, NONE, NONE, NONE, NONE,
    6, 6, NONE, NONE, 4, 5, NONE, NONE, 0, 7, NONE, NONE, NONE, NONE, NONE, NONE,
};

RecordList<DecorSave, MAX_ARROWS> arrow_sprites = {{}, 0};

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace

void reset_arrows() { arrow_sprites.count = 0; }

int arrow_direction(int side, int bits) {
  // Only sides 0 and 1 have a row in the table; any other side shows no arrow.
  if (side < 0 || side > 1 || bits < 0 || bits > 15) return -1;
  const int v = DIRECTIONS[side * 16 + bits];
  return v >= 0 && v <= 6 ? v : -1;
}

void restore_arrows() {
  for (int i = arrow_sprites.count - 1; i >= 0; --i) restore_decor_sprite(arrow_sprites.items[i]);
  arrow_sprites.count = 0;
}

void draw_arrows() {
  arrow_sprites.count = 0;
  const int n = arrow_count < 0 ? 0 : (arrow_count > MAX_ARROWS ? MAX_ARROWS : arrow_count);
  for (int i = 0; i < n; ++i) {
    const Arrow &a = arrows[i];
    const int px = 2 * a.x;
    const int ty = a.side == 0 ? a.y - 4 : a.y + 36;
    int bits = 0;
    if (px < view_x) bits |= 8;
    if (px > view_x + 224) bits |= 4;
    if (ty < view_y) bits |= 2;
    if (ty > view_y + 168) bits |= 1;
    const int v = arrow_direction(a.side, bits);
    if (v < 0 || list_full(arrow_sprites)) continue;
    const int dx = clamp(px, view_x, view_x + 224);
    const int dy = clamp(a.y, view_y, view_y + 168);
    list_push(arrow_sprites, draw_decor_sprite(global_sprite_cell(ARROW_COLUMN + v, anim_frame), dx, dy,
                                               GLOBAL_SHEET_WIDTH));
  }
}
