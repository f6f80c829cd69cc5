// Main menu: the eight glow pictures of the menu, its pointer and palette, the glow animation
// and the composition of one menu frame from the item bands.
#include "frontend/menu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/pages.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/input.h"
#include "video/raster.h"

// Loads the menu's pictures and builds each menu frame from them. menu_load fills the shared
// buffers, menu_reset puts out the glow, and menu_draw then steps item_glow towards menu_item and
// copies one band per item from the picture matching its glow. The pointer goes on last, over the
// bands. Loading must come first, since menu_draw lays nothing while menu_cursor is null.
uint8_t *menu_frames[MENU_GLOW_LEVELS] = {};
uint8_t *menu_cursor = nullptr;
uint8_t menu_palette[768];
int item_glow[MENU_ITEMS] = {};
int menu_item = 0;

namespace {

// Nulling the pointers lets a later menu_load allocate again; free accepts null, so a
// half-finished load can be released too.
void release_menu() {
  for (uint8_t *&frame : menu_frames) {
    std::free(frame);
    frame = nullptr;
  }
  std::free(menu_cursor);
  menu_cursor = nullptr;
}

void load_menu_picture(const char *file, uint8_t *dst) {
  char path[256];
  std::snprintf(path, sizeof path, "%s%s", menu_path, file);
  load_picture_checked(path, dst, menu_palette, PAGE_WIDTH, PAGE_HEIGHT);
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

int menu_load() {
  bool failed = false;
  for (uint8_t *&frame : menu_frames) {
    // Buffers left from an earlier call are refilled rather than allocated twice.
    if (!frame) frame = static_cast<uint8_t *>(std::calloc(PAGE_BYTES, 1));
    failed = failed || !frame;
  }
  if (!menu_cursor)
    menu_cursor = static_cast<uint8_t *>(std::calloc(MENU_CURSOR_SIZE * MENU_CURSOR_SIZE, 1));
  failed = failed || !menu_cursor;
  if (failed) {
    report_menu_allocation_failure();
    release_menu();
    return 0;
  }
  // The pointer is the top-left corner of "news9.pcx", read through the unlit picture's
  // buffer before "news1.pcx" takes it.
  load_menu_picture("news9.pcx", menu_frames[0]);
  for (int row = 0; row < MENU_CURSOR_SIZE; row++)
    std::memcpy(menu_cursor + row * MENU_CURSOR_SIZE, menu_frames[0] + row * PAGE_WIDTH,
                MENU_CURSOR_SIZE);
  for (int level = 0; level < MENU_GLOW_LEVELS; level++) {
    char file[24];  // room for any int, so the compiler sees no truncation
    std::snprintf(file, sizeof file, "news%d.pcx", level + 1);
    load_menu_picture(file, menu_frames[level]);
  }
  return 1;
}

// menu_item is left as it was, so the same item lights up again from 0.
const uint8_t *menu_reset() {
  for (int &glow : item_glow) glow = 0;
  fade_palette(menu_palette, 0);
  return menu_frames[0];
}

void menu_select(int item) { menu_item = clamp(item, 0, MENU_ITEMS - 1); }

void menu_glow_step(int glow[MENU_ITEMS], int lit) {
  for (int i = 0; i < MENU_ITEMS; i++) {
    if (i == lit) {
      if (glow[i] < MENU_GLOW_MAX) glow[i]++;
    } else if (glow[i] > 0) {
      glow[i]--;
    }
  }
}

void menu_compose(uint8_t *dst, uint8_t *const frames[MENU_GLOW_LEVELS], const int glow[MENU_ITEMS],
                  const uint8_t *cursor, int x, int y) {
  copy_rect(dst, frames[0], PAGE_WIDTH, MENU_BAND_TOP);
  for (int i = 0; i < MENU_ITEMS; i++) {
    size_t offset = static_cast<size_t>(MENU_BAND_TOP + MENU_BAND_HEIGHT * i) * PAGE_WIDTH;
    // Two glow steps share a picture: glow 5 shows picture 2, and 15 shows 7, the last index.
    const uint8_t *frame = frames[clamp(glow[i], 0, MENU_GLOW_MAX) / 2];
    copy_rect(dst + offset, frame + offset, PAGE_WIDTH, MENU_BAND_HEIGHT);
  }
  size_t bottom = static_cast<size_t>(MENU_BAND_TOP + MENU_BAND_HEIGHT * MENU_ITEMS) * PAGE_WIDTH;
  copy_rect(dst + bottom, frames[0] + bottom, PAGE_WIDTH, MENU_BAND_TOP);
  // The limits, 288 across and 168 down, keep the whole pointer on the page.
  x = clamp(x, 0, PAGE_WIDTH - MENU_CURSOR_SIZE);
  y = clamp(y, 0, PAGE_HEIGHT - MENU_CURSOR_SIZE);
  blit_transparent(dst + static_cast<size_t>(y) * PAGE_WIDTH + x, cursor, MENU_CURSOR_SIZE,
                   MENU_CURSOR_SIZE);
}

int menu_item_at(int y) {
  y = clamp(y, 0, PAGE_HEIGHT - MENU_CURSOR_SIZE);
  // The centre is at y + 16 and the bands start at row 20, hence y - 4. Row 43 gives item 0 and
  // row 44 item 1; the lowest row, 168, gives 4, which the clamp brings back to 3.
  return clamp((y - 4) / MENU_BAND_HEIGHT, 0, MENU_ITEMS - 1);
}

void menu_draw(uint8_t *dst, float fade) {
  if (fade >= 0.0f && fade <= 32.0f) fade_palette(menu_palette, static_cast<int>(fade));
  menu_glow_step(item_glow, menu_item);
  if (!menu_cursor) return;  // not loaded: nothing to lay
  menu_compose(dst, menu_frames, item_glow, menu_cursor, mouse_x, mouse_y);
}
