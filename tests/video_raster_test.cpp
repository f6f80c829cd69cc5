/*
 * Checks the raster copy routines against a plain per-pixel model of their rules. Each test starts
 * from two equal pictures, runs the routine on one, applies the rule to the other and compares
 * them whole, so a stray write outside the rectangle fails as surely as a wrong pixel inside it.
 * The routines take no stride: screen pictures are expected to advance 320 bytes per row, while
 * sprites and masks are packed at their own width.
 */
#include "video/raster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int W = 320, H = 40;

// Both buffers start with the same pattern, which differs between neighbouring pixels and rows, so
// a shifted copy shows.
struct Pictures {
  std::vector<uint8_t> dst = std::vector<uint8_t>(W * H);
  std::vector<uint8_t> expected = std::vector<uint8_t>(W * H);
  Pictures() {
    for (int i = 0; i < W * H; ++i) dst[i] = expected[i] = (uint8_t)(i * 7 + 3);
  }
};

TEST(Raster, CopiesFollowTheirPixelRules) {
  struct Row {
    const char *what;
    int routine;  // 0 copy_rect, 1 blit_transparent, 2 blit_masked
    unsigned x, y, width, height;
  } rows[] = {
      {"copy 4x1", 0, 0, 0, 4, 1},         {"copy 24x24 at an offset", 0, 100, 5, 24, 24},
      {"copy 7 wide", 0, 3, 3, 7, 2},      {"sprite 32x32", 1, 40, 2, 32, 32},
      {"glyph 24x24", 1, 296, 16, 24, 24}, {"odd-width sprite", 1, 1, 1, 5, 3},
      {"shadow 320x40", 2, 0, 0, 320, 40}, {"mask 6 wide", 2, 10, 10, 6, 4},
  };
  for (const Row &r : rows) {
    Pictures p;
    std::vector<uint8_t> src(W * H), packed(r.width * r.height), alt(W * H);
    for (int i = 0; i < W * H; ++i) src[i] = (uint8_t)(i * 13 + 1), alt[i] = (uint8_t)(200 + i % 50);
    // Zeros in pairs, single zeros and whole zero groups of four.
    for (unsigned i = 0; i < packed.size(); ++i)
      packed[i] = (i % 9 < 4) ? 0 : (i % 5 == 0 ? 0 : (uint8_t)(i % 251 + 1));
    // Overrides a zero, so the data also opens with a single solid pixel before zeros.
    packed[0] = 200;  // mask values: only zero or not matters
    unsigned at = r.y * W + r.x;
    for (unsigned y = 0; y < r.height; ++y)
      for (unsigned x = 0; x < r.width; ++x) {
        uint8_t &e = p.expected[at + y * W + x];
        uint8_t m = packed[y * r.width + x];
        if (r.routine == 0) e = src[at + y * W + x];
        // A zero in the sprite or mask leaves the destination pixel as it was.
        if (r.routine == 1 && m) e = m;
        if (r.routine == 2 && m) e = alt[at + y * W + x];
      }
    if (r.routine == 0) copy_rect(&p.dst[at], &src[at], r.width, r.height);
    if (r.routine == 1) blit_transparent(&p.dst[at], packed.data(), r.width, r.height);
    if (r.routine == 2) blit_masked(&p.dst[at], &alt[at], packed.data(), r.width, r.height);
    EXPECT_EQ(p.dst, p.expected) << r.what;
  }
}

TEST(Raster, AllZeroSpriteChangesNothingAndFullSpriteCopies) {
  Pictures p;
  std::vector<uint8_t> zeros(32 * 32, 0), full(32 * 32, 9);
  blit_transparent(&p.dst[5 * W + 8], zeros.data(), 32, 32);
  // The source here is the destination picture itself, which does not matter because an all-zero
  // mask selects no pixel.
  blit_masked(&p.dst[5 * W + 8], &p.dst[0], zeros.data(), 32, 32);
  EXPECT_EQ(p.dst, p.expected);
  blit_transparent(&p.dst[5 * W + 8], full.data(), 32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) p.expected[(5 + y) * W + 8 + x] = 9;
  EXPECT_EQ(p.dst, p.expected);
}

}  // namespace
