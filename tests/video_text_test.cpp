// The game's small font and the generator's font: accented capitals look like capitals, and
// words written near or past the edges of a picture stay inside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture.h"
#include "video/text.h"

namespace {

struct Pair {
  uint32_t capital, small, plain;  // the accented capital, its small letter, the bare capital
};
const Pair PAIRS[] = {{0xC9, 0xE9, 'E'}, {0xC8, 0xE8, 'E'}, {0xCA, 0xEA, 'E'}, {0xC0, 0xE0, 'A'},
                      {0xC2, 0xE2, 'A'}, {0xC7, 0xE7, 'C'}, {0xD4, 0xF4, 'O'}, {0xCE, 0xEE, 'I'},
                      {0xDB, 0xFB, 'U'}, {0xD9, 0xF9, 'U'}};

// A letter drawn as a capital: rows 0..6 are the bare capital's (a cedilla hangs below), or
// rows 1..6 are the bare capital's seven rows less one, the accent on row 0, or rows 2..6
// are its rows less two, the accent on row 0 and row 1 empty.
bool capital_shape(const uint8_t *rows, const uint8_t *plain) {
  bool same = true;
  for (int j = 0; j < 7; ++j) same = same && rows[j] == plain[j];
  if (same) return true;
  for (int dropped = 0; dropped < 7; ++dropped) {
    bool match = true;
    for (int j = 1, k = 0; j <= 6; ++j, ++k) {
      if (k == dropped) ++k;
      match = match && rows[j] == plain[k];
    }
    if (match && rows[0] != 0) return true;
  }
  for (int first = 0; first < 7; ++first)
    for (int second = first + 1; second < 7; ++second) {
      bool match = rows[0] != 0 && rows[1] == 0;
      for (int j = 2, k = 0; j <= 6; ++j, ++k) {
        while (k == first || k == second) ++k;
        match = match && rows[j] == plain[k];
      }
      if (match) return true;
    }
  return false;
}

TEST(Font, AccentedCapitalsAreDrawnAsCapitalsInBothFonts) {
  for (const Pair &p : PAIRS) {
    ASSERT_TRUE(small_font_has(p.capital)) << std::hex << p.capital;
    ASSERT_TRUE(has_glyph(p.capital)) << std::hex << p.capital;
    EXPECT_TRUE(capital_shape(small_glyph_rows(p.capital), small_glyph_rows(p.plain))) << std::hex << p.capital;
    EXPECT_TRUE(capital_shape(glyph_rows(p.capital), glyph_rows(p.plain))) << std::hex << p.capital;
    EXPECT_FALSE(capital_shape(small_glyph_rows(p.small), small_glyph_rows(p.plain))) << std::hex << p.small;
    for (int j = 0; j < 8; ++j)
      EXPECT_EQ(small_glyph_rows(p.capital)[j], glyph_rows(p.capital)[j]) << "the two fonts agree";
  }
}

// The title font enlarges glyphs with smoothing that joins pixels touching even at a corner:
// an accent drawn on the row right above its letter became a notch in the letter's top
// ("À PROPOS", "BIEN JOUÉ"). These accents keep an empty row between them and the letter.
TEST(Font, AccentsOverCapitalsStandApartFromTheLetter) {
  for (uint32_t code : {0xC0u, 0xC8u, 0xC9u, 0xD9u}) {
    const uint8_t *rows = glyph_rows(code);
    EXPECT_NE(rows[0], 0) << std::hex << code;
    EXPECT_EQ(rows[1], 0) << std::hex << code;
    const Mask m = text_mask(std::string(code == 0xC0 ? "\xC3\x80" : code == 0xC8 ? "\xC3\x88"
                                         : code == 0xC9 ? "\xC3\x89" : "\xC3\x99"), 3);
    // At three times the size the rows under the accent (3..5) stay empty.
    for (int y = 3; y < 6; ++y)
      for (int x = 0; x < m.w; ++x) EXPECT_FALSE(mask_at(m, x, y)) << std::hex << code << " " << x << "," << y;
  }
}

TEST(Font, TextNearTheEdgesStaysInsideThePicture) {
  constexpr int W = 40, H = 20, GUARD = 64;
  struct Row {
    int x, y, scale, outline;
  } rows[] = {{-7, -5, 1, 3}, {30, 15, 2, 3}, {-100, 0, 3, -1}, {0, 19, 1, 3}, {35, -9, 2, 3}};
  for (const Row &r : rows) {
    std::vector<uint8_t> buffer(GUARD + W * H + GUARD, 0xAA);
    uint8_t *picture = buffer.data() + GUARD;
    for (int i = 0; i < W * H; ++i) picture[i] = 0;
    draw_small_text(picture, W, W, H, r.x, r.y, "\xC3\x89t\xC3\xA9 W?", r.scale, 9, r.outline);
    for (int i = 0; i < GUARD; ++i) {
      ASSERT_EQ(buffer[i], 0xAA) << r.x << "," << r.y;
      ASSERT_EQ(buffer[GUARD + W * H + i], 0xAA) << r.x << "," << r.y;
    }
  }
  EXPECT_EQ(text_length("\xC3\x89t\xC3\xA9 W?"), 6);
  EXPECT_EQ(small_text_width("ab", 2), (2 * TEXT_STEP - 1) * 2);
  EXPECT_EQ(text_length("\xC3"), 1) << "a cut sequence counts as one character";
}

}  // namespace
