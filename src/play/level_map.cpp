// The level's map: the whole level over the view, with its sources, drains and the view's
// frame marked; a click on it moves the view there. Keys jump the view to the next drain
// and the next source.
#include "play/level_map.h"

#include <cstdint>
#include <cstdlib>

#include "level/level_setup.h"
#include "level/view.h"
#include "level/water.h"
#include "shell/frame.h"
#include "shell/input.h"

int map_open = 0;
int map_press_taken = 0;
int jump_drain = -1;
int jump_source = -1;

namespace {

// The panel's colours, the same in every level's palette of play.
constexpr uint8_t MAP_WHITE = 255, MAP_INK = 254, MAP_DRAIN = 249, MAP_WATER = 0xDC;
constexpr int MAP_MAX_W = VIEW_WIDTH - 8, MAP_MAX_H = VIEW_HEIGHT - 8;
// Records closer than this (level pixels) to the last one jumped to belong to the same
// drain or source and are passed over.
constexpr int JUMP_APART = 24;

uint8_t *target = nullptr;  // the picture the overlay is drawn into

void put(int x, int y, uint8_t c) {
  if (x >= 0 && x < VIEW_WIDTH && y >= 0 && y < VIEW_HEIGHT) target[y * PICTURE_WIDTH + x] = c;
}

// Level pixel to map pixel.
int map_x(const MapRect &r, int x) { return r.x + static_cast<int>(int64_t(x) * r.w / level_w); }
int map_y(const MapRect &r, int y) { return r.y + static_cast<int>(int64_t(y) * r.h / level_h); }

bool far_apart(int x0, int y0, int x1, int y1) { return std::abs(x0 - x1) > JUMP_APART || std::abs(y0 - y1) > JUMP_APART; }

// The next record after `current` (cyclically) that lies apart from it; the first record
// when none was jumped to yet. Records are (x in map cells, y in rows).
template <typename Record>
int next_apart(const Record *records, int count, int current) {
  if (count <= 0) return -1;
  if (current < 0 || current >= count) return 0;
  for (int k = 1; k < count; ++k) {
    const int i = (current + k) % count;
    if (far_apart(2 * records[i].x, records[i].y, 2 * records[current].x, records[current].y)) return i;
  }
  return current;
}

}  // namespace

MapRect level_map_rect(int w, int h) {
  MapRect r{0, 0, 0, 0};
  if (w <= 0 || h <= 0) return r;
  if (int64_t(w) * MAP_MAX_H > int64_t(h) * MAP_MAX_W) {
    r.w = MAP_MAX_W;
    r.h = static_cast<int>(int64_t(h) * MAP_MAX_W / w);
  } else {
    r.h = MAP_MAX_H;
    r.w = static_cast<int>(int64_t(w) * MAP_MAX_H / h);
  }
  if (r.w < 1) r.w = 1;
  if (r.h < 1) r.h = 1;
  r.x = (VIEW_WIDTH - r.w) / 2;
  r.y = (VIEW_HEIGHT - r.h) / 2;
  return r;
}

void reset_level_map() {
  map_open = 0;
  map_press_taken = 0;
  jump_drain = jump_source = -1;
}

void level_map_input() {
  if (map_pressed) map_open = map_open ? 0 : 1;
  const int goals = level_data.goal_count < MAX_GOALS ? level_data.goal_count : MAX_GOALS;
  const int sources = level_data.source_count < MAX_SOURCES ? level_data.source_count : MAX_SOURCES;
  if (drain_pressed && goals > 0) {
    jump_drain = next_apart(level_data.goals, goals, jump_drain);
    centre_view_on(2 * level_data.goals[jump_drain].x, level_data.goals[jump_drain].y);
  }
  if (source_pressed && sources > 0) {
    jump_source = next_apart(level_data.sources, sources, jump_source);
    centre_view_on(2 * level_data.sources[jump_source].x, level_data.sources[jump_source].y);
  }
  if (mouse_buttons == 0) map_press_taken = 0;
  // A press on the view while the map is open belongs to the map: on the map it moves the
  // view there, beside it it only closes the map.
  if (map_open && mouse_buttons == 1 && !map_press_taken && mouse_x >= 0 && mouse_x < VIEW_WIDTH &&
      mouse_y >= 0 && mouse_y < VIEW_HEIGHT) {
    const MapRect r = level_map_rect(level_w, level_h);
    if (r.w > 0 && mouse_x >= r.x && mouse_x < r.x + r.w && mouse_y >= r.y && mouse_y < r.y + r.h)
      centre_view_on(static_cast<int>(int64_t(mouse_x - r.x) * level_w / r.w),
                     static_cast<int>(int64_t(mouse_y - r.y) * level_h / r.h));
    map_open = 0;
    map_press_taken = 1;
  }
}

void draw_level_map_overlay(uint8_t *screen) {
  if (!map_open || level_w <= 0 || level_h <= 0 || screen == nullptr) return;
  target = screen;
  const MapRect r = level_map_rect(level_w, level_h);
  // A frame of ink and white round the map.
  for (int y = r.y - 3; y < r.y + r.h + 3; ++y)
    for (int x = r.x - 3; x < r.x + r.w + 3; ++x) {
      const bool ring = x == r.x - 2 || x == r.x + r.w + 1 || y == r.y - 2 || y == r.y + r.h + 1;
      put(x, y, ring ? MAP_WHITE : MAP_INK);
    }
  draw_level_map(screen + r.y * PICTURE_WIDTH + r.x, r.w, r.h);
  // The water that moves, a point per drop.
  if (drops)
    for (int i = 0; i < active_drops && i < drop_total; ++i)
      put(map_x(r, 2 * drops[i].x), map_y(r, drops[i].y), MAP_WATER);
  // Drains: green blocks, outlined in ink.
  const int goals = level_data.goal_count < MAX_GOALS ? level_data.goal_count : MAX_GOALS;
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < goals; ++i) {
      const int x = map_x(r, 2 * level_data.goals[i].x), y = map_y(r, level_data.goals[i].y);
      for (int j = -2; j <= 2; ++j)
        for (int k = -2; k <= 2; ++k) {
          const bool inner = j >= -1 && j <= 1 && k >= -1 && k <= 1;
          if (pass == 0 && !inner) put(x + k, y + j, MAP_INK);
          if (pass == 1 && inner) put(x + k, y + j, MAP_DRAIN);
        }
    }
  // Sources: white crosses in ink.
  const int sources = level_data.source_count < MAX_SOURCES ? level_data.source_count : MAX_SOURCES;
  for (int i = 0; i < sources; ++i) {
    const int x = map_x(r, 2 * level_data.sources[i].x), y = map_y(r, level_data.sources[i].y);
    for (int j = -3; j <= 3; ++j)
      for (int k = -3; k <= 3; ++k)
        if (std::abs(j) <= 1 || std::abs(k) <= 1) put(x + k, y + j, MAP_INK);
    for (int d = -2; d <= 2; ++d) {
      put(x + d, y, MAP_WHITE);
      put(x, y + d, MAP_WHITE);
    }
  }
  // The view's frame, white on ink.
  const int fx0 = map_x(r, view_x), fy0 = map_y(r, view_y);
  const int fx1 = map_x(r, view_x + VIEW_WIDTH) - 1, fy1 = map_y(r, view_y + VIEW_HEIGHT) - 1;
  for (int x = fx0; x <= fx1; ++x) {
    put(x, fy0, MAP_WHITE);
    put(x, fy1, MAP_WHITE);
    put(x, fy0 + 1, MAP_INK);
    put(x, fy1 - 1, MAP_INK);
  }
  for (int y = fy0; y <= fy1; ++y) {
    put(fx0, y, MAP_WHITE);
    put(fx1, y, MAP_WHITE);
    if (y > fy0 && y < fy1) {
      put(fx0 + 1, y, MAP_INK);
      put(fx1 - 1, y, MAP_INK);
    }
  }
}
