// The course's figures and the instrument that measures them. The instrument: a player's
// imperfect copies of a solution, the naive plans, the overlap of maps, the air and the
// water's contrast, each on a small level made here. The figures: levels/figures.txt, written
// by scripts/level_figures.sh, must stay where they were measured; a sample of levels is
// played again through the level lab (the same code the script runs) and a figure that has
// moved by more than 10 points fails, as does a level whose overlap or air has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "levels/level_measure.h"
#include "levels/level_source.h"
#include "levels/solution.h"

namespace {

const std::string kSource = RUNNEL_SOURCE_DIR;
const std::string kBinary = RUNNEL_BINARY_DIR;

// ---- Small levels made here

// A level of 32 x 25 blocks (256 x 200 pixels) from its inner rows (30 characters each, at
// most 23 rows; the rest is air), walled with rock, with a source top left and a drain.
std::string level_text(const std::vector<std::string> &inner, int cols = 32) {
  std::string text = "theme caves\nbars 3\nbombs 3\nbricks 60\nrequired 50\ntime 20\nmap\n";
  text += std::string(cols, '#') + "\n";
  for (int r = 0; r < 23; ++r) {
    std::string row = r < static_cast<int>(inner.size()) ? inner[r] : "";
    row.resize(cols - 2, '.');
    if (r == 0) row[1] = 'S';
    if (r == 22) row.replace(cols - 8, 4, "GGGG");
    text += "#" + row + "#\n";
  }
  text += std::string(cols, '#') + "\nend\n";
  return text;
}

bool make_level(const std::string &text, SourceLevel *out) {
  char error[300];
  const bool ok = parse_level_source("t.txt", text.data(), text.size(), out, error, sizeof error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

Solution make_solution(const SourceLevel &src, const std::string &text) {
  Solution s{};
  char error[300];
  EXPECT_TRUE(parse_solution("t.solution", text.data(), text.size(), src, &s, error, sizeof error)) << error;
  return s;
}

SourceLevel g_level, g_other;

// ---- Copies of a solution

TEST(LevelMeasure, CopiesMoveEveryActionWithinItsBoundsBothWays) {
  ASSERT_TRUE(make_level(level_text({}), &g_level));
  const Solution base = make_solution(g_level,
      "100 bar 100 100\n"
      "600 bricks 60 120 140 130\n"
      "1200 bomb 180 150\n");
  uint32_t rng = perturbation_seed(7);
  int earliest = 0, latest = 0, ends_apart = 0;
  int max_shift = 0;
  for (int copy = 0; copy < 300; ++copy) {
    Solution c;
    perturb_solution(g_level, base, kExecutionPerturbation, &rng, &c);
    ASSERT_EQ(c.count, base.count);
    for (int i = 0; i < base.count; ++i) {
      const SolutionAction &a = c.actions[i], &b = base.actions[i];
      ASSERT_EQ(a.kind, b.kind) << "copies keep the solution's order";
      const int dt = a.tick - b.tick;
      EXPECT_GE(dt, -30);
      EXPECT_LE(dt, 60);
      earliest = std::min(earliest, dt);
      latest = std::max(latest, dt);
      const int shifts[] = {a.x - b.x, a.y - b.y, a.x2 - b.x2, a.y2 - b.y2};
      for (int k = 0; k < (a.kind == ACTION_BRICKS ? 4 : 2); ++k) {
        EXPECT_LE(std::abs(shifts[k]), 6) << "copy " << copy << " action " << i;
        max_shift = std::max(max_shift, std::abs(shifts[k]));
      }
      if (a.kind == ACTION_BRICKS && (shifts[0] != shifts[2] || shifts[1] != shifts[3])) ++ends_apart;
    }
  }
  // Early as well as late, the whole width of the shift, and the two ends of a brick line
  // each on its own.
  EXPECT_LE(earliest, -25);
  EXPECT_GE(latest, 55);
  EXPECT_EQ(max_shift, 6);
  EXPECT_GT(ends_apart, 250);
}

TEST(LevelMeasure, CopiesAreTheSameForTheSameLevelAndDifferOtherwise) {
  ASSERT_TRUE(make_level(level_text({}), &g_level));
  const Solution base = make_solution(g_level, "100 bar 100 100\n600 bomb 180 150\n");
  Solution a, b, c;
  uint32_t r1 = perturbation_seed(3), r2 = perturbation_seed(3), r3 = perturbation_seed(4);
  perturb_solution(g_level, base, kExecutionPerturbation, &r1, &a);
  perturb_solution(g_level, base, kExecutionPerturbation, &r2, &b);
  perturb_solution(g_level, base, kExecutionPerturbation, &r3, &c);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_NE(std::memcmp(&a, &c, sizeof a), 0);
}

// What a player cannot do waits until the game takes it.
struct SettleCase {
  const char *what;
  std::vector<SolutionAction> actions;  // before settling
  std::vector<int> ticks;               // after: each action's tick at least this
  std::vector<int> ticks_at_most;       // and at most this
  int count;                            // actions left
};

TEST(LevelMeasure, ActionsThatComeTooSoonWaitUntilTheGameTakesThem) {
  ASSERT_TRUE(make_level(level_text({}), &g_level));
  // A line 80 pixels across takes 2 x 40 frames to lay, after its release 5 frames on.
  SolutionAction line = {ACTION_BRICKS, 100, 40, 100, 120, 100, 0};
  SolutionAction bar = {ACTION_BAR, 100, 60, 60, 0, 0, 0};
  const int laid = 100 + 5 + brick_laying_ticks(line);
  EXPECT_GE(laid, 100 + 5 + 80);
  SolutionAction line2 = line, bar2 = bar, late = bar;
  line2.tick = 110;
  line2.y = line2.y2 = 150;
  bar2.tick = 101;
  late.tick = 20 * 72 + 1;
  SolutionAction early = bar;
  early.tick = -20;
  SolutionAction edge = {ACTION_BRICKS, 100, 2, 1, 255, 199, 0};
  const std::vector<SettleCase> cases = {
      {"a second brick line while the first is laid", {line, line2}, {100, laid}, {100, laid + 2}, 2},
      {"a bar during the laying is taken at once", {line, bar2}, {100, 108}, {100, 112}, 2},
      {"a tick before play", {early}, {5}, {5}, 1},
      {"an action listed after a later one", {bar, early}, {100, 100}, {100, 110}, 2},
      {"an action past the end of play", {bar, late}, {100}, {100}, 1},
      {"a drag across the whole level", {edge}, {100}, {100}, 1},
  };
  for (const SettleCase &c : cases) {
    Solution s{};
    for (const SolutionAction &a : c.actions) s.actions[s.count++] = a;
    settle_solution(g_level, &s);
    ASSERT_EQ(s.count, c.count) << c.what;
    for (int i = 0; i < s.count; ++i) {
      EXPECT_GE(s.actions[i].tick, c.ticks[i]) << c.what << ", action " << i;
      EXPECT_LE(s.actions[i].tick, c.ticks_at_most[i]) << c.what << ", action " << i;
      // Clicks stay 8 pixels inside the level, where the pointer does not scroll the view.
      EXPECT_GE(std::min(s.actions[i].x, s.actions[i].y), 8) << c.what;
      EXPECT_LE(s.actions[i].x, g_level.width - 9) << c.what;
      EXPECT_LE(s.actions[i].y, g_level.height - 9) << c.what;
      if (s.actions[i].kind == ACTION_BRICKS) {
        EXPECT_GE(std::min(s.actions[i].x2, s.actions[i].y2), 8) << c.what;
        EXPECT_LE(s.actions[i].x2, g_level.width - 9) << c.what;
        EXPECT_LE(s.actions[i].y2, g_level.height - 9) << c.what;
      }
    }
  }
}

// ---- Naive plans

bool same_place(const SolutionAction &a, const SolutionAction &b) {
  return a.kind == b.kind && a.x == b.x && a.y == b.y && a.x2 == b.x2 && a.y2 == b.y2;
}

TEST(LevelMeasure, NaivePlansTryAtOnceOtherOrdersAndRandomPlaces) {
  // The right half of the level is rock: random places fall in the left half only.
  std::vector<std::string> inner(23, std::string(14, '.') + std::string(16, '#'));
  inner[22] = std::string(30, '.');
  ASSERT_TRUE(make_level(level_text(inner), &g_level));
  const Solution base = make_solution(g_level,
      "400 bar 30 60\n"
      "700 bricks 20 100 90 110\n"
      "900 bomb 60 150\n"
      "1100 bar 100 60\n"
      "1200 bar 100 60\n"
      "1300 end\n");
  static NaivePlan plans[kMaxNaivePlans], again[kMaxNaivePlans];
  const int n = make_naive_plans(g_level, base, 9, kMaxReorderedPlans, kMaxRandomPlans, plans);
  // Five actions, the last two the same: nine swaps of different actions, and backwards.
  ASSERT_EQ(n, 1 + 10 + kMaxRandomPlans);

  const Solution &at_once = plans[0].plan;
  EXPECT_EQ(plans[0].kind, NAIVE_AT_ONCE);
  ASSERT_EQ(at_once.count, 5) << "naive plans leave the solution's end out";
  EXPECT_LE(at_once.actions[0].tick, 6);
  for (int i = 0; i < at_once.count; ++i) {
    EXPECT_TRUE(same_place(at_once.actions[i], base.actions[i]));
    if (i > 0) {
      EXPECT_LE(at_once.actions[i].tick, at_once.actions[i - 1].tick + 40) << i;
    }
  }

  for (int p = 1; p <= 10; ++p) {
    const Solution &s = plans[p].plan;
    EXPECT_EQ(plans[p].kind, NAIVE_REORDERED);
    ASSERT_EQ(s.count, 5);
    int moved = 0;
    std::vector<bool> used(5, false);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(s.actions[i].tick, base.actions[i].tick) << "plan " << p << ": the solution's times";
      if (!same_place(s.actions[i], base.actions[i])) ++moved;
      for (int j = 0; j < 5; ++j)
        if (!used[j] && same_place(s.actions[i], base.actions[j])) {
          used[j] = true;
          break;
        }
    }
    EXPECT_EQ(std::count(used.begin(), used.end(), true), 5) << "plan " << p << " is a reordering";
    EXPECT_GE(moved, 2) << "plan " << p << " differs from the solution";
  }

  for (int p = 11; p < n; ++p) {
    const Solution &s = plans[p].plan;
    EXPECT_EQ(plans[p].kind, NAIVE_RANDOM);
    ASSERT_EQ(s.count, 5);
    int kinds[3] = {0, 0, 0};
    for (int i = 0; i < s.count; ++i) {
      const SolutionAction &a = s.actions[i];
      ++kinds[a.kind];
      EXPECT_TRUE(map_is_air(g_level, a.x / kBlockSize, a.y / kBlockSize)) << "plan " << p << " " << a.x << "," << a.y;
      // Up to 300 ticks after the solution's last action, and a wall's laying later still.
      EXPECT_LE(a.tick, 1200 + 300 + 120);
      if (i > 0) {
        EXPECT_GE(a.tick, s.actions[i - 1].tick);
      }
    }
    EXPECT_EQ(kinds[ACTION_BAR], 3);
    EXPECT_EQ(kinds[ACTION_BOMB], 1);
    EXPECT_EQ(kinds[ACTION_BRICKS], 1);
  }
  EXPECT_FALSE(same_place(plans[11].plan.actions[0], plans[12].plan.actions[0]));

  // The same for the same level; a shorter list is the start of the longer one.
  const int m = make_naive_plans(g_level, base, 9, 3, 4, again);
  ASSERT_EQ(m, 1 + 3 + 4);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(std::memcmp(&plans[p], &again[p], sizeof plans[p]), 0) << p;
  for (int p = 0; p < 4; ++p) EXPECT_EQ(std::memcmp(&plans[11 + p], &again[4 + p], sizeof again[0]), 0) << p;
}

// ---- Maps

// Rooms of 8 x 8 blocks, each with its own shape.
std::vector<std::string> room(int kind) {
  std::vector<std::string> r(8, std::string(8, '.'));
  for (int i = 0; i < 8; ++i) {
    if (kind == 0) r[7 - i / 2][i] = '#';                  // a slope
    if (kind == 1 && i > 2 && i < 6) r[i][3] = r[i][4] = '#';  // a pillar
    if (kind == 2) r[i][i] = '\\';                          // a ramp
    if (kind == 3 && i % 3 == 0) r[4][i] = '%';             // hard stepping stones
  }
  return r;
}

// Inner rows holding the given rooms side by side, from block column `at`, rows 8..15.
std::vector<std::string> rooms(const std::vector<int> &kinds, int at) {
  std::vector<std::string> inner(23, std::string(30, '.'));
  for (size_t k = 0; k < kinds.size(); ++k) {
    const std::vector<std::string> r = room(kinds[k]);
    for (int row = 0; row < 8; ++row) inner[8 + row].replace(at + 9 * k, 8, r[row]);
  }
  return inner;
}

struct OverlapCase {
  const char *what;
  std::vector<int> a_rooms, b_rooms;
  int a_at, b_at;
  int low, high;  // the overlap of a with b lies in low..high
};

TEST(LevelMeasure, OverlapCountsTheWindowsOfOneMapFoundInAnother) {
  const std::vector<OverlapCase> cases = {
      {"the same rooms", {0, 1, 2}, {0, 1, 2}, 1, 1, 100, 100},
      // Two rooms kept more than a window away from the walls.
      {"the same rooms, moved", {0, 1}, {0, 1}, 5, 7, 100, 100},
      // The seams between the rooms and beside the walls differ.
      {"the same rooms in another order", {0, 1, 2}, {2, 0, 1}, 1, 1, 60, 99},
      // Only the walls around them are alike.
      {"other rooms", {0, 1}, {2, 3}, 1, 1, 0, 25},
      {"one room of three", {0, 1, 2}, {1, 3, 3}, 1, 1, 20, 50},
      {"no room: only the walls", {}, {0, 1, 2}, 1, 1, 100, 100},
  };
  for (const OverlapCase &c : cases) {
    ASSERT_TRUE(make_level(level_text(rooms(c.a_rooms, c.a_at)), &g_level)) << c.what;
    ASSERT_TRUE(make_level(level_text(rooms(c.b_rooms, c.b_at)), &g_other)) << c.what;
    const int share = map_overlap_percent(g_level, g_other);
    EXPECT_GE(share, c.low) << c.what;
    EXPECT_LE(share, c.high) << c.what;
  }
  // A window of plain rock or plain air says nothing: a map of rock with one shaft of air
  // shares nothing with an open hall, though both hold rock and air.
  std::vector<std::string> shaft(23, std::string(30, '#'));
  for (std::string &row : shaft) row[1] = row[2] = '.';
  shaft[22] = std::string(30, '.');
  ASSERT_TRUE(make_level(level_text(shaft), &g_level));
  ASSERT_TRUE(make_level(level_text(rooms({1}, 10)), &g_other));
  EXPECT_LE(map_overlap_percent(g_level, g_other), 30);
}

TEST(LevelMeasure, AirCountsOpenBlocksWholeAndRampsHalf) {
  // 32 x 25 blocks: the walls and the bottom drain row are 2 x 32 + 2 x 23 = 110 blocks of
  // rock; the inside is 690 blocks.
  std::vector<std::string> inner(23, std::string(30, '#'));
  for (int r = 0; r < 23; ++r) inner[r].replace(0, 10, std::string(10, '.'));  // 230 air
  for (int r = 0; r < 10; ++r) inner[r][10] = '/';                             // 10 ramps
  ASSERT_TRUE(make_level(level_text(inner), &g_level));
  EXPECT_EQ(air_percent(g_level), 29);  // 230 + 10 / 2 of 800 blocks
}

// ---- Contrast

struct Scene {
  std::vector<uint8_t> decor, under, palette;
  LevelScene view;
};

// A level `w` x 200 pixels of air over a background 256 x 200 (which stays still as the
// view scrolls): white on its left half, on its right a blue of the water's own colour.
void make_scene(int w, Scene *s) {
  s->decor.assign(static_cast<size_t>(w) * 200, 0);
  s->under.assign(256 * 200, 1);
  for (int y = 0; y < 200; ++y)
    for (int x = 128; x < 256; ++x) s->under[y * 256 + x] = 2;
  s->palette.assign(768, 0);
  const uint8_t colours[] = {250, 250, 250, 28, 84, 210};
  std::memcpy(&s->palette[3], colours, sizeof colours);
  s->view = {w, 200, 256, 200, s->decor.data(), s->under.data(), s->palette.data(), {8, 24, 60}};
}

TEST(LevelMeasure, WaterContrastIsLowestWhereTheWaterCrossesItsOwnColour) {
  static Scene s;
  make_scene(256, &s);
  const double bright = block_water_contrast(s.view, 2, 5);   // water over white
  const double dark = block_water_contrast(s.view, 28, 5);    // water over blue
  EXPECT_GT(bright, 150);
  EXPECT_LT(dark, 60);
  // Terrain of the water's own colour hides it.
  for (int y = 40; y < 48; ++y)
    for (int x = 8; x < 16; ++x) s.decor[y * 256 + x] = 3;
  s.palette[9] = 32, s.palette[10] = 96, s.palette[11] = 240;
  EXPECT_LT(block_water_contrast(s.view, 1, 5), 1.0);

  // The lowest over the blocks the water went through, and only those.
  std::vector<uint8_t> visited(32 * 25, 0);
  int col, row;
  EXPECT_EQ(lowest_water_contrast(s.view, visited.data(), 32, 25, &col, &row), -1);
  visited[5 * 32 + 2] = visited[5 * 32 + 28] = 1;
  EXPECT_EQ(lowest_water_contrast(s.view, visited.data(), 32, 25, &col, &row), static_cast<int>(dark + 0.5));
  EXPECT_EQ(col, 28);
  EXPECT_EQ(row, 5);

  // In a level wider than the view the background is read where the view shows it: the
  // level's right end lies over the background's right (blue) half.
  make_scene(512, &s);
  EXPECT_LT(block_water_contrast(s.view, 62, 5), 60);
  EXPECT_GT(block_water_contrast(s.view, 1, 5), 150);
}

// ---- The course's figures

struct Figures {
  int level = 0, required = 0, solution = 0, idle = 0, robust = 0, robust_sample = 0, naive = 0,
      naive_sample = 0, overlap = 0, overlap_with = 0, air = 0, contrast = 0;
  std::string proof;
};

// One line of the level lab's measure output (as kept in levels/figures.txt).
bool read_figures(const std::string &line, Figures *f) {
  if (line.empty() || line[0] == '#') return false;
  std::istringstream in(line);
  std::string at_once, reordered, random, block, size, theme;
  return static_cast<bool>(in >> f->level >> f->required >> f->solution >> f->idle >> f->robust >>
                           f->robust_sample >> f->naive >> f->naive_sample >> at_once >> reordered >>
                           random >> f->overlap >> f->overlap_with >> f->air >> f->contrast >> block >>
                           size >> theme >> f->proof);
}

std::map<int, Figures> kept_figures() {
  std::map<int, Figures> kept;
  std::ifstream file(kSource + "/levels/figures.txt");
  std::string line;
  Figures f;
  while (std::getline(file, line))
    if (read_figures(line, &f)) kept[f.level] = f;
  return kept;
}

int level_count() {
  int n = 0;
  while (std::ifstream(kSource + "/levels/nivo" + std::to_string(n + 1) + ".txt").good()) ++n;
  return n;
}

TEST(LevelFigures, EveryLevelsOverlapAndAirStayAsKept) {
  const std::map<int, Figures> kept = kept_figures();
  const int count = level_count();
  ASSERT_GT(count, 1);
  static SourceLevel levels[64];
  ASSERT_LE(count, 64);
  std::vector<std::vector<uint64_t>> windows(count + 1);
  char error[300];
  for (int n = 1; n <= count; ++n) {
    const std::string path = kSource + "/levels/nivo" + std::to_string(n) + ".txt";
    ASSERT_TRUE(load_level_source(path.c_str(), &levels[n - 1], error, sizeof error)) << error;
    windows[n].resize(static_cast<size_t>(levels[n - 1].map_rows) * levels[n - 1].map_cols);
    windows[n].resize(map_windows(levels[n - 1], windows[n].data(), static_cast<int>(windows[n].size())));
  }
  for (int n = 1; n <= count; ++n) {
    const auto it = kept.find(n);
    ASSERT_NE(it, kept.end()) << "levels/figures.txt has no line for level " << n
                              << " (run scripts/level_figures.sh)";
    int largest = 0;
    for (int m = 1; m <= count; ++m)
      if (m != n)
        largest = std::max(largest, window_overlap_percent(windows[n].data(), static_cast<int>(windows[n].size()),
                                                           windows[m].data(), static_cast<int>(windows[m].size())));
    EXPECT_NEAR(largest, it->second.overlap, 10) << "level " << n << ": largest overlap (run scripts/level_figures.sh)";
    EXPECT_NEAR(air_percent(levels[n - 1]), it->second.air, 10) << "level " << n << ": air";
  }
}

// A few levels of the course, played again through the level lab: a share moved by more
// than 10 points from levels/figures.txt fails (the sample is the first 8 copies and the
// first naive plans of each kind, whose figures the file keeps).
class LevelFiguresSample : public ::testing::TestWithParam<int> {};

TEST_P(LevelFiguresSample, FiguresStayAsKept) {
  const int n = GetParam();
  if (n > level_count()) GTEST_SKIP() << "no level " << n;
  const std::map<int, Figures> kept = kept_figures();
  const auto it = kept.find(n);
  ASSERT_NE(it, kept.end()) << "levels/figures.txt has no line for level " << n;
  const Figures &k = it->second;
  const std::string out = kBinary + "/level_replays/figures" + std::to_string(n) + ".txt";
  ASSERT_EQ(std::system(("mkdir -p '" + kBinary + "/level_replays'").c_str()), 0);
  const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + kBinary +
                              "/runnel_levellab' --data '" + kBinary + "/data' --src '" + kSource +
                              "' measure --copies 8 --reordered 3 --random 4 " + std::to_string(n) +
                              " >'" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream file(out);
  std::string line;
  Figures now;
  bool found = false;
  while (!found && std::getline(file, line)) found = read_figures(line, &now);
  ASSERT_TRUE(found) << "no figures in " << out;
  EXPECT_EQ(now.proof, "ok") << "level " << n << ": the solution must win and the idle run lose";
  const struct {
    const char *what;
    int now, kept;
  } figures[] = {
      {"required %", now.required, k.required},
      {"solution %", now.solution, k.solution},
      {"idle %", now.idle, k.idle},
      {"execution % of the first 8 copies", now.robust, k.robust_sample},
      {"naive plans won % of the sample", now.naive, k.naive_sample},
      {"largest overlap %", now.overlap, k.overlap},
      {"air %", now.air, k.air},
      {"lowest contrast", now.contrast, k.contrast},
  };
  for (const auto &f : figures)
    EXPECT_NEAR(f.now, f.kept, 10) << "level " << n << ": " << f.what << " is " << f.now << ", "
                                   << f.kept << " kept in levels/figures.txt (run scripts/level_figures.sh)";
}

// One level of the first ten, one with two brick lines close together, a race, and one
// whose bombs come with the water.
INSTANTIATE_TEST_SUITE_P(Levels, LevelFiguresSample, ::testing::Values(4, 22, 41, 46),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return "Nivo" + std::to_string(info.param);
                         });

} // namespace
