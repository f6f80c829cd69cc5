// Real input through SDL's event queue: the game runs in a real window on a virtual X
// display (Xvfb), xdotool types a key and clicks, and the recorded-input file shows that
// they arrived. Replays bypass this path, so this is its only test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include "live_game.h"
#include "test_util.h"

namespace {

std::string read_text(const std::string &path) {
  Bytes b = read_file(path);
  return std::string(b.begin(), b.end());
}

TEST(RealInput, KeyAndClickArriveThroughSdl) {
  if (!have_x_tools()) GTEST_SKIP() << "Xvfb or xdotool not installed";
  std::string root = make_temp_dir();
  int st = run_live_game(root, 90, R"(
xdotool mousemove --window "$wid" 100 50
wait_frames 3
xdotool key --window "$wid" q
wait_frames 3
xdotool click 1)");
  Bytes rec_bytes = read_file(root + "/rec.txt");
  std::string rec(rec_bytes.begin(), rec_bytes.end());
  Bytes out_bytes = read_file(root + "/out.txt");
  std::string out(out_bytes.begin(), out_bytes.end());
  // The click on the intro picture ends this early program: status 0.
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << out;
  EXPECT_EQ(rec.substr(0, 16), "runnel-replay 1\n") << rec;
  EXPECT_NE(rec.find("key-down q 113\n"), std::string::npos) << rec;  // q with its character
  EXPECT_NE(rec.find("key-up q\n"), std::string::npos) << rec;
  EXPECT_NE(rec.find("button-down 1\n"), std::string::npos) << rec;
  EXPECT_NE(rec.find("button-up 1\n"), std::string::npos) << rec;
  EXPECT_NE(rec.find(" 100 50\nbutton-down 1"), std::string::npos) << rec;  // pointer on the picture

  // The recording replayed headless gives the same frames as the live game showed.
  std::string replay = "cd '" + root + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" + root +
                       "/xdg' '" RUNNEL_BINARY_DIR "/runnel' --data '" + root + "/data' --replay rec.txt " +
                       "--frame-hashes replay.txt > /dev/null 2>&1";
  EXPECT_EQ(system(replay.c_str()), 0);
  Bytes live = read_file(root + "/live.txt"), replayed = read_file(root + "/replay.txt");
  EXPECT_GT(live.size(), 0u);
  EXPECT_EQ(std::string(replayed.begin(), replayed.end()), std::string(live.begin(), live.end()));
  remove_tree(root);
}

// A press acts where it was made. A pointer that moves and clicks at once (one motion
// and the press in the same batch of window events) must not be taken at the place it
// was a frame earlier: that put bars and bricks off the click.
TEST(RealInput, PressTakesThePlaceItWasMadeAt) {
  if (!have_x_tools()) GTEST_SKIP() << "Xvfb or xdotool not installed";
  struct Row {
    const char *input;
    const char *expected;  // the frame line's pointer just before the press
  } rows[] = {
      {"xdotool mousemove --window \"$wid\" 100 50\nwait_frames 3\n"
       "xdotool mousemove --window \"$wid\" 200 120 click 1",
       " 200 120\nbutton-down 1\n"},
      {"xdotool mousemove --window \"$wid\" 300 190\nwait_frames 3\n"
       "xdotool mousemove --window \"$wid\" 7 3 click 1",
       " 7 3\nbutton-down 1\n"},
  };
  for (const Row &r : rows) {
    std::string root = make_temp_dir();
    int st = run_live_game(root, 90, r.input);
    std::string rec = read_text(root + "/rec.txt");
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << read_text(root + "/out.txt");
    EXPECT_NE(rec.find(r.expected), std::string::npos) << r.input << "\n" << rec;
    remove_tree(root);
  }
}

}  // namespace
