// Water: the step's rules drop by drop on maps drawn as text, the drop table and its
// release, and a long randomised run that must keep the map and the drops consistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "level/level_setup.h"
#include "level/water.h"
#include "level_fixtures.h"

using level_fixture::make_map;
using level_fixture::map_text;

namespace {

// One map and one call of the step. The drops are handled in the order listed, and moved gives
// their places in that same order. A nonzero first_right makes right the first drop's preferred
// side. The 'o' marks in before matter as much as the list, because a drop is blocked by marks in
// the map and not by other entries of the table.
struct StepCase {
  const char *what;
  std::vector<std::string> before;
  std::vector<Drop> drops;
  int first_right;
  std::vector<std::string> after;
  std::vector<Drop> moved;
  int arrivals;
};

// Compares only as many entries as a holds, so b must point to at least that many, and an empty a
// matches anything.
bool same(const std::vector<Drop> &a, const Drop *b) {
  for (size_t i = 0; i < a.size(); i++)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

}  // namespace

TEST(WaterStep, OneStepByTheRules) {
  // Only the three-cell-wide maps below may expect a parked drop at P, since park_x depends on the
  // width of the map.
  const int P = 3 + 10;  // park_x of a map three cells wide
  // Table order decides several results. In "sides alternate drop by drop" the drop at 1 goes left
  // to 0, the one at 3 goes right to 4, and the one at 5 prefers left again but finds 4 just taken
  // and stays. In "two drops reach one goal" the lower drop parks first, so the upper one falls
  // into the cell it freed, and only one arrival is counted.
  const std::vector<StepCase> cases = {
      {"falls into empty", {".o.", "...", "###"}, {{1, 0}}, 0, {"...", ".o.", "###"}, {{1, 1}}, 0},
      {"falls into half filled", {".o.", ".-.", "###"}, {{1, 0}}, 0, {"...", ".#.", "###"}, {{1, 1}}, 0},
      {"falls into hard half filled", {".o.", ".=.", "###"}, {{1, 0}}, 1, {"...", ".d.", "###"}, {{1, 1}}, 0},
      {"blocked below goes to the preferred left", {".o.", "###"}, {{1, 0}}, 0, {"o..", "###"}, {{0, 0}}, 0},
      {"blocked below goes to the preferred right", {".o.", "###"}, {{1, 0}}, 1, {"..o", "###"}, {{2, 0}}, 0},
      {"preferred side a wall: stays though the other is free", {"#o.", "###"}, {{1, 0}}, 0, {"#o.", "###"}, {{1, 0}}, 0},
      {"preferred side a drop: stays", {"oo.", "###"}, {{1, 0}, {0, 0}}, 0, {"oo.", "###"}, {{1, 0}, {0, 0}}, 0},
      {"a drop below blocks", {".o.", ".o.", "###"}, {{1, 0}, {1, 1}}, 1, {"..o", "o..", "###"}, {{2, 0}, {0, 1}}, 0},
      {"sides alternate drop by drop", {".o.o.o..", "########"}, {{1, 0}, {3, 0}, {5, 0}}, 0,
       {"o...oo..", "########"}, {{0, 0}, {4, 0}, {5, 0}}, 0},
      {"a cell freed earlier in the step is seen", {"........", ".o......", ".o......", "########"},
       {{1, 2}, {1, 1}}, 1, {"........", "........", ".oo.....", "########"}, {{2, 2}, {1, 2}}, 0},
      {"a mark made earlier in the step is seen", {".o.o..", "######"}, {{1, 0}, {3, 0}}, 1,
       {"..oo..", "######"}, {{2, 0}, {3, 0}}, 0},
      {"goal below: parked and counted", {".o.", ".G.", "###"}, {{1, 0}}, 0, {"...", ".G.", "###"}, {{P, 10}}, 1},
      {"two drops reach one goal", {".o.", ".o.", ".G.", "###"}, {{1, 1}, {1, 0}}, 0,
       {"...", ".o.", ".G.", "###"}, {{P, 10}, {1, 1}}, 1},
      {"steps sideways into a goal and stands in it", {"Go.", "###"}, {{1, 0}}, 0, {"g..", "###"}, {{0, 0}}, 0},
      {"a drop standing in a goal blocks", {".o.", ".g.", "###"}, {{1, 0}}, 1, {"..o", ".g.", "###"}, {{2, 0}}, 0},
      {"inert special below: stays", {".o.", ".x.", "###"}, {{1, 0}}, 0, {".o.", ".x.", "###"}, {{1, 0}}, 0},
      {"teleport without a pair: stays", {".o.", ".T.", "###"}, {{1, 0}}, 0, {".o.", ".T.", "###"}, {{1, 0}}, 0},
      {"object shape blocks", {".o.", ".S.", "###"}, {{1, 0}}, 1, {"..o", ".S.", "###"}, {{2, 0}}, 0},
      {"brick blocks", {".o.", ".B.", "###"}, {{1, 0}}, 0, {"o..", ".B.", "###"}, {{0, 0}}, 0},
      {"parked drop never moves", {"...", "###"}, {{P, 10}}, 0, {"...", "###"}, {{P, 10}}, 0},
      {"left edge: the margin of the row above blocks", {"o..", "###"}, {{0, 0}}, 0, {"o..", "###"}, {{0, 0}}, 0},
      {"right edge: the margin blocks", {"..o", "###"}, {{2, 0}}, 1, {"..o", "###"}, {{2, 0}}, 0},
      {"bottom row: the margin below blocks", {"...", ".o."}, {{1, 1}}, 1, {"...", "..o"}, {{2, 1}}, 0},
  };
  for (const StepCase &c : cases) {
    ASSERT_TRUE(make_map(c.before)) << c.what;
    // The 'T' case needs a teleport cell without any pair, so pairs left by an earlier test must
    // not count.
    teleport_pair_count = 0;
    // The step moves the drops in place, so it gets a copy and the case stays as written.
    std::vector<Drop> table = c.drops;
    EXPECT_EQ(water_step(table.data(), int(table.size()), c.first_right), c.arrivals) << c.what;
    EXPECT_EQ(map_text(c.before), c.after) << c.what;
    EXPECT_TRUE(same(c.moved, table.data())) << c.what;
  }
  release_level();
}

TEST(WaterStep, TeleportMovesTheDropToItsExitUnmarked) {
  ASSERT_TRUE(make_map({".o....", ".T....", "######"}));
  // A pair's entry is the cell in which the drop stands, directly above the teleport cell: the
  // drop at (1,0) has 'T' below it at (1,1) and matches the second pair, whose exit is (4,0).
  teleport_pair_count = 2;
  teleport_pairs[0] = {3, 0, 5, 0};  // another entry first
  teleport_pairs[1] = {1, 0, 4, 0};
  Drop d[1] = {{1, 0}};
  EXPECT_EQ(water_step(d, 1, 0), 0);
  EXPECT_EQ(d[0].x, 4);
  EXPECT_EQ(d[0].y, 0);
  // The old mark at (1,0) is gone and the exit at (4,0) has none, so for this one step the drop is
  // in the table but not visible in the map.
  EXPECT_EQ(map_text({"......", "......", "......"})[0], "......");
  // Next step it falls on from the exit and marks as usual.
  EXPECT_EQ(water_step(d, 1, 0), 0);
  // The drop fell from (4,0) to (4,1). The blank rows passed in do not hide the 'T', as the
  // characters come from the map itself.
  EXPECT_EQ(map_text({"......", "......"})[1], ".T..o.");
  release_level();
}

TEST(WaterStep, NoDropsNothingChanges) {
  ASSERT_TRUE(make_map({".o.", "..."}));
  Drop d[1] = {{1, 0}};
  // A negative count must act like zero. The drop has an empty cell below it, so handling it even
  // once would show.
  for (int count : {0, -3}) {
    EXPECT_EQ(water_step(d, count, 1), 0);
    EXPECT_EQ(d[0].x, 1);
    EXPECT_EQ(map_text({"...", "..."}), (std::vector<std::string>{".o.", "..."}));
  }
  release_level();
}

TEST(WaterStep, ShaftColumnRunsDownUnbroken) {
  // Walls on both sides leave down as the only way, so the preferred side, which changes with each
  // step, must make no difference. With 60 open rows and 50 steps, the first drop never reaches
  // the floor.
  std::vector<std::string> rows(60, "#.#");
  rows.push_back("###");
  ASSERT_TRUE(make_map(rows));
  // All fifty drops start in the same cell, as the drops of one source do.
  std::vector<Drop> table(50, Drop{1, 0});
  for (int step = 1; step <= 50; step++) {
    water_step(table.data(), 50, step & 1);
    for (int i = 0; i < 50; i++) {
      // Drop i waits until the drop before it has left row 1, so it first moves in step i + 1.
      // After step 3, drops 0, 1 and 2 are at rows 3, 2 and 1 and the rest are still at 0. This
      // holds only because the step goes through the table from the front, each drop freeing its
      // cell for the next.
      const int expected_y = i < step ? step - i : 0;
      ASSERT_EQ(table[i].y, expected_y) << "step " << step << " drop " << i;
      ASSERT_EQ(table[i].x, 1);
    }
  }
  release_level();
}

TEST(WaterRelease, SortCountsAndDropTable) {
  struct Row {
    std::vector<int> phases;
    std::vector<int> sorted;  // file indices after the sort
    std::vector<int> counts;
  };
  // Entry k of the counts covers the sources whose phase is below k, at 50 drops each. For phases
  // 3 and -1 that is 50 up to entry 3 and 100 from entry 4 on. Phase 7 first shows in the last
  // entry, and phases of 8 or more are never counted. Equal phases keep their file order, as the
  // fourth row shows.
  const Row rows[] = {
      {{3, -1}, {1, 0}, {50, 50, 50, 50, 100, 100, 100, 100, 100}},
      {{-1, 0, 7}, {0, 1, 2}, {50, 100, 100, 100, 100, 100, 100, 100, 150}},
      {{8, 9, 2000000000}, {0, 1, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{2, 0, 2, 0, -1, 2}, {4, 1, 3, 0, 2, 5}, {50, 150, 150, 300, 300, 300, 300, 300, 300}},
      {{}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row &r : rows) {
    std::vector<SourceRecord> src;
    // x holds the file index, so the order after the sort can be read back from it.
    for (size_t i = 0; i < r.phases.size(); i++) src.push_back({int32_t(i), int32_t(10 + i), r.phases[i]});
    // The sort must come before the drop table is filled: a step handles only the first
    // active_drops entries, so sources released earlier need their drops nearer the front.
    sort_sources(src.data(), int(src.size()));
    for (size_t i = 0; i < src.size(); i++) EXPECT_EQ(src[i].x, r.sorted[i]);
    int counts[RELEASE_STEPS];
    fill_release_counts(src.data(), int(src.size()), counts);
    EXPECT_EQ(std::vector<int>(counts, counts + RELEASE_STEPS), r.counts);
    std::vector<Drop> table(src.size() * DROPS_PER_SOURCE);
    fill_drops(table.data(), src.data(), int(src.size()));
    for (size_t i = 0; i < table.size(); i++) {
      EXPECT_EQ(table[i].x, src[i / 50].x);
      EXPECT_EQ(table[i].y, src[i / 50].y);
    }
  }
}

TEST(WaterRelease, ScheduleAndShare) {
  // The counts all differ, so a wrong active_drops shows which phase was used.
  const int counts[RELEASE_STEPS] = {0, 50, 100, 150, 200, 250, 300, 350, 400};
  std::copy(counts, counts + RELEASE_STEPS, release_counts);
  struct Row {
    int clock, phase_before, phase_after;
  };
  // The rows stand just before, on and just after a change: clock 71 keeps phase 0, 72 moves to 1
  // and 73 keeps 1. The last row checks that phase 8, the end of the counts, is not passed.
  const Row rows[] = {{0, 0, 0},     {71, 0, 0},    {72, 0, 1},    {73, 1, 1},    {144, 1, 2},
                      {288, 2, 3},   {576, 3, 4},   {864, 4, 5},   {1152, 5, 6},  {1728, 6, 7},
                      {2160, 7, 8},  {5000, 8, 8}};
  for (const Row &r : rows) {
    release_phase = r.phase_before;
    apply_release_schedule(r.clock);
    EXPECT_EQ(release_phase, r.phase_after) << r.clock;
    EXPECT_EQ(active_drops, counts[r.phase_after]) << r.clock;
  }
  struct Share {
    int arrived, total, percent;
  };
  // The share is rounded down: 349 of 500 is 69.8 and gives 69. A total of zero gives 0 rather
  // than a division by zero.
  const Share shares[] = {{349, 500, 69}, {350, 500, 70}, {0, 0, 0}, {50, 50, 100}, {1, 5000, 0}};
  for (const Share &s : shares) {
    arrived_drops = s.arrived;
    drop_total = s.total;
    EXPECT_EQ(arrived_percent(), s.percent);
  }
}

// Thousands of drops over random terrain with goals and teleports, checked after every
// step against what the map and the drops must always agree on.
TEST(WaterStep, LongRandomRunKeepsItsInvariants) {
  // The fixed seed makes every run the same, so a failure can be repeated.
  std::mt19937 rng(20261215);
  const int cols = 120, rows = 80;
  std::vector<std::string> text(rows, std::string(cols, '.'));
  for (auto &row : text)
    for (char &c : row) {
      const unsigned r = rng() % 100;
      c = r < 22 ? '#' : r < 26 ? '-' : '.';
    }
  LevelData &d = level_data;
  // Clears whatever an earlier test left in the shared level record.
  d = LevelData{};
  d.source_count = 60;  // 3000 drops
  for (int i = 0; i < d.source_count; i++)
    d.sources[i] = {int32_t(rng() % cols), int32_t(rng() % (rows / 3)), int32_t(rng() % 10) - 1};
  d.goal_count = 12;
  for (int i = 0; i < d.goal_count; i++) d.goals[i] = {int32_t(rng() % cols), int32_t(rows / 2 + rng() % (rows / 2))};
  d.teleport_count = 20;  // ten entries and ten exits
  for (int i = 0; i < d.teleport_count; i++)
    d.teleports[i] = {int32_t(rng() % cols), int32_t(rng() % rows), i % 2};
  // Water starts and reappears on open ground, as in a level made with care.
  for (int i = 0; i < d.source_count; i++) text[d.sources[i].y][d.sources[i].x] = '.';
  for (int i = 0; i < d.teleport_count; i++)
    if (d.teleports[i].kind != 0) text[d.teleports[i].y][d.teleports[i].x] = '.';
  ASSERT_TRUE(make_map(text));
  ASSERT_TRUE(start_level());

  // Taken after start_level and before the first step, so later differences come from the steps
  // alone.
  std::vector<uint8_t> terrain(schoc_base, schoc_base + size_t(schoc_stride) * rows);
  // Cells where drops may overlap or lack a mark: a source holds all its waiting drops at once,
  // and a teleport exit is entered without being marked.
  std::set<std::pair<int, int>> shared_ok;
  for (int i = 0; i < d.source_count; i++) shared_ok.insert({d.sources[i].x, d.sources[i].y});
  for (int i = 0; i < teleport_pair_count; i++)
    shared_ok.insert({teleport_pairs[i].exit_x, teleport_pairs[i].exit_y});

  // A flat copy of the set, because a set lookup for each drop of each step would be slow. The
  // bounds test keeps the index within the array.
  std::vector<uint8_t> may_share(size_t(cols) * rows, 0);
  for (const auto &[x, y] : shared_ok)
    if (x >= 0 && x < cols && y >= 0 && y < rows) may_share[size_t(y) * cols + x] = 1;

  int arrived = 0;
  for (int step = 0; step < 2500; step++) {
    // Releases the water by hand, without the game clock. The limit keeps release_phase within the
    // nine release counts.
    if (step % 250 == 0 && release_phase < 8) {
      release_phase++;
      active_drops = release_counts[release_phase];
    }
    arrived += water_step(drops, active_drops, int(rng() & 1));
    std::vector<uint8_t> occupied(size_t(cols) * rows, 0);
    int parked = 0;
    for (int i = 0; i < active_drops; i++) {
      const Drop &p = drops[i];
      // Parked drops all share one place beyond the last column, so they must be skipped before
      // the bounds and one-per-cell checks.
      if (p.x == park_x && p.y == PARK_ROW) {
        parked++;
        continue;
      }
      // (Plain tests first: this runs for every drop of every step.)
      if (!(p.x >= 0 && p.x < cols && p.y >= 0 && p.y < rows)) FAIL() << "drop " << i << " left the map";
      if (!may_share[size_t(p.y) * cols + p.x]) {
        if (!(schoc_base[p.y * schoc_stride + p.x] & CELL_DROP)) FAIL() << "drop " << i << " unmarked";
        if (++occupied[size_t(p.y) * cols + p.x] != 1) FAIL() << "two drops in one cell at step " << step;
      }
    }
    // Each arrival parks exactly one drop, and a parked drop never comes back, so the two totals
    // must agree after every step.
    ASSERT_EQ(parked, arrived);
    int marked = 0;
    for (size_t c = 0; c < terrain.size(); c++) {
      // The exclusive or leaves just the bits that changed, so a step may flip the drop bit and
      // nothing else of a cell's code.
      const uint8_t diff = schoc_base[c] ^ terrain[c];
      if (diff != 0 && diff != CELL_DROP) FAIL() << "cell " << c << " changed beyond its drop mark";
      marked += (schoc_base[c] & diff) != 0;
    }
    // Fewer marks than drops is normal, as parked drops and those sharing a cell have none of
    // their own; more would mean a mark left behind.
    ASSERT_LE(marked, active_drops);
    // The margins stay as they were.
    for (int y = 0; y < rows; y++)
      for (int x = cols; x < schoc_stride; x++)
        if (schoc_base[y * schoc_stride + x] != CELL_SOLID_HARD) FAIL() << "margin " << x << "," << y;
  }
  // Without any arrival the parked check above would prove nothing.
  EXPECT_GT(arrived, 0);
  release_level();
}

namespace {

// The step's rules as plainly written, one drop at a time, to hold the game's step to.
int reference_step(Drop *table, int count, int first_right) {
  int arrivals = 0;
  int side = first_right ? 1 : -1;
  // The side flips for every drop, even one that falls, stays or is parked, so it depends only on
  // the drop's index.
  for (int i = 0; i < count; i++, side = -side) {
    Drop &drop = table[i];
    uint8_t *cell = schoc_base + drop.y * schoc_stride + drop.x;
    const uint8_t below = cell[schoc_stride];
    // A cell holding a drop also counts as blocking, whatever lies under the mark. Codes that
    // match none of the branches, such as the inert special, leave the drop where it is.
    if (below >= CELL_BLOCKING) {
      if (cell[side] < CELL_BLOCKING) {
        *cell &= uint8_t(~CELL_DROP);
        // Setting only the drop bit keeps the code underneath, so a goal entered from the side is
        // a goal again once the drop leaves.
        cell[side] |= CELL_DROP;
        drop.x += side;
      }
    } else if (below <= 0x20) {
      *cell &= uint8_t(~CELL_DROP);
      cell[schoc_stride] |= CELL_DROP;
      drop.y += 1;
    } else if (below == CELL_GOAL) {
      *cell &= uint8_t(~CELL_DROP);
      // The goal cell gets no mark, so it stays open for the next drop.
      drop.x = park_x;
      drop.y = PARK_ROW;
      arrivals++;
    } else if (below == CELL_TELEPORT) {
      // The first matching pair wins. The loop must stop there, because the drop now stands at the
      // exit, and a later pair with its entry there would carry it on within the same step. With
      // no match the drop keeps its place and its mark.
      for (int p = 0; p < teleport_pair_count; p++)
        if (teleport_pairs[p].entry_x == drop.x && teleport_pairs[p].entry_y == drop.y) {
          *cell &= uint8_t(~CELL_DROP);
          drop.x = teleport_pairs[p].exit_x;
          drop.y = teleport_pairs[p].exit_y;
          break;
        }
    }
  }
  return arrivals;
}

}  // namespace

// Every code a cell can hold, dense water, goals and teleports: after every step the map,
// the drops and the arrivals are exactly those of the plain rules, whichever way the step
// runs (the automatic choice switches between the two as the water moves and settles).
TEST(WaterStep, SameResultsAsThePlainRulesOnEveryKindOfCell) {
  const struct {
    const char *name;
    int way;
  } ways[] = {{"automatic", WATER_STEP_AUTO}, {"branches", WATER_STEP_BRANCHES}, {"no branches", WATER_STEP_NO_BRANCHES}};
  // A failed ASSERT returns from the test at once; the destructor still puts the automatic choice
  // back for the tests that follow.
  struct Restore {
    ~Restore() { water_step_way = WATER_STEP_AUTO; }
  } restore;
  for (const auto &way : ways) {
    SCOPED_TRACE(way.name);
    water_step_way = way.way;
    // Seeded anew for each way, so all three get the same level and the same preferred sides.
    std::mt19937 rng(5150);
    const int cols = 90, rows = 70;
    const char kinds[] = "....------==xSB#H";
    std::vector<std::string> text(rows, std::string(cols, '.'));
    for (auto &row : text)
      for (char &c : row) c = rng() % 3 ? '.' : kinds[rng() % (sizeof kinds - 1)];
    LevelData &d = level_data;
    d = LevelData{};
    d.source_count = 100;  // 5000 drops: crowded
    // Unlike in the long run above, sources and exits may land on any terrain, solid cells
    // included. Phases run from -1 to 7, so every source is released by phase 8.
    for (int i = 0; i < d.source_count; i++)
      d.sources[i] = {int32_t(rng() % cols), int32_t(rng() % rows), int32_t(rng() % 9) - 1};
    d.goal_count = 10;
    for (int i = 0; i < d.goal_count; i++) d.goals[i] = {int32_t(rng() % cols), int32_t(rng() % rows)};
    d.teleport_count = 16;
    for (int i = 0; i < d.teleport_count; i++)
      d.teleports[i] = {int32_t(rng() % cols), int32_t(rng() % rows), i % 2};
    ASSERT_TRUE(make_map(text));
    ASSERT_TRUE(start_level());
    const size_t map_bytes = size_t(schoc_stride) * rows;
    for (int step = 0; step < 1500; step++) {
      if (step % 150 == 0 && release_phase < 8) {
        release_phase++;
        active_drops = release_counts[release_phase];
      }
      const int first_right = int(rng() & 1);
      // Both steps work on the game's own map and drops, so the state is saved, the plain rules
      // run, their result is copied, and the saved state is put back before water_step runs. Both
      // must also get the same first_right, which is why it is drawn once.
      const std::vector<uint8_t> map_before(schoc_base, schoc_base + map_bytes);
      const std::vector<Drop> drops_before(drops, drops + active_drops);
      const int arrivals = reference_step(drops, active_drops, first_right);
      const std::vector<uint8_t> map_want(schoc_base, schoc_base + map_bytes);
      const std::vector<Drop> drops_want(drops, drops + active_drops);
      std::copy(map_before.begin(), map_before.end(), schoc_base);
      std::copy(drops_before.begin(), drops_before.end(), drops);
      const int got = water_step(drops, active_drops, first_right);
      ASSERT_EQ(got, arrivals) << "step " << step;
      ASSERT_TRUE(std::equal(map_want.begin(), map_want.end(), schoc_base)) << "map differs at step " << step;
      ASSERT_TRUE(same(drops_want, drops)) << "drops differ at step " << step;
    }
    release_level();
  }
}
