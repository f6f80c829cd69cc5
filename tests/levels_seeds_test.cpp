// The shipped solutions must not hang on one lucky random seed: the water spreads left or
// right at random, so a solution that waits too little (a tool used before a bonus has
// filled its stock, a bridge before the water is there) wins with one seed and loses with
// the next. Every solution is played with several seeds here.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "levels/level_source.h"
#include "levels/solution.h"

namespace {

const std::string kSource = RUNNEL_SOURCE_DIR;
const std::string kBinary = RUNNEL_BINARY_DIR;

std::string level_path(int n, const char *suffix) {
  return kSource + "/levels/nivo" + std::to_string(n) + suffix;
}

std::string run(const std::string &command, int *status) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  int st = pclose(p);
  *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

TEST(LevelsSeeds, EverySolutionWinsWhateverTheSeed) {
  const unsigned seeds[] = {1, 2, 7, 11, 42, 1234};
  const std::string dir = kBinary + "/level_replays";
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  for (int n = 1; std::ifstream(level_path(n, ".txt")).good(); ++n) {
    static SourceLevel src;
    static Solution solution;
    char error[300];
    ASSERT_TRUE(load_level_source(level_path(n, ".txt").c_str(), &src, error, sizeof error)) << error;
    ASSERT_TRUE(load_solution(level_path(n, ".solution").c_str(), src, &solution, error, sizeof error))
        << error;
    // The converter's replay with its seed line changed.
    const std::string made = dir + "/nivo" + std::to_string(n) + ".seeds.rpl";
    FILE *f = std::fopen(made.c_str(), "w");
    ASSERT_NE(f, nullptr) << made;
    write_solution_replay(src, &solution, f);
    std::fclose(f);
    std::ifstream in(made);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string seed_line = "seed " + std::to_string(kReplaySeed) + "\n";
    const size_t at = text.find(seed_line);
    ASSERT_NE(at, std::string::npos) << made;
    for (unsigned seed : seeds) {
      std::string replay = text;
      replay.replace(at, seed_line.size(), "seed " + std::to_string(seed) + "\n");
      const std::string path = dir + "/nivo" + std::to_string(n) + ".seed" + std::to_string(seed) + ".rpl";
      std::ofstream(path, std::ios::binary) << replay;
      int status = 0;
      const std::string out = run("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + kBinary +
                                      "/runnel_verify' --data '" + kBinary + "/data' " +
                                      std::to_string(n) + " '" + path + "'",
                                  &status);
      EXPECT_EQ(status, 0) << "level " << n << " seed " << seed << ":\n" << out;
    }
  }
}

}  // namespace
