// Bonuses: animated pick-ups that burst when water reaches them and add bombs, bars or
// bricks to the player's stock, each up to its cap.
#include "objects/bonuses.h"

#include "level/level_setup.h"
#include "objects/panel.h"
#include "level/sprites.h"
#include "objects/visible.h"
#include "shell/random.h"
#include "shell/sound.h"

namespace {

constexpr int BONUS_COLUMN = 4;  // + kind
// Last state that still draws the flying copies: at 98 they are 6 * 98 = 588 pixels out on each
// axis.
constexpr int COPIES_UNTIL = 98;

RecordList<DecorSave, MAX_BONUSES> waiting_sprites = {{}, 0};
RecordList<DecorSave, 4 * MAX_BONUSES> copy_sprites = {{}, 0};

int bonuses_in_table() {
  return bonus_count < 0 ? 0 : (bonus_count > MAX_BONUSES ? MAX_BONUSES : bonus_count);
}



const uint8_t *bonus_sprite(int kind) {
  // Kinds outside the sheet's bonus columns have no sprite and are not drawn.
  if (kind < 0 || kind > 15) return nullptr;
  return global_sprite_cell(BONUS_COLUMN + kind, anim_frame);
}

} // namespace

void reset_bonuses() { waiting_sprites.count = copy_sprites.count = 0; }

void apply_bonus(int kind) {
  // The generator is advanced for kind 7 alone; the remainder turns it into one of the three stock
  // kinds below.
  if (kind == 7) kind = gameplay_random() % 3;
  switch (kind) {
  case 0: raise_stock(STOCK_BOMBS, 25, MAX_BOMB_STOCK); break;
  case 1: raise_stock(STOCK_BARS, 25, MAX_BAR_STOCK); break;
  case 2: raise_stock(STOCK_BRICK_HALVES, 75, MAX_BRICK_HALVES); break;
  default: return;  // kinds 3 to 6 (and any other) burst without an effect
  }
  draw_tool_panel();
}

void update_bonuses() {
  const int n = bonuses_in_table();
  for (int i = 0; i < n; ++i) {
    Bonus &b = bonuses[i];
    if (b.state == 0) {
      // Tests the two middle columns of the 16-cell-wide sprite, 16 rows down. A drop in an empty
      // cell reads 0x80 and triggers; so does a brick at 0x41, while a bare 0x40 does not.
      if (collision_cell(b.x + 7, b.y + 16) > 0x40 || collision_cell(b.x + 8, b.y + 16) > 0x40) b.state = BONUS_TOUCHED;
    } else if (b.state == BONUS_TOUCHED) {
      play_sound(SOUND_BONUS);
      apply_bonus(b.kind);
      // Leaving BONUS_TOUCHED at once makes the sound and the effect happen a single time.
      b.state = 2;
    } else if (b.state > BONUS_TOUCHED && b.state < BONUS_FINAL) {
      b.state += 1;
    }
  }
}

void restore_bonuses() {
  // Undone in reverse of drawing, copies before waiting sprites, because a later save may hold
  // pixels of an earlier sprite it overlapped.
  for (int i = copy_sprites.count - 1; i >= 0; --i) restore_decor_sprite(copy_sprites.items[i]);
  for (int i = waiting_sprites.count - 1; i >= 0; --i) restore_decor_sprite(waiting_sprites.items[i]);
  copy_sprites.count = waiting_sprites.count = 0;
}

void draw_bonuses() {
  // Drops the old saves without putting them back, so restore_bonuses must run between two draws
  // or the sprites stay in the decor.
  copy_sprites.count = waiting_sprites.count = 0;
  const int n = bonuses_in_table();
  for (int i = 0; i < n; ++i) {
    const Bonus &b = bonuses[i];
    if (b.state != 0 || !sprite_in_view(2 * b.x, b.y) || list_full(waiting_sprites)) continue;
    list_push(waiting_sprites, draw_decor_sprite(bonus_sprite(b.kind), 2 * b.x, b.y, GLOBAL_SHEET_WIDTH));
  }
  for (int i = 0; i < n; ++i) {
    const Bonus &b = bonuses[i];
    if (b.state < 1 || b.state > COPIES_UNTIL) continue;
    // The four copies move apart diagonally, 6 pixels per state: state 10 puts them 60 pixels from
    // the bonus on both axes.
    const int s = 6 * b.state;
    const int places[4][2] = {{2 * b.x - s, b.y - s}, {2 * b.x - s, b.y + s}, {2 * b.x + s, b.y - s},
                              {2 * b.x + s, b.y + s}};
    for (const auto &p : places)
      if (sprite_in_view(p[0], p[1]) && !list_full(copy_sprites))
        list_push(copy_sprites, draw_decor_sprite(bonus_sprite(b.kind), p[0], p[1], GLOBAL_SHEET_WIDTH));
  }
}
