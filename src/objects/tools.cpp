// The mouse pointer, the choice of tool on the panel, and the bars and bombs placed on
// the playfield, from the click that places them to their lasting mark in the terrain.
#include "objects/tools.h"

#include "level/level_setup.h"
#include "objects/brick_line.h"
#include "objects/panel.h"
#include "level/sprites.h"
#include "objects/visible.h"
#include "shell/input.h"
#include "shell/sound.h"

int current_tool = TOOL_NONE;
int button_was_up = 1;
PlacedTool placed_tools[MAX_PLACED_TOOLS];
int placed_tool_count = 0;
ToolUse tool_uses[MAX_TOOL_USES];
int tool_use_count = 0;

namespace {

DecorSave *cursor_decor = nullptr;
DecorSave *preview_save = nullptr;
// The outline block of the preview: its pixels and mask (32 x 32 each).
uint8_t preview_pixels[SPRITE_SIZE * SPRITE_SIZE];
uint8_t preview_mask[SPRITE_SIZE * SPRITE_SIZE];
constexpr uint8_t PREVIEW_COLOUR = 255;  // the panel's white, in every level's palette
PanelSave *cursor_panel = nullptr;
RecordList<DecorSave, MAX_PLACED_TOOLS> tool_sprites = {{}, 0};

// Sprite sheet places.
constexpr int BAR_COLUMN = 19, FUSE_COLUMN = 17, BLAST_COLUMN = 18;
constexpr int CRATER_COLUMN = 1, CRATER_ROW = 2;

// Panel buttons (screen pixels, inclusive).
constexpr int BUTTON_LEFT = 265, BUTTON_RIGHT = 310;
struct ToolButton {
  int top, bottom, tool, no_sound, select_sound;
};
constexpr ToolButton TOOL_BUTTONS[3] = {
    {65, 106, TOOL_BAR, SOUND_NO_BARRE, SOUND_SELECT_BARRE},
    {112, 149, TOOL_BOMB, SOUND_NO_BOMBE, SOUND_SELECT_BOMBE},
    {155, 192, TOOL_BRICK, SOUND_NO_BRIC, SOUND_SELECT_BRIC},
};

int stock_of(int tool) {
  switch (tool) {
  case TOOL_BAR: return bars_left;
  case TOOL_BOMB: return bombs_left;
  case TOOL_BRICK: return brick_halves_left;
  default: return 0;
  }
}

void choose_tool_on_panel(int y) {
  const int before = current_tool;
  for (const ToolButton &b : TOOL_BUTTONS) {
    if (y < b.top || y > b.bottom) continue;
    if (stock_of(b.tool) > 0) {
      current_tool = b.tool;
    } else {
      play_sound(b.no_sound);
      current_tool = TOOL_NONE;
    }
  }
  draw_tool_panel();
  if (current_tool != before)
    for (const ToolButton &b : TOOL_BUTTONS)
      if (current_tool == b.tool) play_sound(b.select_sound);
}

// Top-left level pixel of the sprite of a bar or bomb placed at screen pixel (x, y).
int placed_x(int x) { return (view_x + x - 16) & ~1; }
int placed_y(int kind, int y) { return kind == TOOL_BAR ? view_y + y - 32 : view_y + y - 16; }

void place(int kind, int x, int y) {
  PlacedTool &t = placed_tools[placed_tool_count++];
  t.kind = kind;
  t.timer = PLACED_TOOL_TIMER;
  t.x = placed_x(x);
  t.y = placed_y(kind, y);
  t.shown = static_cast<int32_t>(PLACED_TOOL_TIMER);
}

// Fills the preview block with a dotted ring round a shape: the pixels outside the shape
// that touch it (4 ways), every other one. `inside` is the shape's mask in its sheet
// (`stride` bytes a row): any value but 0xFF is inside.
// The block is kept for the shape it was made from: a tool stays chosen for many frames, and
// the sheets do not change during a level (reset_tools forgets the block).
const uint8_t *outline_source = nullptr;
bool outline_any = false;

bool make_outline(const uint8_t *inside, int stride) {
  if (inside == nullptr) return false;
  if (inside == outline_source) return outline_any;
  auto in = [&](int i, int j) {
    return i >= 0 && j >= 0 && i < SPRITE_SIZE && j < SPRITE_SIZE && inside[j * stride + i] != 0xFF;
  };
  bool any = false;
  for (int j = 0; j < SPRITE_SIZE; ++j)
    for (int i = 0; i < SPRITE_SIZE; ++i) {
      const bool ring = !in(i, j) && (in(i - 1, j) || in(i + 1, j) || in(i, j - 1) || in(i, j + 1));
      const bool dot = ring && ((i + j) & 1) == 0;
      preview_pixels[j * SPRITE_SIZE + i] = dot ? PREVIEW_COLOUR : 0;
      preview_mask[j * SPRITE_SIZE + i] = dot ? 0x00 : 0xFF;
      any = any || dot;
    }
  outline_source = inside;
  outline_any = any;
  return any;
}

void log_tool_use(int outcome) {
  if (tool_use_count >= MAX_TOOL_USES) return;
  tool_uses[tool_use_count++] = {static_cast<int32_t>(level_ticks), current_tool, outcome};
}

// What use_tool_on_playfield below makes of a press, in its own order of checks.
int outcome_of_press() {
  if (placed_tool_count >= MAX_PLACED_TOOLS) return USE_TABLE_FULL;
  if (current_tool == TOOL_NONE) return USE_NO_TOOL;
  if (current_tool == TOOL_BRICK && brick_line_state != -1) return USE_LINE_BUSY;
  return stock_of(current_tool) > 0 ? USE_DONE : USE_NO_STOCK;
}

void use_tool_on_playfield(int x, int y) {
  log_tool_use(outcome_of_press());
  if (placed_tool_count >= MAX_PLACED_TOOLS) return;
  if (current_tool == TOOL_BAR && bars_left > 0) {
    spend_stock(STOCK_BARS);
    place(TOOL_BAR, x, y);
    if (bars_left == 0) current_tool = TOOL_NONE;
    play_sound(SOUND_POSE_BARRE);
    draw_tool_panel();
  } else if (current_tool == TOOL_BOMB && bombs_left > 0) {
    spend_stock(STOCK_BOMBS);
    place(TOOL_BOMB, x, y);
    if (bombs_left == 0) current_tool = TOOL_NONE;
    play_sound(SOUND_POSE_BOMBE);
    draw_tool_panel();
  } else if (current_tool == TOOL_BRICK && brick_line_state == -1) {
    if (brick_halves_left > 0) brick_line_begin(view_x + x, view_y + y);
  } else if (current_tool == TOOL_NONE || current_tool == TOOL_BRICK) {
    play_sound(SOUND_NO_ACTION);
  }
}

// The timer as the sprite rows read it. Expired entries leave the table together (see
// update_placed_tools), so this is never negative in a draw; the floor keeps a bar's marks
// inside its own sprite should it ever be.
int timer_row_value(float timer) {
  int t = static_cast<int>(timer);
  return t < 0 ? 0 : t;
}

void mark_bar(const PlacedTool &t, int steps) {
  if (!schoc_base) return;
  const int r = t.y + 2 * steps;
  if (r <= 0) return;
  uint8_t *cell = schoc_base + static_cast<long>(r) * schoc_stride + t.x / 2 + 7;
  cell[0] |= CELL_BRICK;
  cell[1] |= CELL_BRICK;
  cell[schoc_stride] |= CELL_BRICK;
  cell[schoc_stride + 1] |= CELL_BRICK;
}

} // namespace

const char *tool_use_outcome_text(int outcome) {
  switch (outcome) {
  case USE_DONE: return "done";
  case USE_NO_TOOL: return "no tool is in hand (none was chosen, or its stock was empty)";
  case USE_NO_STOCK: return "the stock of that tool is empty";
  case USE_LINE_BUSY: return "a brick wall is still being laid (a new line waits until it is done)";
  case USE_TABLE_FULL: return "too many bars and bombs are still at work";
  case USE_LINE_DROPPED: return "the brick line was released off the view";
  default: return "unknown";
  }
}

void reset_tools() {
  tool_use_count = 0;
  current_tool = TOOL_NONE;
  button_was_up = 1;
  placed_tool_count = 0;
  cursor_decor = nullptr;
  cursor_panel = nullptr;
  preview_save = nullptr;
  tool_sprites.count = 0;
  outline_source = nullptr;
}

void handle_tool_mouse(int buttons, int x, int y) {
  if (!buttons) {
    // A line let go of while the pointer is off the view is laid nowhere.
    if (brick_line_state >= 0 && brick_line_step != 1 && tool_use_count > 0 &&
        tool_uses[tool_use_count - 1].tool == TOOL_BRICK)
      tool_uses[tool_use_count - 1].outcome = USE_LINE_DROPPED;
    brick_line_release();
    button_was_up = 1;
  }
  brick_line_erase_shown();
  if (!buttons) return;
  if (button_was_up) {
    if (x >= BUTTON_LEFT && x <= BUTTON_RIGHT) {
      choose_tool_on_panel(y);
    } else if (x >= 0 && x < VIEW_WIDTH && y >= 0 && y < VIEW_HEIGHT) {
      // Only presses on the picture itself count as playfield clicks: in the larger
      // display modes the pointer can stand in the bands around it (negative or too large
      // coordinates), where a placed bar or bomb would lie outside the level.
      use_tool_on_playfield(x, y);
    }
    button_was_up = 0;
  }
  brick_line_drag(x, y);
}

void draw_cursor(int x, int y) {
  cursor_decor = nullptr;
  cursor_panel = nullptr;
  if (y >= VIEW_HEIGHT) return;
  const uint8_t *sprite = current_tool == TOOL_NONE ? level_sprite_cell(1, 1)
                                                    : level_sprite_cell(6 + current_tool, anim_frame);
  if (!sprite) return;
  if (x < VIEW_WIDTH) cursor_decor = draw_decor_sprite(sprite, view_x + x, view_y + y, LEVEL_SHEET_WIDTH);
  cursor_panel = draw_panel_sprite(sprite, x, y);
}

void restore_cursor() {
  restore_panel_sprite(cursor_panel);
  restore_decor_sprite(cursor_decor);
  cursor_panel = nullptr;
  cursor_decor = nullptr;
}

void restore_tool_preview() {
  restore_decor_sprite(preview_save);
  preview_save = nullptr;
}

void draw_tool_preview(int x, int y) {
  preview_save = nullptr;
  if (x < 0 || x >= VIEW_WIDTH || y < 0 || y >= VIEW_HEIGHT) return;
  bool shape = false;
  if (current_tool == TOOL_BAR && bars_left > 0) {
    const uint8_t *bar = global_sprite_cell(BAR_COLUMN, 0);
    shape = bar && make_outline(bar + GLOBAL_MASK_OFFSET, GLOBAL_SHEET_WIDTH);
  } else if (current_tool == TOOL_BOMB && bombs_left > 0) {
    const uint8_t *crater = level_sprite_cell(CRATER_COLUMN, CRATER_ROW);
    shape = crater && make_outline(crater + LEVEL_MASK_OFFSET, LEVEL_SHEET_WIDTH);
  }
  if (!shape) return;
  preview_save = draw_decor_block(preview_pixels, preview_mask, placed_x(x), placed_y(current_tool, y));
}

void advance_placed_tools(bool running) {
  for (int i = 0; i < placed_tool_count; ++i) {
    PlacedTool &tool = placed_tools[i];
    const int t = timer_row_value(tool.timer);
    tool.shown = t;
    if (running) tool.timer -= frame_delta;
    if (tool.kind == TOOL_BAR)
      mark_bar(tool, t / 4);
    else if (tool.kind == TOOL_BOMB && running && t == 15 && sprite_in_view(tool.x, tool.y))
      play_sound(SOUND_EXPLOSE);  // the blast's first picture, heard only when it is in view
  }
}

void restore_placed_tools() {
  for (int i = tool_sprites.count - 1; i >= 0; --i) restore_decor_sprite(tool_sprites.items[i]);
  tool_sprites.count = 0;
}

void draw_placed_tools() {
  tool_sprites.count = 0;
  for (int i = 0; i < placed_tool_count; ++i) {
    const PlacedTool &tool = placed_tools[i];
    const int t = tool.shown;
    if (!sprite_in_view(tool.x, tool.y) || list_full(tool_sprites)) continue;
    const uint8_t *sprite = nullptr;
    if (tool.kind == TOOL_BAR)
      sprite = global_sprite_cell(BAR_COLUMN, t / 4);
    else if (tool.kind == TOOL_BOMB)
      sprite = t > 15 ? global_sprite_cell(FUSE_COLUMN, t % 16) : global_sprite_cell(BLAST_COLUMN, t);
    if (sprite) list_push(tool_sprites, draw_decor_sprite(sprite, tool.x, tool.y, GLOBAL_SHEET_WIDTH));
  }
}

void update_placed_tools() {
  for (int i = 0; i < placed_tool_count; ++i) {
    const PlacedTool &tool = placed_tools[i];
    if (tool.kind == TOOL_BAR && tool.timer <= 0) {
      brick_line_hide();
      stamp_decor_sprite(global_sprite_cell(BAR_COLUMN, 0), tool.x, tool.y);
      brick_line_show();
    } else if (tool.kind == TOOL_BOMB && tool.timer <= 1.0f) {
      brick_line_hide();
      blast_decor(level_sprite_cell(CRATER_COLUMN, CRATER_ROW), tool.x, tool.y);
      brick_line_show();
    }
  }
  brick_line_lay();
  // Entries that ran out in the same frame leave the table together, keeping the order of
  // the others, so no entry is ever drawn with a timer below zero (whose sprite rows do
  // not exist). Each has had its stamp or crater in the loop above.
  int kept = 0;
  for (int i = 0; i < placed_tool_count; ++i)
    if (placed_tools[i].timer > 0) placed_tools[kept++] = placed_tools[i];
  placed_tool_count = kept;
}
