// The panel beside the playfield: the digit fonts, the clock that advances the level's
// time and water release, the status block, the ready-step images and the tool icons.
#include "objects/panel.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "level/level_setup.h"
#include "objects/tools.h"
#include "shell/config.h"
#include "shell/sound.h"

namespace {

// Copies the non-zero pixels of a w x h glyph at (gx, gy) of the panel picture to (x, y);
// a glyph that would not lie wholly inside the picture is left out.
void put_glyph(int gx, int gy, int w, int h, int x, int y) {
  if (desktop == nullptr || x < 0 || y < 0) return;
  const long to = long(y) * DESKTOP_WIDTH + x;
  if (to + long(h - 1) * DESKTOP_WIDTH + w > long(DESKTOP_BYTES)) return;
  const uint8_t *src = desktop + gy * DESKTOP_WIDTH + gx;
  uint8_t *dst = desktop + to;
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      const uint8_t v = src[j * DESKTOP_WIDTH + i];
      if (v != 0) dst[j * DESKTOP_WIDTH + i] = v;
    }
}

}  // namespace

void draw_small_digits(int x, int y, const char *text) {
  for (; *text; text++, x += 6) {
    const char c = *text;
    int glyph = -1;
    if (c == ' ') glyph = 0;
    else if (c == 'P') glyph = 10;
    else if (c >= '0' && c <= '9') glyph = c - '0';
    // The font holds digits and the percent sign only; anything else leaves a gap.
    if (glyph >= 0) put_glyph(6 * glyph, 176, 6, 8, x, y);
  }
}

void draw_big_digits(int x, int y, const char *text) {
  for (; *text; text++, x += 12) {
    const char c = *text;
    if (c == 'P') put_glyph(108, 168, 12, 16, x, y);
    else if (c >= '0' && c <= '9') put_glyph(12 * (c - '0'), 184, 12, 16, x, y);
  }
}

// ---- The clock, the status block and the tool icons ----

float level_ticks = 0;
float anim_clock = 0;
int anim_frame = 0;
int enough_water_played = 0;
int ready_blink_short = 0;
int ready_blink_long = 0;

namespace {

// Where the panel picture keeps its images (desktop pixels) and where they are shown.
constexpr int STATUS_W = 64, STATUS_H = 54;
constexpr int STATUS_FIRST_X = 64, STATUS_SECOND_X = 0, STATUS_Y = 6;
constexpr int READY_W = 64, READY_H = 18;
constexpr int READY_FIRST_X = 128, READY_SECOND_X = 192, READY_Y = 6;
constexpr int CARD_W = 64, CARD_H = 32;
constexpr int TIME_CARD_X = 128, PERCENT_CARD_X = 192, CARD_Y = 28;
constexpr int SHOWN_X = 256;
constexpr int ICON_NORMAL_X = 128, ICON_SELECTED_X = 192;

struct ToolIcon {
  int y, h, tool;
};
constexpr ToolIcon TOOL_ICONS[3] = {{64, 43, 1}, {111, 39, 2}, {154, 39, 3}};

// Copies a block of the panel picture onto another place of it. Blocks that would leave
// the picture are not copied.
void copy_panel_block(int sx, int sy, int dx, int dy, int w, int h) {
  if (!desktop) return;
  if (sx < 0 || sy < 0 || dx < 0 || dy < 0 || sx + w > DESKTOP_WIDTH || dx + w > DESKTOP_WIDTH ||
      sy + h > DESKTOP_ROWS || dy + h > DESKTOP_ROWS)
    return;
  for (int r = 0; r < h; ++r)
    std::memmove(desktop + (dy + r) * DESKTOP_WIDTH + dx, desktop + (sy + r) * DESKTOP_WIDTH + sx,
                 w);
}

int truncated(float v) { return static_cast<int>(v); }

void advance_anim_clock() {
  anim_clock += 1;
  anim_frame = (truncated(anim_clock) / 4) % 16;
}

void print_small(int x, int y, const char *format, int value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  draw_small_digits(x, y, text);
}

} // namespace

void reset_panel_clock() {
  level_ticks = 0;
  anim_clock = 0;
  anim_frame = 0;
  enough_water_played = 0;
}

void reset_ready_blink() { ready_blink_short = ready_blink_long = 0; }

int remaining_time_shown(int time_limit, int ticks) {
  // The tick on which the time runs out would be one below zero; the small font has no
  // minus sign, so the panel shows 0000 for it.
  long long left = static_cast<long long>(time_limit) - ticks;
  return left < 0 ? 0 : static_cast<int>(left);
}

namespace {

// The time left as minutes and seconds in the clock's well (the clear look): "M:SS" in the
// small digits, the colon two dots in the digits' own colour. Ten minutes or more keep the
// tick count, which the well has room for.
bool print_minutes_seconds(int x, int y, int ticks) {
  const int seconds = (ticks + 59) / 60;
  if (seconds >= 600 || desktop == nullptr) return false;
  char text[8];
  std::snprintf(text, sizeof text, "%d", seconds / 60);
  draw_small_digits(x, y, text);
  std::snprintf(text, sizeof text, "%02d", seconds % 60);
  draw_small_digits(x + 12, y, text);
  // The colour of the digits: the first lit pixel of the font's "8".
  uint8_t ink = 0;
  for (int j = 0; j < 8 && !ink; ++j)
    for (int i = 0; i < 6 && !ink; ++i) ink = desktop[(176 + j) * DESKTOP_WIDTH + 6 * 8 + i];
  for (int j = 2; j <= 5; j += 3) {
    desktop[(y + j) * DESKTOP_WIDTH + x + 8] = ink;
    desktop[(y + j) * DESKTOP_WIDTH + x + 9] = ink;
  }
  return true;
}

}  // namespace

int update_panel(int playing) {
  if (playing) {
    int percent = arrived_percent();
    // The goal reached blinks between the two status images; the clear look keeps it lit.
    const bool lit = percent >= required_percent && (clear_look || (anim_frame & 4) != 0);
    if (!lit)
      copy_panel_block(STATUS_FIRST_X, STATUS_Y, SHOWN_X, STATUS_Y, STATUS_W, STATUS_H);
    else
      copy_panel_block(STATUS_SECOND_X, STATUS_Y, SHOWN_X, STATUS_Y, STATUS_W, STATUS_H);

    apply_release_schedule(truncated(level_ticks));
    level_ticks += 1;

    const int left = remaining_time_shown(time_limit_ticks, truncated(level_ticks));
    if (!clear_look || !print_minutes_seconds(291, 19, left)) print_small(291, 19, "%4d", left);
    print_small(291, 44, "%3dP", percent);

    if (percent >= required_percent && !enough_water_played) {
      enough_water_played = 1;
      play_sound(SOUND_ENOUGH_WATER);
    }
    advance_anim_clock();
  } else {
    copy_panel_block(ready_blink_short < 20 ? READY_FIRST_X : READY_SECOND_X, READY_Y, SHOWN_X,
                     READY_Y, READY_W, READY_H);
    copy_panel_block(ready_blink_long < 105 ? TIME_CARD_X : PERCENT_CARD_X, CARD_Y, SHOWN_X,
                     CARD_Y, CARD_W, CARD_H);
    level_ticks = 0;
    ready_blink_short = (ready_blink_short + 1) % 40;
    ready_blink_long = (ready_blink_long + 1) % 210;
    reset_release_phase();
    enough_water_played = 0;
    advance_anim_clock();
  }
  return truncated(level_ticks) <= time_limit_ticks ? 1 : 0;
}

bool time_over_after(int ticks) {
  float t = level_ticks;
  for (int i = 0; i < ticks; ++i) t += 1;
  return truncated(t) > time_limit_ticks;
}

void show_play_status() {
  const int percent = arrived_percent();
  copy_panel_block(STATUS_FIRST_X, STATUS_Y, SHOWN_X, STATUS_Y, STATUS_W, STATUS_H);
  const int left = remaining_time_shown(time_limit_ticks, truncated(level_ticks));
  if (!clear_look || !print_minutes_seconds(291, 19, left)) print_small(291, 19, "%4d", left);
  print_small(291, 44, "%3dP", percent);
}

void draw_tool_panel() {
  for (const ToolIcon &icon : TOOL_ICONS)
    copy_panel_block(current_tool == icon.tool ? ICON_SELECTED_X : ICON_NORMAL_X, icon.y, SHOWN_X,
                     icon.y, 64, icon.h);
  print_small(299, 99, "%2d", bars_left);
  print_small(299, 142, "%2d", bombs_left);
  print_small(299, 185, "%2d", static_cast<int>((static_cast<long long>(brick_halves_left) + 1) / 2));
}

namespace {

// The time card of the ready step in minutes and seconds (the clear look): "M:SS" in the
// big digits, centred on column 160, the colon two dots in the digits' colour. Ten minutes
// or more keep the tick count.
bool draw_big_minutes_seconds(int ticks) {
  const int seconds = (ticks + 59) / 60;
  if (seconds >= 600 || ticks < 0 || desktop == nullptr) return false;
  char text[8];
  const int x = 160 - (12 + 6 + 24) / 2;
  std::snprintf(text, sizeof text, "%d", seconds / 60);
  draw_big_digits(x, 42, text);
  std::snprintf(text, sizeof text, "%02d", seconds % 60);
  draw_big_digits(x + 18, 42, text);
  uint8_t ink = 0;
  for (int j = 0; j < 16 && !ink; ++j)
    for (int i = 0; i < 12 && !ink; ++i) ink = desktop[(184 + j) * DESKTOP_WIDTH + 12 * 8 + i];
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      desktop[(42 + 4 + j) * DESKTOP_WIDTH + x + 14 + i] = ink;
      desktop[(42 + 11 + j) * DESKTOP_WIDTH + x + 14 + i] = ink;
    }
  return true;
}

}  // namespace

void draw_panel_start_figures() {
  char text[32];
  int n = 0;
  if (!clear_look || !draw_big_minutes_seconds(int(time_limit_ticks))) {
    n = snprintf(text, sizeof text, "%d", int(time_limit_ticks));
    draw_big_digits(160 - 6 * n, 42, text);
  }
  n = snprintf(text, sizeof text, "%dP", int(required_percent));
  draw_big_digits(224 - 6 * n, 42, text);
  snprintf(text, sizeof text, "%2d", int(bars_left));
  draw_small_digits(299, 99, text);
  snprintf(text, sizeof text, "%2d", int(bombs_left));
  draw_small_digits(299, 142, text);
  snprintf(text, sizeof text, "%2d", int((int64_t(brick_halves_left) + 1) / 2));
  draw_small_digits(299, 185, text);
}
