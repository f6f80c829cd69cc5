// Tests of the font screens: glyph cutting, the layout and colour sets of the records page and
// the centred, shadowed name of the name-entry screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/name_entry.h"
#include "frontend/pages.h"
#include "records/records.h"
#include "frontend_fixtures.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/paths.h"

namespace {

TEST(Font, GlyphOfACharacter) {
  struct Row {
    int c, glyph;
  } rows[] = {{' ', 1}, {'0', 17}, {'9', 26},  {'A', 34}, {'Z', 59}, {'a', 66},
              {31, -1}, {0, -1},   {134, 103}, {135, -1}, {255, -1}};
  for (const Row &row : rows)
    EXPECT_EQ(glyph_of(static_cast<unsigned char>(row.c)), row.glyph) << row.c;
}

// A font sheet in which glyph g is marked by the single pixel value 1 + g % 31 at its
// top-left corner, so every drawn character can be recognised on the page.
std::vector<uint8_t> marked_sheet() {
  std::vector<uint8_t> sheet(PICTURE_SIZE, 0);
  for (int g = 0; g < GLYPH_COUNT; g++)
    sheet[(g / 13) * 24 * 320 + (g % 13) * 24] = static_cast<uint8_t>(1 + g % 31);
  return sheet;
}

TEST(Font, CutGlyphsTakesEachCellAndShiftsTheColours) {
  std::vector<uint8_t> sheet(PICTURE_SIZE);
  for (int i = 0; i < PICTURE_SIZE; i++) sheet[i] = static_cast<uint8_t>((i * 7) % 32);
  std::vector<uint8_t> glyphs(GLYPH_COUNT * GLYPH_BYTES);
  struct Row {
    int glyph, x, y, add;
  } rows[] = {{0, 0, 0, 0}, {12, 23, 23, 0}, {13, 5, 0, 32}, {103, 23, 23, 96}, {59, 11, 17, 64}};
  for (const Row &row : rows) {
    cut_glyphs(glyphs.data(), sheet.data(), row.add);
    uint8_t v = sheet[(24 * (row.glyph / 13) + row.y) * 320 + 24 * (row.glyph % 13) + row.x];
    EXPECT_EQ(glyphs[row.glyph * GLYPH_BYTES + row.y * 24 + row.x], v ? v + row.add : 0)
        << "glyph " << row.glyph;
  }
}

class RecordsPageLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    auto sheet = marked_sheet();
    sets.resize(GLYPH_SETS * GLYPH_COUNT * GLYPH_BYTES);
    for (int k = 0; k < GLYPH_SETS; k++)
      cut_glyphs(&sets[k * GLYPH_COUNT * GLYPH_BYTES], sheet.data(), 32 * k);
    page.assign(RECORDS_PAGE_ROWS * 320, 0);
    set_default_records();
  }
  void build(const char *label = "LEVEL") {
    build_records_page(page.data(), sets.data(), "HIGHSCORE", label);
  }
  // The page pixel that marks character c of colour set k drawn at (x, y).
  int mark(unsigned char c, int k) { return 64 + 32 * k + 1 + glyph_of(c) % 31; }
  int at(int x, int y) { return page[y * 320 + x]; }
  void expect_text(const std::string &text, int x, int y, int k) {
    for (size_t j = 0; j < text.size(); j++)
      EXPECT_EQ(at(x + 16 * static_cast<int>(j), y), mark(text[j], k))
          << "character " << j << " of \"" << text << "\" at y " << y;
  }
  std::vector<uint8_t> sets, page;
};

TEST_F(RecordsPageLayout, FreshTableShowsLabelsAndDefaultHolders) {
  build();
  expect_text("HIGHSCORE", 80, 20, 1);
  for (int i = 0; i < RECORD_LEVELS; i++) {
    int y0 = 60 + 56 * i;
    char label[16];
    std::snprintf(label, sizeof label, "LEVEL %2d", i + 1);
    expect_text(label, 20, y0, 0);
    expect_text("KMO GAMES", 30, y0 + 20, 2);
    EXPECT_EQ(at(200, y0 + 10), 0) << "no amount for an empty record";
  }
}

TEST_F(RecordsPageLayout, RecordsShowTheirAmountsAndHolders) {
  struct Row {
    int level;
    int32_t amount;
    const char *name;
    const char *shown_amount;  // "" when none is drawn
    const char *shown_name;
  } rows[] = {
      {1, 7, "abc", "0007", "ABC"},
      {3, 12345, "Mixed9z", "12345", "MIXED9Z"},
      {4, 0, "ZERO", "", "ZERO"},
      {50, 1, "LAST", "0001", "LAST"},
  };
  for (const Row &row : rows) {
    records[row.level - 1].amount = row.amount;
    std::memset(records[row.level - 1].name, 0, RECORD_NAME_SIZE);
    std::strcpy(records[row.level - 1].name, row.name);
  }
  build();
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    int y0 = 60 + 56 * (row.level - 1);
    if (*row.shown_amount) {
      expect_text(row.shown_amount, 200, y0 + 10, 3);
    } else {
      EXPECT_EQ(at(200, y0 + 10), 0);
    }
    expect_text(row.shown_name, 30, y0 + 20, 2);
  }
  // The last line's name stays inside the page.
  EXPECT_LE(60 + 56 * 49 + 20 + 24, RECORDS_PAGE_ROWS);
}

TEST_F(RecordsPageLayout, LabelNumberIsPaddedToTwoPlaces) {
  build();
  int y5 = 60 + 56 * 4, y50 = 60 + 56 * 49;
  // "LEVEL  5": two spaces; "LEVEL 50": one.
  EXPECT_EQ(at(20 + 16 * 5, y5), mark(' ', 0));
  EXPECT_EQ(at(20 + 16 * 6, y5), mark(' ', 0));
  EXPECT_EQ(at(20 + 16 * 7, y5), mark('5', 0));
  EXPECT_EQ(at(20 + 16 * 6, y50), mark('5', 0));
  EXPECT_EQ(at(20 + 16 * 7, y50), mark('0', 0));
}

TEST_F(RecordsPageLayout, OverlongAndOddTextStaysInItsPlace) {
  // A name field with no zero byte and bytes the font lacks, and a label too long for a line.
  std::memset(records[0].name, 'q', RECORD_NAME_SIZE);
  records[0].name[1] = static_cast<char>(200);
  records[0].name[2] = 10;
  build("ABCDEFGHIJKLMNOPQRSTUVWXYZAB");
  int y0 = 60;
  EXPECT_EQ(at(30, y0 + 20), mark('Q', 2));
  EXPECT_EQ(at(30 + 16, y0 + 20), 0) << "no glyph: left blank";
  EXPECT_EQ(at(30 + 16 * 3, y0 + 20), mark('Q', 2));
  // Glyphs that would cross the right edge are not drawn, and nothing spills onto other rows.
  int marks = 0;
  for (int y = y0; y < y0 + 10; y++)  // the label marks, above the amount and the name
    for (int x = 0; x < 320; x++) marks += at(x, y) != 0;
  EXPECT_EQ(marks, 18) << "label characters 0..17 fit between x 20 and 320";
  marks = 0;
  for (int y = y0 + 20; y < y0 + 44; y++)
    for (int x = 0; x < 320; x++) marks += at(x, y) != 0;
  EXPECT_EQ(marks, 17 - 2) << "name characters 0..16 fit, two of them have no glyph";
}

TEST(RecordsPagePalette, FourColourSetsFromTheFont) {
  std::vector<uint8_t> font(768, 0), pal(768, 0xEE);
  font[3 * 5] = 200;
  font[3 * 5 + 1] = 101;
  font[3 * 5 + 2] = 51;
  make_records_palette(pal.data(), font.data());
  struct Row {
    int colour, r, g, b;
  } rows[] = {{64 + 5, 200, 101, 51},
              {96 + 5, 0, 101, 51},
              {128 + 5, 200, 101, 150},
              {160 + 5, 200, 50, 51}};
  for (const Row &row : rows) {
    EXPECT_EQ(pal[3 * row.colour], row.r) << row.colour;
    EXPECT_EQ(pal[3 * row.colour + 1], row.g) << row.colour;
    EXPECT_EQ(pal[3 * row.colour + 2], row.b) << row.colour;
  }
  EXPECT_EQ(pal[3 * 63], 0xEE);
  EXPECT_EQ(pal[3 * 192], 0xEE) << "192..255 are left alone";
}

// Name entry with page buffers made by hand: background 5, shade 40, glyph g a full square of
// value 1 + g % 31.
class NameEntryDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    free_page_buffers();
    page_background = static_cast<uint8_t *>(std::malloc(PAGE_BYTES));
    page_shade = static_cast<uint8_t *>(std::malloc(PAGE_BYTES));
    page_content = static_cast<uint8_t *>(std::malloc(PAGE_BYTES));
    page_content_bytes = PAGE_BYTES;
    std::memset(page_background, 5, PAGE_BYTES);
    std::memset(page_shade, 40, PAGE_BYTES);
    for (int g = 0; g < GLYPH_COUNT; g++)
      std::memset(page_content + g * GLYPH_BYTES, 1 + g % 31, GLYPH_BYTES);
  }
  void TearDown() override { free_page_buffers(); }
  // What the screen should show at (x, y) for text drawn from x0 on row 100.
  static int expected(const std::string &text, int x0, int x, int y) {
    int n = static_cast<int>(text.size());
    for (int i = 0; i < n; i++)  // the leftmost glyph covering the pixel shows
      if (y >= 100 && y < 124 && x >= x0 + 16 * i && x < x0 + 16 * i + 24)
        return 1 + glyph_of(text[i]) % 31;
    for (int i = 0; i < n; i++)
      if (y >= 106 && y < 130 && x >= x0 + 16 * i + 6 && x < x0 + 16 * i + 30) return 40;
    return 5;
  }
};

TEST_F(NameEntryDraw, NameIsCentredOverItsShadow) {
  struct Row {
    const char *text;
    int x0;
  } rows[] = {{"ABCDEFGHIJ", 80}, {"A", 152}, {"AB", 144}, {"", 0}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    std::vector<uint8_t> dst(PICTURE_SIZE, 0);
    EXPECT_EQ(name_entry_draw(row.text, 100.0f, dst.data()), 0);
    int mismatches = 0;
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++)
        mismatches += dst[y * 320 + x] != expected(row.text, row.x0, x, y);
    EXPECT_EQ(mismatches, 0);
  }
  // The 10-character name: glyphs cover x 80..247, shadows reach x 253 and row 129.
  std::vector<uint8_t> dst(PICTURE_SIZE, 0);
  name_entry_draw("ABCDEFGHIJ", 100.0f, dst.data());
  EXPECT_NE(dst[123 * 320 + 247], 5);
  EXPECT_EQ(dst[123 * 320 + 248], 40);
  EXPECT_EQ(dst[129 * 320 + 253], 40);
  EXPECT_EQ(dst[129 * 320 + 254], 5);
  EXPECT_EQ(dst[130 * 320 + 253], 5);
}

TEST_F(NameEntryDraw, TextWiderThanTheScreenIsCut) {
  std::vector<uint8_t> dst(PICTURE_SIZE, 0);
  const char *text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";  // 32 characters: x0 = -96
  name_entry_draw(text, 100.0f, dst.data());
  for (int y = 0; y < 200; y++) {
    if (y >= 100 && y < 130) continue;
    for (int x = 0; x < 320; x++) ASSERT_EQ(dst[y * 320 + x], 5) << x << "," << y;
  }
}

}  // namespace

namespace {

// The two screens opened from the small game data of the fixtures.
class FontScreensOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fixtures::make_temp_dir("runnel_font");
    fixtures::write_game_data(dir);
    set_data_dir(dir.c_str());
    std::snprintf(menu_path, sizeof menu_path, "Graphics\\Menu_fr\\");
    std::snprintf(highscore_text, sizeof highscore_text, "HIGHSCORE");
    std::snprintf(level_text, sizeof level_text, "LEVEL");
    set_default_records();
  }
  void TearDown() override {
    free_page_buffers();
    fixtures::remove_tree(dir);
  }
  std::string dir;
};

TEST_F(FontScreensOpen, RecordsPage) {
  records[0].amount = 7;
  ASSERT_EQ(records_page_open("Graphics\\Menu_fr\\fondabout.pcx"), 1);
  // 0..31 background, 32..63 halved, 64..191 the font's colours in four sets, 192.. background.
  struct Row {
    int colour, r, g, b;
  } rows[] = {
      {5, 5, 250, 2},         {37, 2, 125, 1},      {64 + 5, 5, 250, 2}, {96 + 5, 0, 250, 2},
      {128 + 5, 5, 250, 127}, {160 + 5, 5, 125, 2}, {200, 200, 55, 100},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(current_palette[3 * row.colour], row.r) << row.colour;
    EXPECT_EQ(current_palette[3 * row.colour + 1], row.g) << row.colour;
    EXPECT_EQ(current_palette[3 * row.colour + 2], row.b) << row.colour;
  }
  // The fixture font fills glyph g with 1 + g % 31 from (2, 2): the amount "0007" in set 3.
  int y0 = 60;
  EXPECT_EQ(page_content[(y0 + 10 + 2) * 320 + 200 + 2], 64 + 96 + 1 + glyph_of('0') % 31);
  EXPECT_EQ(page_content[(y0 + 10 + 2) * 320 + 200 + 48 + 2], 64 + 96 + 1 + glyph_of('7') % 31);
  EXPECT_EQ(page_shade[1234], page_background[1234] + 32);
  std::vector<uint8_t> dst(PAGE_BYTES);
  EXPECT_EQ(records_page_draw(dst.data(), 40.0f, 2700.9f), 2660.0f);
}

TEST_F(FontScreensOpen, NameEntry) {
  ASSERT_EQ(name_entry_open(), 1);
  struct Row {
    int colour, r, g, b;
  } rows[] = {
      {5, 5, 250, 2},            // font palette
      {32 + 9, 3, 82, 1},        // "fond.pcx" colour 9 divided by 3
      {64 + 100, 100, 155, 50},  // "entername.pcx" colour 100
      {230, 230, 25, 115},       // font palette again
  };
  for (const Row &row : rows) {
    EXPECT_EQ(current_palette[3 * row.colour], row.r) << row.colour;
    EXPECT_EQ(current_palette[3 * row.colour + 1], row.g) << row.colour;
    EXPECT_EQ(current_palette[3 * row.colour + 2], row.b) << row.colour;
  }
  EXPECT_EQ(page_shade[500], 3 + 32);
  EXPECT_EQ(page_background[25], 2 + 64) << "entername.pcx column 25 holds colour 2";
  EXPECT_EQ(page_content[glyph_of('A') * GLYPH_BYTES + 2 * 24 + 2], 1 + glyph_of('A') % 31);
  EXPECT_EQ(page_content[glyph_of('A') * GLYPH_BYTES], 0);
}

}  // namespace
