// Tests of the main menu: the glow animation, the band composition, the pointer and the
// item under the pointer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frontend/menu.h"
#include "frontend_fixtures.h"
#include "shell/config.h"
#include "shell/display.h"
#include "shell/input.h"
#include "shell/paths.h"

namespace {

// The lit item gains one step per frame up to 15 while the others lose one down to 0. In the third
// row four frames turn {15, 3, 0, 1} into {11, 0, 4, 0}: items 1 and 3 reach 0 early and must stay
// there, not go negative.
TEST(Menu, GlowRisesAndFallsOneStepPerFrame) {
  struct Row {
    const char *what;
    int start[MENU_ITEMS];
    int lit;
    int frames;
    int expected[MENU_ITEMS];
  } rows[] = {
      {"item 2 lights fully in 15 frames", {0, 0, 0, 0}, 2, 15, {0, 0, 15, 0}},
      {"a 16th frame changes nothing", {0, 0, 15, 0}, 2, 1, {0, 0, 15, 0}},
      {"the others die down and stop at 0", {15, 3, 0, 1}, 2, 4, {11, 0, 4, 0}},
      {"moving from 1 to 2", {0, 15, 0, 0}, 2, 1, {0, 14, 1, 0}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    int glow[MENU_ITEMS];
    std::memcpy(glow, row.start, sizeof glow);
    for (int f = 0; f < row.frames; f++) menu_glow_step(glow, row.lit);
    for (int i = 0; i < MENU_ITEMS; i++) EXPECT_EQ(glow[i], row.expected[i]) << "item " << i;
  }
}

// The item changes at y 44, 84 and 124, where the middle of the 32-row pointer, 16 rows below y,
// enters the bands starting at rows 60, 100 and 140. Positions beyond the items clamp to 0 or 3;
// 168 is the lowest row the pointer can be drawn from.
TEST(Menu, ItemUnderThePointer) {
  struct Row {
    int y, item;
  } rows[] = {{-50, 0}, {0, 0},   {43, 0},  {44, 1},  {83, 1},  {84, 2},
              {123, 2}, {124, 3}, {168, 3}, {199, 3}, {5000, 3}};
  for (const Row &row : rows) EXPECT_EQ(menu_item_at(row.y), row.item) << "y " << row.y;
}

// Eight pictures, picture k filled with 10 + k; a pointer of value 99 with a transparent
// centre.
struct MenuFixture {
  std::vector<uint8_t> pictures[MENU_GLOW_LEVELS];
  uint8_t *frames[MENU_GLOW_LEVELS];
  uint8_t cursor[MENU_CURSOR_SIZE * MENU_CURSOR_SIZE];
  MenuFixture() {
    for (int k = 0; k < MENU_GLOW_LEVELS; k++) {
      pictures[k].assign(PICTURE_SIZE, static_cast<uint8_t>(10 + k));
      // The address is taken after the buffer is filled, and the buffer is not resized later: a
      // reallocation would leave this pointer dangling.
      frames[k] = pictures[k].data();
    }
    for (int y = 0; y < MENU_CURSOR_SIZE; y++)
      for (int x = 0; x < MENU_CURSOR_SIZE; x++)
        cursor[y * MENU_CURSOR_SIZE + x] = (x >= 8 && x < 24 && y >= 8 && y < 24) ? 0 : 99;
  }
};

TEST(Menu, BandsShowTheGlowLevelOfTheirItem) {
  MenuFixture fx;
  std::vector<uint8_t> dst(PICTURE_SIZE, 0);
  // Two glow steps make one level, rounded down, so 15 selects picture 7 with value 17. Rows 0 to
  // 19 and 180 to 199 lie outside the items and show picture 0.
  const int glow[MENU_ITEMS] = {0, 15, 6, 3};                    // levels 0, 7, 3, 1
  menu_compose(dst.data(), fx.frames, glow, fx.cursor, 200, 0);  // pointer away from column 0
  struct Row {
    int first_row, last_row, value;
  } rows[] = {{0, 19, 10},    {20, 59, 10},   {60, 99, 17},
              {100, 139, 13}, {140, 179, 11}, {180, 199, 10}};
  for (const Row &row : rows)
    for (int y = row.first_row; y <= row.last_row; y++) {
      ASSERT_EQ(dst[y * 320], row.value) << "row " << y;
      ASSERT_EQ(dst[y * 320 + 319], row.value) << "row " << y;
    }
}

TEST(Menu, PointerStaysOnScreen) {
  MenuFixture fx;
  const int glow[MENU_ITEMS] = {0, 0, 0, 0};
  struct Row {
    int mouse_x, mouse_y, left, top;
  } rows[] = {{319, 199, 288, 168}, {-40, -3, 0, 0}, {100, 50, 100, 50}, {288, 168, 288, 168}};
  // A position past an edge is pulled back until the whole pointer fits: 319 becomes 320 - 32 =
  // 288 and 199 becomes 200 - 32 = 168.
  for (const Row &row : rows) {
    std::vector<uint8_t> dst(PICTURE_SIZE, 0);
    menu_compose(dst.data(), fx.frames, glow, fx.cursor, row.mouse_x, row.mouse_y);
    int drawn = 0;
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++)
        if (dst[y * 320 + x] == 99) {
          drawn++;
          EXPECT_TRUE(x >= row.left && x < row.left + 32 && y >= row.top && y < row.top + 32);
        }
    // 1024 pixels less the 256 transparent ones leave 768; a pointer cut off at an edge would give
    // fewer.
    EXPECT_EQ(drawn, 32 * 32 - 16 * 16) << row.mouse_x << "," << row.mouse_y;
    // The transparent centre shows the band under it.
    EXPECT_EQ(dst[(row.top + 16) * 320 + row.left + 16], 10);
  }
}

TEST(Menu, DrawFadesOnlyWithinTheFadeRange) {
  for (int i = 0; i < 768; i++) menu_palette[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> dst(PICTURE_SIZE, 0);
  struct Row {
    float fade;
    int touched;
    int level;
  } rows[] = {{40.0f, 0, 0}, {-0.5f, 0, 0}, {32.0f, 1, 32}, {16.7f, 1, 16}, {0.0f, 1, 0}};
  for (const Row &row : rows) {
    // The value 77 marks colours left unwritten; refilling for each row keeps an earlier row's
    // result from being taken for this one's.
    std::memset(screen_colors, 77, sizeof screen_colors);
    menu_draw(dst.data(), row.fade);
    if (!row.touched) {
      EXPECT_EQ(screen_colors[10][0], 77) << row.fade;
    } else {
      EXPECT_EQ(screen_colors[100][1], ((301 & 0xff) * row.level) >> 5) << row.fade;
      EXPECT_EQ(screen_colors[255][2], ((767 & 0xff) * row.level) >> 5) << row.fade;
    }
  }
}

TEST(Menu, SelectKeepsTheItemInRange) {
  struct Row {
    int item, expected;
  } rows[] = {{0, 0}, {3, 3}, {-1, 0}, {4, 3}};
  for (const Row &row : rows) {
    menu_select(row.item);
    EXPECT_EQ(menu_item, row.expected);
  }
}

}  // namespace

namespace {

TEST(MenuLoad, PicturesPointerAndPaletteFromTheLanguageFolder) {
  std::string dir = fixtures::make_temp_dir("runnel_menu");
  fixtures::write_game_data(dir);
  // The data folder and menu_path have to be set before menu_load, which finds its pictures
  // through them.
  set_data_dir(dir.c_str());
  std::snprintf(menu_path, sizeof menu_path, "Graphics\\Menu_fr\\");
  ASSERT_EQ(menu_load(), 1);
  for (int k = 0; k < MENU_GLOW_LEVELS; k++) {
    EXPECT_EQ(menu_frames[k][0], 11 + k);
    EXPECT_EQ(menu_frames[k][63999], 11 + k);
  }
  // The pointer is the corner of "news9.pcx", even though "news1.pcx" took its buffer.
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++)
      ASSERT_EQ(menu_cursor[y * 32 + x], (x + y) % 3 ? 200 : 0) << x << "," << y;
  auto ramp = fixtures::ramp_palette();
  EXPECT_EQ(std::memcmp(menu_palette, ramp.data(), 768), 0);
  EXPECT_EQ(menu_reset(), menu_frames[0]);
  EXPECT_EQ(screen_colors[200][0], 0) << "the menu starts black";
  fixtures::remove_tree(dir);
}

}  // namespace
