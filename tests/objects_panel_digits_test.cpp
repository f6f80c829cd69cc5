// Panel digits: the small and large fonts kept in the panel picture, drawn by text.
#include <gtest/gtest.h>

#include "level/level_setup.h"
#include "objects/panel.h"

namespace {

// Small glyph g: a 6 x 8 block of 100 + g with its top-left pixel 0 (transparent);
// large glyph g: 12 x 16 of 150 + g; large percent sign: 170.
void fonts() {
  ASSERT_TRUE(allocate_level_buffers(320, 240, 256, 200));
  for (int g = 0; g <= 10; g++)
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 6; x++) desktop[(176 + y) * 320 + 6 * g + x] = (x | y) ? uint8_t(100 + g) : 0;
  for (int g = 0; g <= 9; g++)
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 12; x++) desktop[(184 + y) * 320 + 12 * g + x] = uint8_t(150 + g);
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 12; x++) desktop[(168 + y) * 320 + 108 + x] = 170;
  for (int y = 0; y < 100; y++)
    for (int x = 0; x < 320; x++) desktop[y * 320 + x] = 9;
}

}  // namespace

TEST(PanelDigits, SmallAndLargeFonts) {
  struct Row {
    bool big;
    const char *text;
    std::vector<int> colours;  // colour at the second pixel of each character, 9 = untouched
  };
  const Row rows[] = {
      {false, "  42", {100, 100, 104, 102}},
      {false, "  7P", {100, 100, 107, 110}},
      {false, "-1", {9, 101}},  // no minus sign in the font: a gap
      {false, "a:9", {9, 9, 109}},
      {true, "144", {151, 154, 154}},
      {true, "60P", {156, 150, 170}},
      {true, " 5", {9, 155}},
  };
  for (const Row &r : rows) {
    fonts();
    const int step = r.big ? 12 : 6;
    if (r.big) {
      draw_big_digits(20, 30, r.text);
    } else {
      draw_small_digits(20, 30, r.text);
    }
    for (size_t i = 0; i < r.colours.size(); i++)
      EXPECT_EQ(desktop[30 * 320 + 20 + int(i) * step + 1], r.colours[i]) << r.text << " char " << i;
    if (!r.big) {
      EXPECT_EQ(desktop[30 * 320 + 20], 9) << "a glyph's colour 0 leaves the picture";
    }
  }
  // Text running off the picture stops at its end instead of writing past it.
  fonts();
  draw_small_digits(300, 228, "12345");
  draw_big_digits(-5, 0, "1");
  draw_big_digits(0, 10000, "1");
  EXPECT_EQ(desktop[0], 9);
  release_level();
}
