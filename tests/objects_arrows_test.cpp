// Ready-step arrows: which arrow each position gets, and where it is drawn.
#include <gtest/gtest.h>

#include "level/level_setup.h"
#include "objects/arrows.h"
#include "objects/panel.h"
#include "level/sprites.h"
#include "play_fixtures.h"

using namespace play_fixture;

TEST(Arrows, DirectionTable) {
  struct Row {
    int side, bits, expect;
  } rows[] = {
      {0, 0, 2},  {0, 1, -1}, {0, 2, 2},  {0, 4, 4},   {0, 5, -1}, {0, 6, 3},   {0, 8, 0},
      {0, 9, -1}, {0, 10, 1}, {0, 3, -1}, {1, 0, 6},   {1, 1, 6},  {1, 2, -1},  {1, 4, 4},
      {1, 5, 5},  {1, 6, -1}, {1, 8, 0},  {1, 9, -1},  {1, 15, -1}, {2, 0, -1}, {-1, 4, -1},
      {7, 8, -1},
  };
  for (const Row &r : rows) EXPECT_EQ(arrow_direction(r.side, r.bits), r.expect) << r.side << "/" << r.bits;
}

TEST(Arrows, DrawnAtTheViewEdgeOrAtThePlaceAndRestored) {
  ASSERT_TRUE(make_level(1024, 240));
  for (int c = 9; c <= 15; ++c)
    fill_sheet_cell(global_sprite, GLOBAL_SHEET_WIDTH, GLOBAL_MASK_OFFSET, c, 0, uint8_t(c));
  anim_frame = 0;
  struct Row {
    int vx, ax, ay, side, expect_colour, draw_x, draw_y;
  } rows[] = {
      {0, 300, 10, 0, 13, 224, 10},    // right of the view: right arrow on its edge
      {400, 300, 10, 0, 11, 600, 10},  // in view: the marker at the place itself
      {0, 20, 190, 0, -1, 0, 0},       // side 0 below the view: none
      {0, 20, 150, 1, 15, 40, 150},    // side 1 is tested 36 rows lower: below, arrow 6
      {0, 20, 150, 2, -1, 0, 0},       // a side other than 0 or 1 draws nothing
  };
  for (const Row &r : rows) {
    arrows[0] = {r.ax, r.ay, r.side};
    arrow_count = 1;
    view_x = r.vx;
    view_y = 0;
    const Layers terrain = snapshot();
    draw_arrows();
    if (r.expect_colour >= 0) {
      EXPECT_EQ(decor(r.draw_x, r.draw_y), r.expect_colour) << "arrow at " << r.ax;
    } else {
      EXPECT_TRUE(snapshot() == terrain);
    }
    restore_arrows();
    EXPECT_TRUE(snapshot() == terrain);
  }
  arrow_count = 0;
  view_x = view_y = 0;
  release_level();
}
