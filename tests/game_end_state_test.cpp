// The game and the verifier agree: every shipped level's solution, idle run and seed
// variants, played by the real program (`runnel --level N --replay R --end-state FILE`) and
// by runnel_verify, give the same end state, and the solution and idle run give the
// expected one in levels/expected/. One test per level, so that ctest can run them side by
// side.
//
// The expected end states live in levels/expected/nivoN.win.txt and nivoN.idle.txt. After an
// intended change to the water or the objects, rewrite them with
//   RUNNEL_UPDATE_EXPECTED=1 ./runnel_tests --gtest_filter='Levels/GameEndState.*'
// and review the difference. The seed variants check that no solution wins by one lucky seed;
// they run for the first ten levels and every fifth level after them, to keep the test
// command short (a sample of levels is also played from imperfect copies of the solution and
// from naive plans, with the converter's seed, and held to the figures kept in
// levels/figures.txt, in levels_robustness_test.cpp).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "levels/level_source.h"
#include "levels/solution.h"

namespace {

const std::string kSource = RUNNEL_SOURCE_DIR;
const std::string kBinary = RUNNEL_BINARY_DIR;

std::string level_path(int n, const char *suffix) {
  return kSource + "/levels/nivo" + std::to_string(n) + suffix;
}

std::string read_text(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int run(const std::string &command, std::string *out) {
  out->clear();
  FILE *p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out->append(buffer, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Played {
  std::string verifier, game;
  int verifier_status, game_status;
};

// The game runs in the plain 320 x 200 mode (what it shows does not change how a level
// plays out, and the enlarged modes only cost time here), with a user folder of its own.
Played play_both(int level, const std::string &replay) {
  Played p;
  const std::string home = kBinary + "/level_replays/home";
  static bool made = false;
  if (!made) {
    std::system(("mkdir -p '" + home + "/config/runnel' '" + home + "/data'").c_str());
    std::ofstream(home + "/config/runnel/config.ini") << "[Game]\nVideo=0\n";
    made = true;
  }
  const std::string env = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME='" + home +
                          "/config' XDG_DATA_HOME='" + home + "/data' ";
  const std::string data = " --data '" + kBinary + "/data' ";
  p.verifier_status =
      run(env + "'" + kBinary + "/runnel_verify'" + data + std::to_string(level) + " '" + replay + "'",
          &p.verifier);
  const std::string end_file = replay + ".end";
  std::string ignored;
  p.game_status = run(env + "'" + kBinary + "/runnel'" + data + "--level " + std::to_string(level) +
                          " --replay '" + replay + "' --end-state '" + end_file + "' 2>/dev/null",
                      &ignored);
  p.game = read_text(end_file);
  std::remove(end_file.c_str());
  return p;
}

class GameEndState : public ::testing::TestWithParam<int> {};

TEST_P(GameEndState, GameAndVerifierGiveTheSameEndState) {
  const int n = GetParam();
  if (!std::ifstream(level_path(n, ".txt")).good()) GTEST_SKIP() << "no level " << n;
  static SourceLevel src;
  static Solution solution;
  char error[300];
  ASSERT_TRUE(load_level_source(level_path(n, ".txt").c_str(), &src, error, sizeof error)) << error;
  ASSERT_TRUE(load_solution(level_path(n, ".solution").c_str(), src, &solution, error, sizeof error))
      << error;
  const std::string dir = kBinary + "/level_replays";
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);

  struct Run {
    const char *kind;
    const Solution *solution;
    unsigned seed;  // 0: the converter's own
    int status;     // 0 won, 1 lost
  } runs[] = {{"win", &solution, 0, 0},   {"idle", nullptr, 0, 1},    {"seed1", &solution, 1, 0},
              {"seed2", &solution, 2, 0}, {"seed7", &solution, 7, 0}, {"seed11", &solution, 11, 0},
              {"seed42", &solution, 42, 0}, {"seed1234", &solution, 1234, 0}};
  const bool update = std::getenv("RUNNEL_UPDATE_EXPECTED") != nullptr;
  const bool with_seeds = n <= 10 || n % 5 == 0;
  for (const Run &r : runs) {
    if (r.seed && !with_seeds) continue;
    const std::string name = "nivo" + std::to_string(n) + "." + r.kind;
    const std::string replay = dir + "/" + name + ".rpl";
    {
      FILE *f = std::fopen(replay.c_str(), "w");
      ASSERT_NE(f, nullptr) << replay;
      write_solution_replay(src, r.solution, f);
      std::fclose(f);
    }
    if (r.seed) {
      std::string text = read_text(replay);
      const std::string seed_line = "seed " + std::to_string(kReplaySeed) + "\n";
      const size_t at = text.find(seed_line);
      ASSERT_NE(at, std::string::npos) << replay;
      text.replace(at, seed_line.size(), "seed " + std::to_string(r.seed) + "\n");
      std::ofstream(replay, std::ios::binary) << text;
    }
    const Played p = play_both(n, replay);
    EXPECT_EQ(p.verifier_status, r.status) << name << ":\n" << p.verifier;
    EXPECT_EQ(p.game_status, 0) << name;
    EXPECT_EQ(p.game, p.verifier) << name << ": the game and the verifier disagree";
    if (r.seed) continue;
    const std::string expected_path = kSource + "/levels/expected/" + name + ".txt";
    if (update) {
      std::ofstream(expected_path, std::ios::binary) << p.verifier;
      continue;
    }
    EXPECT_EQ(p.verifier, read_text(expected_path)) << name << " differs from " << expected_path;
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, GameEndState, ::testing::Range(1, 51),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return "Nivo" + std::to_string(info.param);
                         });

}  // namespace
