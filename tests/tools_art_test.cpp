// Tests of the generator's art helpers that level builds and texts rely on:
// every character of the shipped texts has a glyph, and the level sheet can
// take a level's palette or colours without losing its shapes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "art.h"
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
                                 &l->highscore, &l->level, &l->menu_hint})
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
