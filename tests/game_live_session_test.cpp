// Live sessions in a real window on a virtual X display: the live loop keeps to about 60
// frames a second, and a recording of a whole session (the menu by keys, a name typed with a
// Backspace, a level played with clicks and a brick drag) replays headless to the same
// frames and the same end state.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <sstream>
#include <string>

#include "live_game.h"
#include "test_util.h"

namespace {

std::string text_of(const std::string &path) {
  Bytes b = read_file(path);
  return std::string(b.begin(), b.end());
}

// Frames and milliseconds of a recording ("frame MS X Y" lines; "idle N" repeats the last).
void count_frames(const std::string &rec, long *frames, long *ms) {
  std::istringstream in(rec);
  std::string line;
  long last = 0;
  *frames = *ms = 0;
  while (std::getline(in, line)) {
    long a = 0, x = 0, y = 0;
    if (std::sscanf(line.c_str(), "frame %ld %ld %ld", &a, &x, &y) == 3) {
      ++*frames;
      *ms += a;
      last = a;
    } else if (std::sscanf(line.c_str(), "idle %ld", &a) == 1) {
      *frames += a;
      *ms += a * last;
    }
  }
}

TEST(LiveSession, TheLoopKeepsToSixtyFramesASecond) {
  if (!have_x_tools()) GTEST_SKIP() << "Xvfb or xdotool not installed";
  const std::string root = make_temp_dir();
  // About two seconds of the intro, then a click ends this small game.
  const int st = run_live_game(root, 0, "wait_frames 120\nxdotool click 1");
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << text_of(root + "/out.txt");
  long frames = 0, ms = 0;
  count_frames(text_of(root + "/rec.txt"), &frames, &ms);
  ASSERT_GE(frames, 120);
  ASSERT_GT(ms, 0);
  const double per_second = frames * 1000.0 / ms;
  EXPECT_LE(per_second, 65.0) << frames << " frames in " << ms << " ms";
  EXPECT_GE(per_second, 20.0) << frames << " frames in " << ms << " ms";
  remove_tree(root);
}

TEST(LiveSession, ARecordedSessionReplaysToTheSameFramesAndEndState) {
  if (!have_x_tools()) GTEST_SKIP() << "Xvfb or xdotool not installed";
  const std::string data = std::string(RUNNEL_BINARY_DIR) + "/data";
  struct stat st_data;
  if (stat((data + "/Graphics/Nivo4.qmx").c_str(), &st_data) != 0) GTEST_SKIP() << "no game data";
  const std::string root = make_temp_dir();
  // The plain 320 x 200 window: window pixels are picture pixels.
  mkdir((root + "/cfg").c_str(), 0755);
  mkdir((root + "/cfg/runnel").c_str(), 0755);
  write_text(root + "/cfg/runnel/config.ini", "[Game]\nVideo=0\nLang=en\n");
  const std::string input = R"(
wait_state 1
xdotool key --window "$wid" Return
wait_state 11
wait_frames 40
xdotool key --window "$wid" Down
wait_frames 3
xdotool key --window "$wid" Up
wait_frames 3
xdotool key --window "$wid" Return
wait_state 51
wait_frames 40
xdotool type --window "$wid" --delay 40 warpx
xdotool key --window "$wid" BackSpace
xdotool type --window "$wid" --delay 40 s4
xdotool key --window "$wid" Return
wait_state 100
wait_frames 30
xdotool mousemove --window "$wid" 128 100 click 1
wait_frames 60
xdotool mousemove --window "$wid" 287 15 click 1
wait_frames 10
xdotool mousemove --window "$wid" 287 173 click 1
wait_frames 10
xdotool mousemove --window "$wid" 150 80 mousedown 1
wait_frames 2
xdotool mousemove --window "$wid" 170 88
wait_frames 2
xdotool mousemove --window "$wid" 196 96
wait_frames 2
xdotool mouseup 1
wait_frames 120
xdotool key --window "$wid" Escape
wait_state 11
wait_frames 40
xdotool key --window "$wid" Up
wait_frames 3
xdotool key --window "$wid" Return
)";
  const int st = run_live_game(root, 0, input, data, "--end-state " + root + "/live_end.txt");
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << text_of(root + "/out.txt");
  const std::string rec = text_of(root + "/rec.txt");
  EXPECT_NE(rec.find("key-down"), std::string::npos);
  const std::string live_end = text_of(root + "/live_end.txt");
  EXPECT_NE(live_end.find("level 4\n"), std::string::npos) << "WARPS4 was typed\n" << live_end;

  const std::string replay = "cd '" + root + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" +
                             root + "/xdg' XDG_CONFIG_HOME='" + root + "/cfg' '" RUNNEL_BINARY_DIR
                             "/runnel' --data '" + data + "' --replay rec.txt --frame-hashes replay.txt " +
                             "--end-state replay_end.txt > /dev/null 2>&1";
  EXPECT_EQ(system(replay.c_str()), 0);
  const std::string live = text_of(root + "/live.txt"), replayed = text_of(root + "/replay.txt");
  EXPECT_GT(live.size(), 0u);
  EXPECT_TRUE(live == replayed) << "the replay shows other frames than the live game";
  EXPECT_EQ(text_of(root + "/replay_end.txt"), live_end);
  if (!HasFailure()) remove_tree(root);
}

}  // namespace
