// The panel beside the playfield: the small and large digit fonts kept in the panel
// picture's hidden rows, written into the panel strip.
#include "objects/panel.h"

#include <cstdint>

#include "level/level_setup.h"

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
