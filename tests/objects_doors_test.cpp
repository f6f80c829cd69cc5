// Doors, plugs and lifts on small hand-made levels: shapes that block water only while
// closed, plugs that burst and leave, lifts that sink once loaded.
#include <gtest/gtest.h>

#include "level/level_setup.h"
#include "level/water.h"
#include "objects/doors.h"
#include "level/sprites.h"
#include "play_fixtures.h"

using namespace play_fixture;

namespace {

struct DoorsTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(make_level());
    reset_doors_and_lifts();
    door_count = lift_count = 0;
  }
  void TearDown() override {
    door_count = lift_count = 0;
    release_level();
  }
};

} // namespace

TEST_F(DoorsTest, DoorShapeBlocksWaterOnlyWhileClosed) {
  // Door of axis 0 at cell (40, 100): its sprite rows 0..7 are closed (a full shape),
  // rows 8..15 open (no shape).
  for (int row = 0; row < 8; ++row) fill_shape_cell(2, row);
  struct Row {
    int frame;
    bool blocks;
  } rows[] = {{0, true}, {1, true}, {15, true}, {16, false}, {31, false}};
  for (const Row &r : rows) {
    doors[0] = {40, 100, 0, r.frame, 0, {0, 0, 0, 0}};  // step 0: it stays on its frame
    door_count = 1;
    drops = nullptr;
    Drop drop[1] = {{45, 99}};  // just above the door's top row
    cell(45, 99) = CELL_DROP;
    const Layers terrain = snapshot();
    (void)terrain;
    add_door_shapes();
    EXPECT_EQ(cell(45, 100), r.blocks ? CELL_SHAPE : CELL_EMPTY) << "frame " << r.frame;
    water_step(drop, 1, 0);
    remove_door_shapes();
    EXPECT_EQ(drop[0].y, r.blocks ? 99 : 100) << "frame " << r.frame;
    EXPECT_EQ(save_stack_used(), 0u);
    // Nothing of the door remains in the map.
    for (int y = 100; y < 132; ++y)
      for (int x = 40; x < 56; ++x) ASSERT_EQ(cell(x, y) & CELL_SHAPE, 0) << x << "," << y;
    cell(drop[0].x, drop[0].y) = CELL_EMPTY;
  }
}

TEST_F(DoorsTest, DoorsSwingSixtyFourFramesPerCycle) {
  doors[0] = {10, 10, 0, 0, 1, {0, 0, 0, 0}};
  doors[1] = {20, 10, 1, 31, -1, {0, 0, 0, 0}};
  door_count = 2;
  int frames[2][70];
  for (int i = 0; i < 70; ++i) {
    update_doors();
    frames[0][i] = doors[0].frame;
    frames[1][i] = doors[1].frame;
  }
  EXPECT_EQ(frames[0][30], 31);
  EXPECT_EQ(frames[0][31], 31);  // holds 31 for one more frame
  EXPECT_EQ(frames[0][32], 30);
  EXPECT_EQ(frames[0][62], 0);
  EXPECT_EQ(frames[0][63], 0);
  EXPECT_EQ(frames[0][64], 1);
  EXPECT_EQ(frames[1][30], 0);
  EXPECT_EQ(frames[1][31], 0);
  EXPECT_EQ(frames[1][32], 1);
}

TEST_F(DoorsTest, PlugBurstsWhenWaterOrTerrainReachesItsCentre) {
  fill_sheet_cell(level_sprite, LEVEL_SHEET_WIDTH, LEVEL_MASK_OFFSET, 1, 0, 66);
  struct Row {
    uint8_t centre;
    bool bursts;
  } rows[] = {{CELL_EMPTY, false}, {CELL_HALF, false}, {CELL_SHAPE, false}, {CELL_BRICK, true},
              {CELL_DROP, true},   {CELL_SOLID, true}};
  for (const Row &r : rows) {
    doors[0] = {50, 80, -1, 0, 0, {0, 0, 0, 0}};
    door_count = 1;
    cell(57, 96) = r.centre;
    update_doors();
    EXPECT_EQ(doors[0].frame, r.bursts ? 1 : 0) << int(r.centre);
    cell(57, 96) = CELL_EMPTY;
  }
  // The burst: four copies fly apart and leave the view; the layers come back each frame.
  // The step that set the plug off shows it at burst frame 1; each later step moves it on.
  const Layers terrain = snapshot();
  int drawn_frames = 0;
  for (int f = 0; f < 120; ++f) {
    draw_doors();
    if (f < 10) {
      // Step by step: the copies fly 6 pixels a step along each diagonal, none skipped.
      const int s = 6 * (f + 1);
      EXPECT_EQ(decor(100 - s, 80 - s), 66) << "frame " << f;
      EXPECT_NE(decor(100 - s - 1, 80 - s - 1), 66) << "frame " << f;
    }
    bool any = false;
    for (int y = 0; y < 200 && !any; ++y)
      for (int x = 0; x < 256 && !any; ++x) any = decor(x, y) == 66;
    drawn_frames += any;
    restore_doors();
    ASSERT_TRUE(snapshot() == terrain) << "frame " << f;
    // Drawing moves nothing on; the next step does.
    EXPECT_EQ(doors[0].frame, f < 98 ? f + 1 : 99) << "frame " << f;
    update_doors();
  }
  EXPECT_GT(drawn_frames, 5);
  EXPECT_LE(drawn_frames, 39);
  EXPECT_GE(doors[0].frame, 99);
}

TEST_F(DoorsTest, SixteenPlugsBurstingInViewAreAllDrawnAndRestored) {
  fill_sheet_cell(level_sprite, LEVEL_SHEET_WIDTH, LEVEL_MASK_OFFSET, 1, 0, 66);
  for (int i = 0; i < MAX_DOORS; ++i) doors[i] = {50 + (i % 4) * 4, 80 + (i / 4) * 4, -1, 1, 0, {0, 0, 0, 0}};
  door_count = MAX_DOORS;
  const Layers terrain = snapshot();
  draw_doors();
  // 64 copies near (100..124, 80..92): every one of them is drawn.
  EXPECT_EQ(decor(2 * 62 + 6 + 31, 80 + 12 + 6 + 31), 66);
  restore_doors();
  EXPECT_TRUE(snapshot() == terrain);
  EXPECT_EQ(save_stack_used(), 0u);
}

TEST_F(DoorsTest, LiftSinksOnceItsLoadAreaIsFull) {
  lifts[0] = {40, 120, 20, 0};
  lift_count = 1;
  // Fill the five load columns over 20 rows, all but one cell of column x + 12.
  for (int c = 4; c <= 12; c += 2)
    for (int r = 1; r <= 20; ++r) cell(40 + c, 120 - r) = CELL_DROP;
  cell(52, 105) = CELL_EMPTY;
  for (int i = 0; i < 5; ++i) update_lifts();
  EXPECT_EQ(lifts[0].state, 0);
  cell(52, 105) = CELL_SOLID;
  update_lifts();
  EXPECT_EQ(lifts[0].state, 1);
  for (int i = 0; i < 30; ++i) update_lifts();
  EXPECT_EQ(lifts[0].state, 15);
  // Its shape follows it down: a lift shape covering its whole cell, drawn at y + 15.
  fill_shape_cell(0, 15);
  add_lift_shapes();
  EXPECT_EQ(cell(45, 134), CELL_EMPTY);
  EXPECT_EQ(cell(45, 135), CELL_SHAPE);
  EXPECT_EQ(cell(45, 166), CELL_SHAPE);
  remove_lift_shapes();
  EXPECT_EQ(cell(45, 135), CELL_EMPTY);
}

TEST_F(DoorsTest, LiftWithNoLoadHeightStartsAtOnceAndHugeHeightsStayBounded) {
  lifts[0] = {40, 120, 0, 0};
  lifts[1] = {60, 50, 2000000000, 0};  // its area reaches above the map: treated as solid
  lift_count = 2;
  update_lifts();
  EXPECT_EQ(lifts[0].state, 1);
  EXPECT_EQ(lifts[1].state, 0);  // the empty cells inside the map keep it waiting
}
