// The brick line: the marching dotted line dragged with the brick tool, and the wall of
// small bricks laid along it, one brick every second frame, after the button is released.
#include "objects/brick_line.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "level/level_setup.h"
#include "level/view.h"
#include "objects/panel.h"
#include "objects/tools.h"
#include "shell/config.h"
#include "shell/sound.h"

int brick_line_state = -1;
int brick_line_step = 0;
LinePoint brick_line_start = {0, 0};
LinePoint brick_line_end = {0, 0};
LinePoint brick_line_points[BRICK_LINE_MAX_POINTS];
int brick_line_length = 0;
uint8_t line_dot_saves[LINE_DOT_SLOTS][LINE_DOT_SLOT_BYTES];
int line_dot_phase = 0;

namespace {

// A dot is a white point in a black ring (the panel's white and ink, the same in every
// level's palette of play), so the line stands out on water, rock and sky alike.
constexpr uint8_t DOT_RING = 0xFE;
constexpr uint8_t DOT_CENTRE = 0xFF;
constexpr int DOT_EVERY = 4;          // a dot every fourth step of the line (8 pixels)
constexpr uint8_t SHOWN = 0x00;       // mask value of an opaque decor pixel

// The 4 x 4 brick for columns x - 2 .. x + 1 and rows y - 1 .. y + 2.
constexpr uint8_t BRICK_SHADES[4][4] = {
    {0xCB, 0xCB, 0xCE, 0xD1},
    {0xCE, 0xCE, 0xD1, 0xD4},
    {0xD1, 0xD1, 0xD4, 0xD7},
    {0xD4, 0xD4, 0xD7, 0xDA},
};

// The same brick in the clear look: the panel's four browns (the brick icon's colours, the
// same in every level's palette of play), so a wall never looks like the water on it.
constexpr uint8_t BRICK_CLEAR[4][4] = {
    {0xFD, 0xFD, 0xFD, 0xFA},
    {0xFC, 0xFC, 0xFB, 0xFA},
    {0xFC, 0xFB, 0xFB, 0xFA},
    {0xFA, 0xFA, 0xFA, 0xFA},
};

uint8_t *decor_at(int x, int y) { return decor_base + static_cast<long>(y) * decor_stride + x; }
uint8_t *mask_at(int x, int y) { return mask_base + static_cast<long>(y) * decor_stride + x; }
uint8_t *cell_at(int x, int y) { return schoc_base + static_cast<long>(y) * schoc_stride + x / 2; }

bool layers_ready() { return decor_base != nullptr && mask_base != nullptr && schoc_base != nullptr; }

// Keeps a level point inside the level picture, where every dot and brick around it lies
// within the layers' margins.
LinePoint inside_level(LinePoint p) {
  if (p.x < 0) p.x = 0;
  if (p.y < 0) p.y = 0;
  if (p.x > level_w - 1) p.x = level_w - 1;
  if (p.y > level_h - 1) p.y = level_h - 1;
  return p;
}

} // namespace

void reset_brick_line() {
  brick_line_state = -1;
  brick_line_step = 0;
  brick_line_start = {0, 0};
  brick_line_end = {0, 0};
  brick_line_length = 0;
}

void draw_line_dot(uint8_t *decor, uint8_t *mask, int stride, uint8_t *slot, int colour) {
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      long at = static_cast<long>(j - 1) * stride + (i - 1);
      slot[j * 3 + i] = decor[at];
      slot[9 + j * 3 + i] = mask[at];
      decor[at] = (i == 1 && j == 1) ? DOT_CENTRE : static_cast<uint8_t>(colour);
      mask[at] = SHOWN;
    }
  mark_decor_written(mask - stride - 1, 3, 3,
                     decor_pixel_kind(DOT_CENTRE, SHOWN) | decor_pixel_kind(uint8_t(colour), SHOWN));
}

void erase_line_dot(uint8_t *decor, uint8_t *mask, int stride, const uint8_t *slot) {
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      long at = static_cast<long>(j - 1) * stride + (i - 1);
      decor[at] = slot[j * 3 + i];
      mask[at] = slot[9 + j * 3 + i];
    }
  // What it puts back was on the level before: the view already knows its kinds.
}

void put_brick(uint8_t *decor, uint8_t *mask, uint8_t *cells, int decor_row, int cell_row) {
  const uint8_t(&BRICK)[4][4] = clear_look ? BRICK_CLEAR : BRICK_SHADES;
  uint8_t kinds = 0;
  for (int j = 0; j < 4; ++j) {
    long row = static_cast<long>(j - 1) * decor_row;
    for (int i = 0; i < 4; ++i) {
      decor[row + i - 2] = BRICK[j][i];
      mask[row + i - 2] = SHOWN;
      kinds |= decor_pixel_kind(BRICK[j][i], SHOWN);
    }
    long cell_row_at = static_cast<long>(j - 1) * cell_row;
    cells[cell_row_at - 1] |= CELL_BRICK;
    cells[cell_row_at] |= CELL_BRICK;
  }
  mark_decor_written(mask - decor_row - 2, 4, 4, kinds);
}

void trace_brick_line(int x0, int y0, int x1, int y1, int phase, int erase) {
  const int gx0 = x0 / 2, gy0 = y0 / 2, gx1 = x1 / 2, gy1 = y1 / 2;
  const int sx = gx0 < gx1 ? 1 : -1;
  const int sy = gy0 < gy1 ? 1 : -1;
  const int dx = std::abs(gx1 - gx0);
  const int dy = std::abs(gy1 - gy0);
  const bool along_x = dx > dy;
  int steps = along_x ? dx : dy;
  // The point table holds BRICK_LINE_MAX_POINTS steps; a longer line (only possible from
  // a caller that skipped clamp_line_end) stops there instead of running past the table.
  if (steps > BRICK_LINE_MAX_POINTS) steps = BRICK_LINE_MAX_POINTS;

  int k = line_dot_phase;
  (void)phase;  // the dots march with line_dot_phase; their colours no longer cycle
  int slot = 0;
  int gx = gx0, gy = gy0;
  int e = along_x ? dx / 2 : dy / 2;
  const bool can_touch = layers_ready();
  for (int i = 0; i < steps; ++i) {
    if (along_x) {
      e += dy;
      gx += sx;
      if (e > dx) {
        e -= dx;
        gy += sy;
      }
    } else {
      e += dx;
      gy += sy;
      if (e > dy) {
        e -= dy;
        gx += sx;
      }
    }
    if (k == 0 && slot < LINE_DOT_SLOTS) {
      if (can_touch) {
        uint8_t *decor = decor_at(2 * gx, 2 * gy);
        uint8_t *mask = mask_at(2 * gx, 2 * gy);
        if (erase) {
          erase_line_dot(decor, mask, decor_stride, line_dot_saves[slot]);
        } else {
          draw_line_dot(decor, mask, decor_stride, line_dot_saves[slot], DOT_RING);
        }
      }
      ++slot;
    }
    k = (k - 1) & (DOT_EVERY - 1);
    if (!erase) brick_line_points[i] = {2 * gx, 2 * gy};
  }
  if (erase)
    ++line_dot_phase;
  else
    brick_line_length = steps;
}

LinePoint clamp_line_end(LinePoint start, LinePoint end) {
  const long gx0 = start.x / 2, gy0 = start.y / 2;
  const long ddx = end.x / 2 - gx0, ddy = end.y / 2 - gy0;
  const long most = std::max(std::labs(ddx), std::labs(ddy));
  if (most <= BRICK_LINE_MAX_POINTS) return end;
  // Pull the end back along the line so that the longer axis takes exactly the table's
  // number of steps.
  return {static_cast<int32_t>(2 * (gx0 + ddx * BRICK_LINE_MAX_POINTS / most)),
          static_cast<int32_t>(2 * (gy0 + ddy * BRICK_LINE_MAX_POINTS / most))};
}

void brick_line_begin(int level_x, int level_y) {
  brick_line_state = 0;
  brick_line_step = 0;
  brick_line_start = inside_level({level_x, level_y});
}

void brick_line_release() {
  if (brick_line_state < 0) return;
  if (brick_line_step == 1) {
    brick_line_state = -2;
    trace_brick_line(brick_line_start.x, brick_line_start.y, brick_line_end.x, brick_line_end.y, 0,
                     1);
    brick_line_step = 0;
  } else {
    brick_line_state = -1;
  }
}

bool brick_line_shown() { return brick_line_state >= 0 && brick_line_step == 1; }

void brick_line_erase_shown() {
  if (!brick_line_shown()) return;
  trace_brick_line(brick_line_start.x, brick_line_start.y, brick_line_end.x, brick_line_end.y, 0, 1);
  brick_line_step = 0;  // hidden until this frame's drag draws it again
}

void brick_line_drag(int x, int y) {
  if (brick_line_state < 0) return;
  // A pointer off the picture (possible in the larger display modes) is held at the
  // view's edge, so the line never leaves the level.
  const int px = x < 0 ? 0 : x;
  const int py = y < 0 ? 0 : (y >= VIEW_HEIGHT ? VIEW_HEIGHT - 1 : y);
  LinePoint end = inside_level({view_x + px, view_y + py});
  brick_line_end = clamp_line_end(brick_line_start, end);
  if (x >= VIEW_WIDTH) {
    brick_line_step = 0;
    return;
  }
  brick_line_step = 1;
  trace_brick_line(brick_line_start.x, brick_line_start.y, brick_line_end.x, brick_line_end.y,
                   brick_line_state, 0);
  brick_line_state += 1;
}

void brick_line_lay() {
  if (brick_line_state != -2) return;
  if (brick_line_step < 2 * brick_line_length) {
    if ((brick_line_step & 1) == 0 && brick_halves_left > 0) {
      spend_stock(STOCK_BRICK_HALVES);
      const LinePoint p = brick_line_points[brick_line_step / 2];
      const int x = p.x & ~1;
      if (layers_ready())
        put_brick(decor_at(x, p.y), mask_at(x, p.y), cell_at(x, p.y), decor_stride, schoc_stride);
      play_sound(SOUND_POSE_BRIC);
    } else {
      draw_tool_panel();
    }
    brick_line_step += 1;
    if (brick_halves_left <= 0) {
      brick_line_step = 2 * brick_line_length;
      current_tool = 0;
      draw_tool_panel();
    }
  } else {
    brick_line_state = -1;
  }
}

void brick_line_hide() {
  if (!brick_line_shown()) return;
  trace_brick_line(brick_line_start.x, brick_line_start.y, brick_line_end.x, brick_line_end.y, 0, 1);
}

void brick_line_show() {
  if (!brick_line_shown()) return;
  trace_brick_line(brick_line_start.x, brick_line_start.y, brick_line_end.x, brick_line_end.y,
                   brick_line_state, 0);
}

void draw_pending_bricks(uint8_t *screen, int pitch, int vx, int vy) {
  if (brick_line_state != -2 || screen == nullptr) return;
  const int n = brick_line_length < BRICK_LINE_MAX_POINTS ? brick_line_length : BRICK_LINE_MAX_POINTS;
  for (int i = brick_line_step / 2; i < n; ++i) {
    const LinePoint p = brick_line_points[i];
    const uint8_t colour = (i / 2) % 2 == 0 ? DOT_CENTRE : DOT_RING;
    for (int j = 0; j < 2; ++j)
      for (int k = -1; k < 1; ++k) {
        const int x = (p.x & ~1) + k - vx, y = p.y + j - vy;
        if (x >= 0 && x < VIEW_WIDTH && y >= 0 && y < VIEW_HEIGHT) screen[y * pitch + x] = colour;
      }
  }
}
