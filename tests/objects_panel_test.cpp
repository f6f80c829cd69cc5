// The panel clock and counters: what each tick prints, when time runs out, the release
// schedule, the enough-water moment and the tool counters.
#include <gtest/gtest.h>

#include <string>

#include "level/level_setup.h"
#include "level/water.h"
#include "objects/panel.h"
#include "objects/tools.h"
#include "play_fixtures.h"

using namespace play_fixture;

namespace {

// Small glyph g is filled with colour 100 + g, large glyph g with 150 + g; the status
// images and icons each with their own colour.
void paint_fonts() {
  for (int g = 0; g <= 10; ++g)
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 6; ++i) desktop[(176 + j) * 320 + 6 * g + i] = uint8_t(100 + g);
}

// Reads back the small-digit text at (x, y): the glyph whose colour is found there.
std::string small_text(int x, int y, int n) {
  std::string s;
  for (int k = 0; k < n; ++k) {
    const int v = desktop[y * 320 + x + 6 * k];
    if (v >= 100 && v <= 109) s += char('0' + v - 100);
    else if (v == 110) s += 'P';
    else s += '?';
  }
  return s;
}

struct PanelTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(make_level());
    paint_fonts();
    reset_panel_clock();
    reset_tools();
    drop_total = 500;
    arrived_drops = 0;
    required_percent = 60;
    time_limit_ticks = 144;
    for (int &c : release_counts) c = 0;
    release_phase = 0;
    active_drops = 0;
  }
  void TearDown() override { release_level(); }
};

} // namespace

TEST_F(PanelTest, TimeCountsDownAndRunsOutOnTheTickAfterZero) {
  EXPECT_EQ(update_panel(1), 1);
  EXPECT_EQ(small_text(291, 19, 4), "0143");
  for (int t = 2; t <= 144; ++t) ASSERT_EQ(update_panel(1), 1) << "tick " << t;
  EXPECT_EQ(small_text(291, 19, 4), "0000");
  EXPECT_EQ(update_panel(1), 0);
  EXPECT_EQ(small_text(291, 19, 4), "0000") << "the tick of time up shows zeros, not a minus";
}

TEST_F(PanelTest, PercentageIsPrintedAndALevelWithoutDropsShowsZero) {
  struct Row {
    int total, arrived;
    const char *text;
  } rows[] = {{500, 0, "000P"}, {500, 35, "007P"}, {500, 349, "069P"}, {500, 500, "100P"}, {0, 0, "000P"}};
  for (const Row &r : rows) {
    drop_total = r.total;
    arrived_drops = r.arrived;
    update_panel(1);
    EXPECT_EQ(small_text(291, 44, 4), r.text);
  }
}

TEST_F(PanelTest, EnoughWaterIsNoticedOnceAndTheStatusBlockBlinks) {
  // Status images: first at (64, 6), second at (0, 6).
  for (int j = 6; j < 60; ++j)
    for (int i = 0; i < 64; ++i) {
      desktop[j * 320 + 64 + i] = 1;
      desktop[j * 320 + i] = 2;
    }
  arrived_drops = 299;  // 59 %
  update_panel(1);
  EXPECT_EQ(enough_water_played, 0);
  EXPECT_EQ(desktop[30 * 320 + 256], 1);
  arrived_drops = 300;  // 60 %
  int second_shown = 0;
  for (int t = 0; t < 64; ++t) {
    const int frame_before = anim_frame;
    update_panel(1);
    EXPECT_EQ(enough_water_played, 1);
    const int shown = desktop[30 * 320 + 256];
    EXPECT_EQ(shown, (frame_before & 4) ? 2 : 1) << "tick " << t;
    second_shown += shown == 2;
  }
  EXPECT_EQ(second_shown, 32);
}

TEST_F(PanelTest, ReleaseScheduleAndTheReadyStepHoldTheClock) {
  release_counts[0] = 50;
  release_counts[1] = 100;
  release_counts[2] = 150;
  for (int t = 0; t < 72; ++t) update_panel(1);
  EXPECT_EQ(release_phase, 0);
  EXPECT_EQ(active_drops, 50);
  update_panel(1);  // clock value 72 read at the start of this tick
  EXPECT_EQ(release_phase, 1);
  EXPECT_EQ(active_drops, 100);
  EXPECT_EQ(update_panel(0), 1);
  EXPECT_EQ(level_ticks, 0);
  EXPECT_EQ(release_phase, 0);
  const float clock = anim_clock;
  update_panel(0);
  EXPECT_EQ(anim_clock, clock + 1);
  EXPECT_EQ(anim_frame, (int(anim_clock) / 4) % 16);
}

TEST_F(PanelTest, ToolCountersShowWholeBricksInTwoDigits) {
  struct Row {
    int bars, bombs, halves;
    const char *bars_text, *bombs_text, *bricks_text;
  } rows[] = {
      {0, 0, 0, "00", "00", "00"}, {5, 12, 1, "05", "12", "01"}, {99, 99, 198, "99", "99", "99"},
      {1, 2, 7, "01", "02", "04"},
  };
  for (const Row &r : rows) {
    bars_left = r.bars;
    bombs_left = r.bombs;
    brick_halves_left = r.halves;
    // Fresh icons under the counters, so old digits vanish.
    for (int y = 64; y < 200; ++y)
      for (int x = 128; x < 256; ++x) desktop[y * 320 + x] = 0;
    draw_tool_panel();
    EXPECT_EQ(small_text(299, 99, 2), r.bars_text);
    EXPECT_EQ(small_text(299, 142, 2), r.bombs_text);
    EXPECT_EQ(small_text(299, 185, 2), r.bricks_text);
  }
}

TEST_F(PanelTest, ChosenToolShowsItsSelectedIcon) {
  for (int y = 64; y < 200; ++y)
    for (int x = 128; x < 256; ++x) desktop[y * 320 + x] = x < 192 ? 20 : 21;
  struct Row {
    int tool, bar, bomb, brick;
  } rows[] = {{0, 20, 20, 20}, {1, 21, 20, 20}, {2, 20, 21, 20}, {3, 20, 20, 21}};
  for (const Row &r : rows) {
    current_tool = r.tool;
    draw_tool_panel();
    EXPECT_EQ(desktop[70 * 320 + 260], r.bar);
    EXPECT_EQ(desktop[120 * 320 + 260], r.bomb);
    EXPECT_EQ(desktop[160 * 320 + 260], r.brick);
  }
}

// Ready ticks: the first ready image for 20 ticks, then the second for 20; the time card
// for 105 ticks, then the percentage card for 105. The counters go on from where the last
// ready step left them.
TEST_F(PanelTest, ReadyStepAlternatesItsImagesAndCards) {
  for (int j = 6; j < 60; ++j)
    for (int i = 128; i < 256; ++i) desktop[j * 320 + i] = i < 192 ? 31 : 32;
  ready_blink_short = ready_blink_long = 0;
  for (int tick = 0; tick < 450; ++tick) {
    update_panel(0);
    ASSERT_EQ(desktop[10 * 320 + 260], (tick % 40) < 20 ? 31 : 32) << "tick " << tick;
    ASSERT_EQ(desktop[40 * 320 + 260], (tick % 210) < 105 ? 31 : 32) << "tick " << tick;
    ASSERT_EQ(desktop[25 * 320 + 260], 0) << "rows 24 to 27 are left alone";
  }
  EXPECT_EQ(ready_blink_short, 450 % 40);
  EXPECT_EQ(ready_blink_long, 450 % 210);
}
