/*
 * Checks the display helpers against hand-computed results: palette fading, the two picture copies
 * and the placement for a mode number. The fade is read back through the shared screen_colors
 * table, which each build_screen_colors call refills, while the copies write into buffers the test
 * prefills.
 */
#include "shell/display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(Palette, FadeScalesEveryComponent) {
  uint8_t palette[768];
  for (int i = 0; i < 768; ++i) palette[i] = (uint8_t)(i % 256);
  // Index 0 would otherwise hold 0 and look the same at each level; with 255, level 1 gives 255 *
  // 1 / 32 = 7, rounded down.
  palette[0] = 255;
  struct Row {
    int level;
    int index;  // component index into the palette
    uint8_t expected;
  } rows[] = {{0, 0, 0}, {0, 700, 0}, {32, 0, 255}, {32, 700, 700 % 256}, {1, 0, 7},
              {16, 0, 127}, {16, 301, 45 / 2}, {31, 0, 247}};
  for (const Row &r : rows) {
    build_screen_colors(palette, r.level);
    EXPECT_EQ(screen_colors[r.index / 3][r.index % 3], r.expected) << r.level << " " << r.index;
    EXPECT_EQ(screen_colors[r.index / 3][3], 4);
  }
}

TEST(Copies, OneToOneAndDoubled) {
  std::vector<uint8_t> src(64000);
  // The i / 320 term shifts neighbouring rows by 193 instead of 192 modulo 256; without it the
  // pattern would repeat every four rows and could hide a wrong row offset.
  for (int i = 0; i < 64000; ++i) src[i] = (uint8_t)(i * 31 + i / 320);
  const unsigned pitch = 640;
  std::vector<uint8_t> one(pitch * 200, 0x77), two(pitch * 480, 0);
  copy_picture_1x(one.data(), src.data(), pitch);
  copy_picture_2x(two.data(), src.data(), pitch);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(one[y * pitch + x], src[y * 320 + x]);
      ASSERT_EQ(one[y * pitch + 320 + x], 0x77);  // beyond the picture untouched
      ASSERT_EQ(two[2 * y * pitch + 2 * x], src[y * 320 + x]);
      ASSERT_EQ(two[2 * y * pitch + 2 * x + 1], src[y * 320 + x]);
      ASSERT_EQ(two[(2 * y + 1) * pitch + 2 * x], 0);  // blank line kept
    }
}

TEST(Placement, PictureSitsWhereThePointerMappingExpects) {
  struct Row {
    int mode;
    bool ok;
    int x, y, w, h;
  } rows[] = {{0, true, 0, 0, 320, 200}, {1, true, 0, 40, 640, 480}, {2, true, 0, 40, 640, 400},
              {3, true, 32, 84, 960, 600}, {4, false, 0, 0, 0, 0}, {-1, false, 0, 0, 0, 0}};
  for (const Row &r : rows) {
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_EQ(picture_placement(r.mode, &x, &y, &w, &h), r.ok);
    // For a refused mode only the return value is checked.
    if (r.ok) {
      EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{r.x, r.y, r.w, r.h}));
    }
  }
}

}  // namespace
