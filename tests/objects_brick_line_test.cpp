// The brick line on a small hand-made level: its dots, its cost, its stock limit and its
// length limit.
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

struct BrickLineTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(make_level(640, 240));
    reset_tools();
    reset_brick_line();
    frame_delta = 1.0f;
    current_tool = TOOL_BRICK;
  }
  void TearDown() override { release_level(); }
  void frame(int buttons, int x, int y) {
    update_placed_tools();
    handle_tool_mouse(buttons, x, y);
  }
};

int dots_in_decor() {
  int n = 0;
  for (int y = 0; y < level_h; ++y)
    for (int x = 0; x < level_w; ++x) n += decor(x, y) == 0xFF;
  return n;
}

int brick_cells(int y0, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = 0; x < level_w / 2; ++x) n += cell(x, y) == CELL_BRICK;
  return n;
}

} // namespace

TEST_F(BrickLineTest, WallsCostOneHalfBrickPerStepAndStopWhereTheStockRunsOut) {
  struct Row {
    int stock, drag_to_x, steps, bricks, tool_after, frames_to_idle;
  } rows[] = {
      {30, 90, 20, 20, TOOL_BRICK, 41},  // 40 pixels: 20 bricks over 40 frames
      {20, 90, 20, 20, TOOL_NONE, 40},   // the last half brick deselects the tool
      {5, 90, 20, 5, TOOL_NONE, 10},     // 5 bricks at the first 5 points, then stop
      {10, 50, 0, 0, TOOL_BRICK, 1},     // press and release on one point: nothing
  };
  for (const Row &r : rows) {
    SetUp();
    brick_halves_left = r.stock;
    const Layers terrain = snapshot();
    frame(1, 50, 100);
    frame(1, r.drag_to_x, 100);
    EXPECT_EQ(brick_line_length, r.steps);
    if (r.steps == 20) {
      // A dot every fourth step: five on a line of twenty (the old eighth gave two or three,
      // too few to see the line by).
      EXPECT_GE(dots_in_decor(), 4);
      EXPECT_LE(dots_in_decor(), 5);
    }
    frame(0, r.drag_to_x, 100);  // release over the playfield: committed, dots gone
    EXPECT_EQ(brick_line_state, -2);
    EXPECT_TRUE(snapshot() == terrain) << "the dots leave no trace";
    int frames = 0;
    while (brick_line_state == -2 && frames < 100) {
      frame(0, r.drag_to_x, 100);
      ++frames;
    }
    EXPECT_EQ(frames, r.frames_to_idle) << "stock " << r.stock;
    EXPECT_EQ(brick_halves_left, r.stock - r.bricks);
    EXPECT_EQ(current_tool, r.tool_after);
    // Each brick is two cells wide and four rows high, overlapping its neighbour by one.
    EXPECT_EQ(brick_cells(99, 102), r.bricks ? 4 * (r.bricks + 1) : 0) << "stock " << r.stock;
    TearDown();
  }
}

TEST_F(BrickLineTest, ReleasingOverThePanelBuildsNothing) {
  brick_halves_left = 30;
  const Layers terrain = snapshot();
  frame(1, 50, 100);
  frame(1, 120, 100);
  frame(1, 280, 100);  // pointer over the panel: the line is hidden
  EXPECT_TRUE(snapshot() == terrain);
  frame(0, 280, 100);
  EXPECT_EQ(brick_line_state, -1);
  for (int i = 0; i < 5; ++i) frame(0, 280, 100);
  EXPECT_EQ(brick_halves_left, 30);
  EXPECT_TRUE(snapshot() == terrain);
}

TEST_F(BrickLineTest, DotsMarchAndTheirSavedPixelsComeBackExactly) {
  brick_halves_left = 30;
  for (int x = 0; x < level_w; ++x)
    for (int y = 80; y < 140; ++y) decor(x, y) = uint8_t(x * 3 + y);
  const Layers terrain = snapshot();
  frame(1, 20, 90);
  for (int i = 0; i < 30; ++i) frame(1, 200, 90 + i);  // dragging; the line moves
  frame(0, 200, 119);
  EXPECT_TRUE(snapshot() == terrain);
  EXPECT_GE(line_dot_phase, 30);
}

TEST_F(BrickLineTest, LongLinesAreHeldToThePointTable) {
  struct Row {
    LinePoint start, end, expect;
  } rows[] = {
      {{0, 0}, {100, 40}, {100, 40}},
      {{0, 0}, {4000, 0}, {2048, 0}},
      {{4000, 10}, {0, 10}, {1952, 10}},
      {{0, 0}, {4096, 2048}, {2048, 1024}},
  };
  for (const Row &r : rows) {
    const LinePoint e = clamp_line_end(r.start, r.end);
    EXPECT_EQ(e.x, r.expect.x);
    EXPECT_EQ(e.y, r.expect.y);
  }
  // Tracing a line longer than the table stops at its end.
  trace_brick_line(0, 0, 5000, 0, 0, 0);
  EXPECT_EQ(brick_line_length, BRICK_LINE_MAX_POINTS);
}

TEST_F(BrickLineTest, StepsFollowTheGridRule) {
  struct Row {
    int x0, y0, x1, y1, steps;
    LinePoint first, last;
  } rows[] = {
      {10, 10, 50, 10, 20, {12, 10}, {50, 10}},
      {10, 10, 12, 12, 1, {10, 12}, {10, 12}},  // one diagonal step moves along y alone
      {50, 50, 10, 30, 20, {48, 50}, {10, 30}},
      {20, 20, 20, 60, 20, {20, 22}, {20, 60}},
  };
  for (const Row &r : rows) {
    trace_brick_line(r.x0, r.y0, r.x1, r.y1, 0, 0);
    trace_brick_line(r.x0, r.y0, r.x1, r.y1, 0, 1);
    ASSERT_EQ(brick_line_length, r.steps);
    EXPECT_EQ(brick_line_points[0].x, r.first.x);
    EXPECT_EQ(brick_line_points[0].y, r.first.y);
    EXPECT_EQ(brick_line_points[r.steps - 1].x, r.last.x);
    EXPECT_EQ(brick_line_points[r.steps - 1].y, r.last.y);
  }
}

TEST_F(BrickLineTest, BrickOverAGoalBlocksWater) {
  cell(30, 100) = CELL_GOAL;
  put_brick(&decor(60, 100), &mask(60, 100), &cell(30, 100), decor_stride, schoc_stride);
  EXPECT_EQ(cell(30, 100), 0x63);
  EXPECT_EQ(cell(29, 99), CELL_BRICK);
  EXPECT_EQ(cell(31, 100), CELL_EMPTY);
  EXPECT_EQ(decor(58, 99), 0xCB);
  EXPECT_EQ(decor(61, 102), 0xDA);
}

// The view reads only the background over all-clear decor: a brick or a dot painted onto
// clear sky must tell it so, or the frame would not show them.
TEST_F(BrickLineTest, BricksAndDotsOnClearSkyAreMarkedForTheView) {
  ASSERT_TRUE(decor_kinds_cover_layers());
  put_brick(&decor(60, 100), &mask(60, 100), &cell(30, 100), decor_stride, schoc_stride);
  EXPECT_TRUE(decor_kinds_cover_layers()) << "brick";
  uint8_t slot[18];
  draw_line_dot(&decor(200, 150), &mask(200, 150), decor_stride, slot, 0xC5);
  EXPECT_TRUE(decor_kinds_cover_layers()) << "dot";
  erase_line_dot(&decor(200, 150), &mask(200, 150), decor_stride, slot);
  EXPECT_TRUE(decor_kinds_cover_layers()) << "dot erased";
}
