// Tests of the generator's art helpers that level builds, texts and screens rely on:
// every character of the shipped texts has a glyph, the level sheet can take a level's
// palette or colours without losing its shapes, and the menu pointer points where the
// menu chooses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "art.h"
#include "frontend/menu.h"
#include "frontend/pages.h"
#include "placeholder_level.h"
#include "sheet_template.h"
#include "test_util.h"

TEST(ToolsArt, EveryShippedTextHasItsGlyphs) {
  std::vector<std::string> texts;
  for (const char *f : {"/data/about_en.txt", "/data/about_fr.txt"}) {
    std::vector<unsigned char> b = read_file(std::string(RUNNEL_SOURCE_DIR) + f);
    ASSERT_FALSE(b.empty()) << f;
    texts.emplace_back(b.begin(), b.end());
  }
  for (const Lang *l : {&lang_en(), &lang_fr()})
    for (const std::string *s : {&l->play, &l->records, &l->about, &l->quit, &l->start, &l->time, &l->goal,
                                 &l->failed, &l->failed_hint, &l->succeeded, &l->succeeded_hint,
                                 &l->well_done, &l->well_done_hint, &l->enter_name, &l->enter_hint,
                                 &l->highscore, &l->level, &l->menu_hint, &l->intro_tagline,
                                 &l->intro_credit})
      texts.push_back(*s);
  for (const std::string &t : texts)
    for (uint32_t cp : utf8_codepoints(t)) {
      if (cp == '\n' || cp == '\r') continue;
      EXPECT_TRUE(has_glyph(cp)) << "no glyph for U+" << std::hex << cp << " in: " << t.substr(0, 40);
    }
}

TEST(ToolsArt, LevelSheetTakesALevelsPaletteAndColours) {
  Picture tmpl = make_level_sheet_template();
  Picture level = make_picture(8, 8, 0);
  for (int i = 0; i < 256; ++i) set_color(level, i, {i, 255 - i, i / 2});
  Picture sheet = make_level_sheet(level);
  ASSERT_EQ(sheet.px, tmpl.px);
  EXPECT_EQ(0, std::memcmp(sheet.pal, level.pal, 224 * 3)) << "level colours 0..223";
  EXPECT_EQ(0, std::memcmp(sheet.pal + 224 * 3, tmpl.pal + 224 * 3, 32 * 3)) << "panel colours 224..255";

  uint8_t map[256];
  for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i >= 224 ? i - 200 : 7);
  Picture moved = tmpl;
  recolor_picture(moved, map);
  for (size_t i = 0; i < tmpl.px.size(); ++i) {
    ASSERT_EQ(moved.px[i] == 0, tmpl.px[i] == 0) << "shapes (and so masks) keep";
    if (tmpl.px[i]) {
      ASSERT_EQ(moved.px[i], tmpl.px[i] - 200);
    }
  }
}

// The menu lights and chooses the item by the middle row of its pointer picture; the
// arrow drawn in that picture must point at the same row, or a click on the lower part
// of an item chooses the one below it (ABOUT would quit the game).
TEST(ToolsArt, MenuPointerTipIsWhereTheMenuChooses) {
  for (const Lang *lang : {&lang_en(), &lang_fr()}) {
    Picture p = make_menu_pointer_picture(*lang);
    int tip_row = -1, tip_col = -1;
    for (int y = 0; y < MENU_CURSOR_SIZE && tip_row < 0; ++y)
      for (int x = 0; x < MENU_CURSOR_SIZE; ++x)
        if (p.px[static_cast<size_t>(y) * p.w + x] != 0) {
          tip_row = y, tip_col = x;
          break;
        }
    ASSERT_EQ(tip_row, MENU_POINTER_TIP_ROW) << lang->play;
    EXPECT_EQ(tip_col, 0) << lang->play;
    // Every pointer position the menu allows: the tip's row lies in the band of the
    // item that the menu chooses there.
    for (int top = 0; top <= PAGE_HEIGHT - MENU_CURSOR_SIZE; ++top) {
      int tip = top + tip_row;
      int band = (tip - MENU_BAND_TOP) / MENU_BAND_HEIGHT;
      if (tip < MENU_BAND_TOP || band >= MENU_ITEMS) continue;  // above or below the items
      EXPECT_EQ(menu_item_at(top), band) << "tip on picture row " << tip;
    }
  }
}

// The intro speaks the menus' language, and its copyright sign is a ring with a C inside
// (the font's 5 x 7 sign read as a zero): the ring's middle row holds the C's upright and
// both sides of the ring, with gaps between them.
TEST(ToolsArt, IntroIsInEachLanguageWithARingedCopyrightSign) {
  const Picture en = make_intro_picture(lang_en()), fr = make_intro_picture(lang_fr());
  auto rows_differ = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < 320; ++x)
        if (en.px[y * 320 + x] != fr.px[y * 320 + x]) return true;
    return false;
  };
  EXPECT_TRUE(rows_differ(66, 78)) << "the line under the title";
  EXPECT_TRUE(rows_differ(186, 198)) << "the foot";
  EXPECT_FALSE(rows_differ(0, 60)) << "the title is the same";
  for (const Lang *l : {&lang_en(), &lang_fr()}) {
    const Picture p = make_intro_picture(*l);
    const int left = 160 - (9 + 4 + text_width(l->intro_credit, 1)) / 2;
    const uint8_t *middle = &p.px[(187 + 4) * 320 + left];
    // "#.#.....#": ring, gap, the C's upright, gap, ring.
    EXPECT_EQ(middle[0], 118) << l->code;
    EXPECT_NE(middle[1], 118) << l->code;
    EXPECT_EQ(middle[2], 118) << l->code;
    for (int i = 3; i < 8; ++i) EXPECT_NE(middle[i], 118) << l->code << " " << i;
    EXPECT_EQ(middle[8], 118) << l->code;
  }
}
