// Bonuses on a small hand-made level: the trigger, the effects and their caps, the burst.
#include <gtest/gtest.h>

#include "level/level_setup.h"
#include "objects/bonuses.h"
#include "objects/panel.h"
#include "level/sprites.h"
#include "play_fixtures.h"
#include "shell/random.h"

using namespace play_fixture;

namespace {

struct BonusesTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(make_level());
    reset_bonuses();
    bonus_count = 0;
  }
  void TearDown() override {
    bonus_count = 0;
    release_level();
  }
};

} // namespace

TEST_F(BonusesTest, EffectsAreAppliedOnceAndCapped) {
  struct Row {
    int kind, bombs, bars, halves;
    int expect_bombs, expect_bars, expect_halves;
  } rows[] = {
      {0, 90, 5, 10, 99, 5, 10},     {0, 10, 5, 10, 35, 5, 10},   {1, 10, 80, 10, 10, 99, 10},
      {2, 10, 5, 150, 10, 5, 198},   {2, 10, 5, 0, 10, 5, 75},    {4, 10, 5, 10, 10, 5, 10},
      {9, 10, 5, 10, 10, 5, 10},     {0, 120, 5, 10, 120, 5, 10},  // a stock above the cap is kept
  };
  for (const Row &r : rows) {
    bombs_left = r.bombs;
    bars_left = r.bars;
    brick_halves_left = r.halves;
    bonuses[0] = {40, 60, r.kind, 0};
    bonus_count = 1;
    // Bonuses are placed in cells. The trigger is the cell 7 to the right of and 16 rows below the
    // corner: 40 + 7 = 47, 60 + 16 = 76.
    cell(47, 76) = CELL_DROP;  // water at the centre
    update_bonuses();
    EXPECT_EQ(bonuses[0].state, 1);
    EXPECT_EQ(bombs_left, r.bombs) << "nothing until the next update";
    // The drop stays at the centre through all five updates, so an effect applied more than once
    // would show: the second row must end at 10 + 25 = 35 bombs, not 60 or more.
    for (int i = 0; i < 5; ++i) update_bonuses();
    EXPECT_EQ(bombs_left, r.expect_bombs) << "kind " << r.kind;
    EXPECT_EQ(bars_left, r.expect_bars) << "kind " << r.kind;
    EXPECT_EQ(brick_halves_left, r.expect_halves) << "kind " << r.kind;
    EXPECT_EQ(bonuses[0].state, 6);
    cell(47, 76) = CELL_EMPTY;
  }
}

TEST_F(BonusesTest, RandomKindDrawsFromTheGameplayGenerator) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    // The same seed is set twice: the first draw, modulo 3, foretells the kind, and the second
    // seeding rewinds the generator so that apply_bonus makes that very draw.
    seed_gameplay_random(seed);
    const int choice = gameplay_random() % 3;
    seed_gameplay_random(seed);
    bombs_left = bars_left = 10;
    brick_halves_left = 150;
    apply_bonus(7);
    EXPECT_EQ(bombs_left, choice == 0 ? 35 : 10) << "seed " << seed;
    EXPECT_EQ(bars_left, choice == 1 ? 35 : 10);
    EXPECT_EQ(brick_halves_left, choice == 2 ? 198 : 150);
  }
}

TEST_F(BonusesTest, UntouchedBonusWaitsAndStateStopsAtItsFinalValue) {
  bonuses[0] = {40, 60, 0, 0};
  // Already at 990, so 20 updates are enough to bring it to BONUS_FINAL and show that it goes no
  // further.
  bonuses[1] = {80, 60, 1, 990};
  bonus_count = 2;
  for (int i = 0; i < 20; ++i) update_bonuses();
  EXPECT_EQ(bonuses[0].state, 0);
  EXPECT_EQ(bonuses[1].state, BONUS_FINAL);
}

TEST_F(BonusesTest, WaitingAndFlyingBonusesAreDrawnAndRestored) {
  for (int row = 0; row < 16; ++row)
    fill_sheet_cell(global_sprite, GLOBAL_SHEET_WIDTH, GLOBAL_MASK_OFFSET, 4, row, uint8_t(100 + row));
  // Corners are 10 cells, or 20 pixels, apart while a sprite is 32 pixels wide, so neighbours
  // overlap and the saved pixels come back right only in reverse order.
  for (int i = 0; i < MAX_BONUSES; ++i) bonuses[i] = {20 + 10 * i, 80, 0, i < 4 ? 0 : 1};
  bonus_count = MAX_BONUSES;
  const Layers terrain = snapshot();
  for (int f = 0; f < 100; ++f) {
    anim_frame = f % 16;
    draw_bonuses();
    // The first bonus still waits at cell 20, which is pixel 40, and anim_frame 0 shows sheet row
    // 0, colour 100.
    if (f == 0) {
      EXPECT_EQ(decor(40, 80), 100);
    }
    restore_bonuses();
    ASSERT_TRUE(snapshot() == terrain) << "frame " << f;
    update_bonuses();
  }
  EXPECT_EQ(save_stack_used(), 0u);
  anim_frame = 0;
}
