// How forgiving each shipped level is stays where it was measured: 8 imperfect copies of
// the level's solution (each action moved by up to 3 pixels and made up to half a second
// late, from the level's fixed random sequence) are played through the game, and the share
// that still wins may not fall more than 10 points below the figure kept in
// levels/robustness8.txt. scripts/level_robustness.sh rewrites that file and prints the
// full table (50 copies a level).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "game/verify.h"
#include "level/level_setup.h"
#include "levels/level_source.h"
#include "levels/solution.h"
#include "shell/paths.h"

namespace {

const std::string kSource = RUNNEL_SOURCE_DIR;
const std::string kBinary = RUNNEL_BINARY_DIR;
constexpr int kCopies = 8;

// The kept figure of a level, or -1 when the file has none.
int kept_figure(int level) {
  std::ifstream f(kSource + "/levels/robustness8.txt");
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    int n = 0, percent = -1;
    if (words >> n >> percent && n == level) return percent;
  }
  return -1;
}

class LevelRobustness : public ::testing::TestWithParam<int> {};

TEST_P(LevelRobustness, PerturbedSolutionsStillWinAsOften) {
  const int n = GetParam();
  const std::string base = kSource + "/levels/nivo" + std::to_string(n);
  if (!std::ifstream(base + ".txt").good()) GTEST_SKIP() << "no level " << n;
  const int kept = kept_figure(n);
  ASSERT_GE(kept, 0) << "levels/robustness8.txt has no figure for level " << n
                     << " (run scripts/level_robustness.sh)";
  static SourceLevel src;
  static Solution solution, copy;
  char error[300];
  ASSERT_TRUE(load_level_source((base + ".txt").c_str(), &src, error, sizeof error)) << error;
  ASSERT_TRUE(load_solution((base + ".solution").c_str(), src, &solution, error, sizeof error)) << error;

  const std::string dir = kBinary + "/level_replays/robust" + std::to_string(n);
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "/user'").c_str()), 0);
  set_data_dir((kBinary + "/data").c_str());
  set_user_dir((dir + "/user").c_str());
  const std::string replay = dir + "/copy.rpl";
  uint32_t rng = perturbation_seed(n);
  int wins = 0;
  for (int i = 0; i < kCopies; ++i) {
    perturb_solution(src, solution, 3, 30, &rng, &copy);
    FILE *f = std::fopen(replay.c_str(), "w");
    ASSERT_NE(f, nullptr) << replay;
    write_solution_replay(src, &copy, f);
    std::fclose(f);
    const EndState end = verify_level(n, replay.c_str());
    ASSERT_TRUE(end.status == END_WON || end.status == END_LOST) << "copy " << i << ": " << end.note;
    if (end.status == END_WON) ++wins;
  }
  release_level();
  const int figure = wins * 100 / kCopies;
  EXPECT_GE(figure, kept - 10) << "level " << n << ": " << wins << " of " << kCopies
                               << " perturbed solutions win, " << kept << " % were kept";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelRobustness, ::testing::Range(1, 51),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return "Nivo" + std::to_string(info.param);
                         });

} // namespace
