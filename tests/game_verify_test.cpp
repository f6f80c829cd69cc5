// The level verification command on a small level: replays written by hand, the end
// states they reach, and the clear refusals of bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "play/level_flow.h"
#include "level/level_setup.h"
#include "game/verify.h"
#include "play_fixtures.h"
#include "shell/paths.h"

using namespace play_fixture;

namespace {

// Overview: a click, then the fade runs down; ready: a press on the start button.
// The game's two start-up frames (intro, menu set-up), then the level: the overview is
// left with a click and start is pressed.
const char *const START =
    "runnel-replay 1\n"
    "seed 42\n"
    "frame 17 128 100\n"
    "idle 2\n"
    "frame 17 128 100\n"
    "button-down 1\n"
    "frame 17 128 100\n"
    "button-up 1\n"
    "idle 20\n"
    "frame 17 280 15\n"
    "button-down 1\n"
    "frame 17 280 15\n"
    "button-up 1\n";

struct VerifyTest : ::testing::Test {
  std::string dir;
  void SetUp() override {
    dir = make_data_folder("verify", basin_level(), 1);
    set_data_dir(dir.c_str());
    make_dir(dir + "/user");
    set_user_dir((dir + "/user").c_str());
  }
  void TearDown() override {
    release_level();
    remove_folder(dir);
  }
  std::string replay(const std::string &name, const std::string &text) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    return path;
  }
  std::string report_text(const EndState &r) {
    const std::string path = dir + "/report.txt";
    FILE *f = std::fopen(path.c_str(), "w");
    print_end_state(r, f);
    std::fclose(f);
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

} // namespace

TEST_F(VerifyTest, EndStatesOfReplays) {
  struct Row {
    const char *name;
    std::string text;
    int status;
    const char *end;
  } rows[] = {
      // Started, then the replay ends: play goes on until the time is up; the basin wins.
      {"wait", START, END_WON, "won"},
      // Ended with the end button once its first second is over: hardly any water has arrived,
      // so the first press asks and the second ends.
      {"quick",
       std::string(START) +
           "idle 65\nframe 17 280 40\nbutton-down 1\nframe 17 280 40\nbutton-up 1\nframe 17 280 40\nbutton-down 1\n"
           "frame 17 280 40\n",
       END_LOST, "lost"},
      // Below the goal a single press only asks: play goes on to the end of the time.
      {"asked", std::string(START) + "idle 65\nframe 17 280 40\nbutton-down 1\nframe 17 280 40\n", END_WON, "won"},
      // Escape during play.
      {"escape", std::string(START) + "idle 5\nframe 17 100 100\nkey-down escape\nidle 3\n", END_UNFINISHED,
       "escape"},
      // Never leaves the overview.
      {"overview", "runnel-replay 1\nseed 1\nframe 17 10 10\nidle 50\n", END_UNFINISHED, "unfinished"},
      // The window closed.
      {"quit", std::string(START) + "frame 17 10 10\nquit\n", END_UNFINISHED, "quit"},
  };
  for (const Row &r : rows) {
    const EndState report = verify_level(1, replay(r.name, r.text).c_str());
    EXPECT_EQ(report.status, r.status) << r.name << ": " << report.note;
    EXPECT_STREQ(report.result, r.end) << r.name;
    EXPECT_EQ(report.seed, r.text.find("seed 42") != std::string::npos ? 42u : 1u) << r.name;
    if (r.status == END_WON) {
      EXPECT_EQ(report.ticks, 5 * 72 + 1);
      EXPECT_EQ(report.total, 50);
      EXPECT_GE(report.percent, 50);
      EXPECT_GT(report.idle_frames, 250);
      EXPECT_NE(report.map_hash, 0u);
    }
  }
}

// A level whose clock runs for months (the level file only range-checks it) does not keep the
// verifier busy for hours after the replay: the wait is bounded and the attempt is unfinished.
TEST_F(VerifyTest, AHugeTimeLimitEndsUnfinished) {
  LevelData level = basin_level();
  level.time_limit = 29826161;
  remove_folder(dir);
  dir = make_data_folder("verify_huge", level, 1);
  set_data_dir(dir.c_str());
  make_dir(dir + "/user");
  set_user_dir((dir + "/user").c_str());
  const EndState report = verify_level(1, replay("huge", START).c_str());
  EXPECT_EQ(report.status, END_UNFINISHED) << report.note;
  EXPECT_STREQ(report.result, "unfinished");
  EXPECT_NE(std::string(report.note).find("clock still ran"), std::string::npos) << report.note;
}

TEST_F(VerifyTest, TheSameReplayGivesTheSameReportEveryRun) {
  const std::string path = replay("same", std::string(START) +
                                              "idle 40\nframe 17 60 150\nbutton-down 1\nframe 17 60 150\n"
                                              "button-up 1\nidle 100\n");
  const std::string first = report_text(verify_level(1, path.c_str()));
  const std::string second = report_text(verify_level(1, path.c_str()));
  EXPECT_EQ(first, second);
  EXPECT_NE(first.find("result "), std::string::npos);
  EXPECT_NE(first.find("map_hash "), std::string::npos);
}

TEST_F(VerifyTest, BadInputIsRefusedWithAMessage) {
  struct Row {
    int level;
    const char *name;
    const char *text;
    const char *message_part;
  } rows[] = {
      {7, "ok", "runnel-replay 1\nseed 1\nframe 17 10 10\n", "Nivo7"},
      {1, "badmagic", "not-a-replay 1\nseed 1\n", "replay"},
      {1, "badline", "runnel-replay 1\nseed 1\nframe 17 10 10\nwobble 3\n", ":4:"},
      {1, nullptr, nullptr, "cannot open"},
  };
  for (const Row &r : rows) {
    const std::string path = r.name ? replay(r.name, r.text) : dir + "/missing.txt";
    const EndState report = verify_level(r.level, path.c_str());
    EXPECT_EQ(report.status, END_ERROR) << path;
    EXPECT_NE(std::string(report.note).find(r.message_part), std::string::npos) << report.note;
  }
  EXPECT_EQ(schoc, nullptr);
}

TEST_F(VerifyTest, LevelArgumentIsADecimalNumber) {
  struct Row {
    const char *text;
    int level;
  } rows[] = {{"1", 1}, {"50", 50}, {"51", 0}, {"9999", 0}, {"0", 0},  {"-3", 0},
              {"", 0},  {"3x", 0},  {"12345", 0}, {" 4", 0}, {"+4", 0}};
  for (const Row &r : rows) EXPECT_EQ(parse_level_argument(r.text), r.level) << r.text;
}

TEST_F(VerifyTest, CommandLineExitStatus) {
  const std::string exe = std::string(RUNNEL_BINARY_DIR) + "/runnel_verify";
  if (std::FILE *f = std::fopen(exe.c_str(), "rb")) {
    std::fclose(f);
  } else {
    GTEST_SKIP() << "runnel_verify not built";
  }
  const std::string wait = replay("cli", START);
  struct Row {
    std::string args;
    int status;
  } rows[] = {
      {"--data '" + dir + "' 1 '" + wait + "'", END_WON},
      {"--data '" + dir + "' 1", END_ERROR},
      {"--data '" + dir + "' one '" + wait + "'", END_ERROR},
      {"--data '" + dir + "' 2 '" + wait + "'", END_ERROR},
      {"--help", 0},
  };
  for (const Row &r : rows) {
    const std::string cmd = "'" + exe + "' " + r.args + " >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), r.status) << r.args;
  }
}

// The play controls through replay files and the verifier: a pause (by P, a lost focus and
// the Pause key) and a fast-forwarded stretch change how long the replay runs, never how the
// attempt ends.
TEST_F(VerifyTest, PausedAndFastForwardedReplaysEndAsThePlainOne) {
  // A bar placed on the floor, then the clock runs out.
  const std::string tools = "frame 17 290 85\nbutton-down 1\nframe 17 290 85\nbutton-up 1\n"
                            "frame 17 100 190\nbutton-down 1\nframe 17 100 190\nbutton-up 1\n";
  const std::string plain = std::string(START) + tools + "idle 90\n";
  const struct Row {
    const char *name;
    std::string text;
    int frames_sign;  // the run takes more (+1) or fewer (-1) frames than the plain one
  } rows[] = {
      {"paused", std::string(START) + "frame 17 100 100\nkey-down p\nkey-up p\nidle 200\n"
                                      "frame 17 100 100\nfocus-lost\nidle 30\nframe 17 100 100\n"
                                      "key-down pause\nkey-up pause\n" + tools + "idle 89\n", +1},
      {"fast", std::string(START) + tools + "frame 17 100 190\nkey-down f\nidle 29\n", -1},
  };
  const EndState normal = verify_level(1, replay("plain", plain).c_str());
  ASSERT_EQ(normal.status, END_WON) << normal.note;
  for (const Row &r : rows) {
    const EndState s = verify_level(1, replay(r.name, r.text).c_str());
    EXPECT_EQ(s.status, normal.status) << r.name << ": " << s.note;
    EXPECT_EQ(s.arrived, normal.arrived) << r.name;
    EXPECT_EQ(s.ticks, normal.ticks) << r.name;
    EXPECT_EQ(s.map_hash, normal.map_hash) << r.name;
    const int frames = s.replay_frames + s.idle_frames, plain_frames = normal.replay_frames + normal.idle_frames;
    EXPECT_TRUE(r.frames_sign > 0 ? frames > plain_frames : frames < plain_frames)
        << r.name << ": " << frames << " frames against " << plain_frames;
  }
}
