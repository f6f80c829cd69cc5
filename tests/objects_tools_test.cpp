// Bars, bombs, the pointer and the choice of tool on small hand-made levels.
#include <gtest/gtest.h>

#include "level/level_setup.h"
#include "objects/brick_line.h"
#include "objects/panel.h"
#include "level/sprites.h"
#include "objects/tools.h"
#include "play_fixtures.h"
#include "shell/input.h"

using namespace play_fixture;

namespace {

struct ToolsTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(make_level());
    reset_tools();
    reset_brick_line();
    reset_panel_clock();
    bars_left = bombs_left = 5;
    brick_halves_left = 10;
    frame_delta = 1.0f;
  }
  void TearDown() override { release_level(); }

  // One frame of play as the level flow runs the tools (no water): the step, the picture
  // drawn and put back, the controls.
  void frame(int buttons = 0, int x = 0, int y = 0) {
    update_placed_tools();
    advance_placed_tools(true);
    draw_placed_tools();
    draw_cursor(x, y);
    restore_cursor();
    restore_placed_tools();
    handle_tool_mouse(buttons, x, y);
  }
  void click(int x, int y) {
    frame(1, x, y);
    frame(0, x, y);
  }
};

int marked_rows(int col, int top, int bottom) {
  int n = 0;
  for (int y = top; y <= bottom; ++y) n += (cell(col, y) & CELL_BRICK) == CELL_BRICK;
  return n;
}

} // namespace

TEST_F(ToolsTest, BarGrowsInSixteenStepsOfTwoRowsThenStaysSolid) {
  current_tool = TOOL_BAR;
  fill_sheet_cell(global_sprite, GLOBAL_SHEET_WIDTH, GLOBAL_MASK_OFFSET, 19, 0, 77);
  click(100, 100);  // bar at x 84, y 68: solid columns are cells 49 and 50, rows 68..99
  ASSERT_EQ(placed_tool_count, 1);
  EXPECT_EQ(placed_tools[0].x, 84);
  EXPECT_EQ(placed_tools[0].y, 68);
  EXPECT_EQ(bars_left, 4);
  // The frame after the press drew with t = 63: the bottom two rows; every 4 frames two
  // more rows.
  EXPECT_EQ(marked_rows(49, 60, 110), 2);
  for (int k = 2; k <= 64; ++k) {
    frame();
    const int t = 64 - k;  // the timer value draw number k used
    EXPECT_EQ(marked_rows(49, 60, 110), 2 * (16 - t / 4)) << "draw " << k;
    EXPECT_EQ(marked_rows(50, 60, 110), 2 * (16 - t / 4));
  }
  EXPECT_EQ(marked_rows(48, 0, 239), 0);
  EXPECT_EQ(marked_rows(51, 0, 239), 0);
  frame();  // expired: stamped and removed
  EXPECT_EQ(placed_tool_count, 0);
  EXPECT_EQ(marked_rows(49, 68, 99), 32);
  EXPECT_EQ(decor(84, 68), 77);
  EXPECT_EQ(mask(84, 68), 0x00);
  for (int k = 0; k < 10; ++k) frame();
  EXPECT_EQ(marked_rows(50, 68, 99), 32);
  EXPECT_EQ(save_stack_used(), 0u);
}

TEST_F(ToolsTest, BombCutsExactlyItsCraterAfterTheFuseSparingHardGoalAndTeleportCells) {
  // The crater: pixels 8..23 of rows 8..23 of level-sheet cell (1, 2).
  for (int j = 8; j < 24; ++j)
    for (int i = 8; i < 24; ++i) level_sprite[LEVEL_MASK_OFFSET + size_t(64 + j) * 320 + 32 + i] = 0x00;
  // Terrain: everything solid around the bomb; a hard cell, a goal and a teleport inside.
  for (int y = 60; y < 140; ++y)
    for (int x = 30; x < 80; ++x) {
      cell(x, y) = CELL_SOLID;
      decor(2 * x, y) = decor(2 * x + 1, y) = 50;
      mask(2 * x, y) = mask(2 * x + 1, y) = 0;
    }
  cell(46, 92) = CELL_SOLID_HARD;
  cell(47, 92) = CELL_GOAL;
  cell(48, 92) = CELL_TELEPORT;
  cell(49, 92) = CELL_HALF_HARD;
  current_tool = TOOL_BOMB;
  click(100, 100);  // bomb at x 84, y 84: crater cells 42+4..42+11 = 46..53, rows 92..107
  ASSERT_EQ(placed_tool_count, 1);
  EXPECT_EQ(placed_tools[0].y, 84);
  for (int k = 2; k <= 62; ++k) frame();  // 62 draws: the timer is at 1
  EXPECT_EQ(cell(50, 95), CELL_SOLID) << "the fuse is still burning";
  frame();  // the crater is cut
  frame();  // expired: removed
  EXPECT_EQ(placed_tool_count, 0);
  for (int y = 60; y < 140; ++y)
    for (int x = 30; x < 80; ++x) {
      const bool in_crater = x >= 46 && x <= 53 && y >= 92 && y <= 107;
      uint8_t expect = in_crater ? CELL_EMPTY : CELL_SOLID;
      if (y == 92 && x == 46) expect = CELL_SOLID_HARD;
      if (y == 92 && x == 47) expect = CELL_GOAL;
      if (y == 92 && x == 48) expect = CELL_TELEPORT;
      if (y == 92 && x == 49) expect = CELL_HALF_HARD;
      ASSERT_EQ(cell(x, y), expect) << x << "," << y;
      const bool cleared = in_crater && !(y == 92 && x >= 46 && x <= 49);
      ASSERT_EQ(decor(2 * x, y), cleared ? 0 : 50) << x << "," << y;
      ASSERT_EQ(mask(2 * x + 1, y), cleared ? 0xFF : 0x00) << x << "," << y;
    }
}

TEST_F(ToolsTest, ToolChoiceOnThePanel) {
  struct Row {
    int bars, bombs, bricks, before, y, expect;
  } rows[] = {
      {5, 5, 10, 0, 80, TOOL_BAR},     {5, 5, 10, 0, 130, TOOL_BOMB},   {5, 5, 10, 0, 170, TOOL_BRICK},
      {0, 5, 10, 2, 80, TOOL_NONE},    {5, 0, 10, 1, 130, TOOL_NONE},   {5, 5, 0, 1, 170, TOOL_NONE},
      {5, 5, 10, 2, 30, TOOL_BOMB},    {5, 5, 10, 3, 109, TOOL_BRICK},  {5, 5, 10, 1, 106, TOOL_BAR},
  };
  for (const Row &r : rows) {
    reset_tools();
    bars_left = r.bars;
    bombs_left = r.bombs;
    brick_halves_left = r.bricks;
    current_tool = r.before;
    click(290, r.y);
    EXPECT_EQ(current_tool, r.expect) << "click at y " << r.y;
  }
}

// A bar stands above the click and a bomb is centred on it, 16 columns to the left, in
// level coordinates, on an even column (bit 0 cleared, also left of the level), so that
// its marks and its crater fall on whole collision cells.
TEST_F(ToolsTest, PlacementIsOffsetFromTheClickOnAnEvenLevelColumn) {
  ASSERT_TRUE(make_level(640, 400));
  struct Row {
    int tool, view_x, view_y, x, y, expect_x, expect_y;
  } rows[] = {
      {TOOL_BAR, 0, 0, 100, 100, 84, 68},    {TOOL_BOMB, 0, 0, 100, 100, 84, 84},
      {TOOL_BAR, 0, 0, 101, 50, 84, 18},     {TOOL_BOMB, 0, 0, 103, 50, 86, 34},
      {TOOL_BAR, 120, 90, 37, 10, 140, 68},  {TOOL_BOMB, 120, 90, 37, 10, 140, 84},
      {TOOL_BAR, 0, 0, 10, 150, -6, 118},    {TOOL_BOMB, 0, 0, 9, 150, -8, 134},
  };
  for (const Row &r : rows) {
    reset_tools();
    bars_left = bombs_left = 5;
    view_x = r.view_x;
    view_y = r.view_y;
    current_tool = r.tool;
    handle_tool_mouse(1, r.x, r.y);
    handle_tool_mouse(0, r.x, r.y);
    ASSERT_EQ(placed_tool_count, 1) << "click " << r.x << "," << r.y;
    EXPECT_EQ(placed_tools[0].kind, r.tool);
    EXPECT_EQ(placed_tools[0].x, r.expect_x) << "click " << r.x << "," << r.y;
    EXPECT_EQ(placed_tools[0].y, r.expect_y) << "click " << r.x << "," << r.y;
  }
  view_x = view_y = 0;
}

// Each draw shows the sprite row picked by the timer before that draw's decrement: a
// growing bar in row t / 4 of column 19; a bomb's fuse in row t mod 16 of column 17 while
// t > 15, then its explosion in row t of column 18.
TEST_F(ToolsTest, BarAndBombSpritesFollowTheirTimers) {
  for (int col = 17; col <= 19; ++col)
    for (int row = 0; row < 16; ++row)
      fill_sheet_cell(global_sprite, GLOBAL_SHEET_WIDTH, GLOBAL_MASK_OFFSET, col, row,
                      uint8_t(1 + (col - 17) * 16 + row));
  auto shown = [](int x, int y) { return int(decor(x, y)); };
  auto cell_colour = [](int col, int row) { return 1 + (col - 17) * 16 + row; };
  for (float delta : {1.0f, 2.5f, 0.4f}) {
    reset_tools();
    frame_delta = delta;
    placed_tools[0] = {TOOL_BAR, PLACED_TOOL_TIMER, 40, 40, 0};
    placed_tools[1] = {TOOL_BOMB, PLACED_TOOL_TIMER, 120, 40, 0};
    placed_tool_count = 2;
    float timer = PLACED_TOOL_TIMER;
    while (timer >= 0) {
      const int t = int(timer);
      advance_placed_tools(true);
      // Drawing twice shows the same: the timers run in the step, not in the picture.
      for (int twice = 0; twice < 2; ++twice) {
        draw_placed_tools();
        EXPECT_EQ(shown(40, 40), cell_colour(19, t / 4)) << "delta " << delta << " t " << t;
        EXPECT_EQ(shown(120, 40), t > 15 ? cell_colour(17, t % 16) : cell_colour(18, t))
            << "delta " << delta << " t " << t;
        restore_placed_tools();
      }
      timer -= delta;
    }
  }
  EXPECT_EQ(save_stack_used(), 0u);
}

TEST_F(ToolsTest, PlacingTheLastBarDropsTheToolAndAHeldButtonActsOnce) {
  bars_left = 1;
  current_tool = TOOL_BAR;
  frame(1, 100, 100);
  frame(1, 120, 100);  // still held: no second bar
  frame(0, 120, 100);
  EXPECT_EQ(placed_tool_count, 1);
  EXPECT_EQ(current_tool, TOOL_NONE);
  click(140, 100);  // no tool: nothing placed
  EXPECT_EQ(placed_tool_count, 1);
}

TEST_F(ToolsTest, FullTableIgnoresPlayfieldClicksAndOffPictureClicksPlaceNothing) {
  bars_left = 40;
  current_tool = TOOL_BAR;
  for (int i = 0; i < 20; ++i) {
    handle_tool_mouse(1, 20 + 10 * i, 100);
    handle_tool_mouse(0, 20 + 10 * i, 100);
  }
  EXPECT_EQ(placed_tool_count, MAX_PLACED_TOOLS);
  EXPECT_EQ(bars_left, 40 - MAX_PLACED_TOOLS);
  reset_tools();
  current_tool = TOOL_BAR;
  for (auto [x, y] : {std::pair{100, -20}, std::pair{-5, 100}, std::pair{100, 220}}) {
    handle_tool_mouse(1, x, y);
    handle_tool_mouse(0, x, y);
  }
  EXPECT_EQ(placed_tool_count, 0);
}

TEST_F(ToolsTest, ExpiredEntriesLeaveTogetherAndOthersKeepTheirOrder) {
  placed_tools[0] = {TOOL_BAR, 30.0f, 40, 40, 0};
  placed_tools[1] = {TOOL_BOMB, 0.0f, 100, 40, 0};
  placed_tools[2] = {TOOL_BAR, -2.0f, 160, 40, 0};
  placed_tools[3] = {TOOL_BOMB, 10.0f, 200, 40, 0};
  placed_tool_count = 4;
  update_placed_tools();
  ASSERT_EQ(placed_tool_count, 2);
  EXPECT_EQ(placed_tools[0].x, 40);
  EXPECT_EQ(placed_tools[1].x, 200);
}

TEST_F(ToolsTest, PointerDrawnAndRestoredOverPlayfieldAndPanel) {
  fill_sheet_cell(level_sprite, LEVEL_SHEET_WIDTH, LEVEL_MASK_OFFSET, 1, 1, 99);
  const Layers before = snapshot();
  for (int x : {0, 200, 250, 300, 319}) {
    draw_cursor(x, 150);
    if (x < 256) {
      EXPECT_EQ(decor(x, 150), 99);
    }
    EXPECT_EQ(desktop[150 * 320 + x], 99);
    restore_cursor();
    EXPECT_TRUE(snapshot() == before) << "x " << x;
  }
  EXPECT_EQ(save_stack_used(), 0u);
}
