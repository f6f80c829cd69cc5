// Rectangle copies onto a 320-pixel-wide picture: plain, with colour 0 transparent, and
// through a mask (drop shadows). They never clip: callers keep rectangles inside.
#include "video/raster.h"

#include <cstring>

// Widths that are not a multiple of the routine's unit (4 or 2 pixels) are handled pixel
// by pixel for the remainder, so every width gives the exact pixel rule.

namespace {
constexpr unsigned PITCH = 320;
}

void copy_rect(uint8_t *dst, const uint8_t *src, unsigned width, unsigned height) {
  for (unsigned y = 0; y < height; ++y) memcpy(dst + y * PITCH, src + y * PITCH, width);
}

void fill_rect(uint8_t *dst, unsigned width, unsigned height, uint8_t colour) {
  for (unsigned y = 0; y < height; ++y) memset(dst + y * PITCH, colour, width);
}

void blit_transparent(uint8_t *dst, const uint8_t *src, unsigned width, unsigned height) {
  for (unsigned y = 0; y < height; ++y) {
    uint8_t *d = dst + y * PITCH;
    const uint8_t *s = src + (size_t)y * width;
    unsigned x = 0;
    for (; x + 2 <= width; x += 2) {
      uint8_t a = s[x], b = s[x + 1];
      if ((a | b) == 0) continue;
      if (a) d[x] = a;
      if (b) d[x + 1] = b;
    }
    if (x < width && s[x]) d[x] = s[x];
  }
}

void blit_masked(uint8_t *dst, const uint8_t *alternate, const uint8_t *mask, unsigned width,
                 unsigned height) {
  for (unsigned y = 0; y < height; ++y) {
    uint8_t *d = dst + y * PITCH;
    const uint8_t *a = alternate + y * PITCH;
    const uint8_t *m = mask + (size_t)y * width;
    unsigned x = 0;
    for (; x + 4 <= width; x += 4) {
      uint32_t group;
      memcpy(&group, m + x, 4);
      if (group == 0) continue;
      for (unsigned i = 0; i < 4; ++i)
        if (m[x + i]) d[x + i] = a[x + i];
    }
    for (; x < width; ++x)
      if (m[x]) d[x] = a[x];
  }
}
