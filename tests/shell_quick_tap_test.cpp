// Quick taps in live play: a press and its release that SDL hands over in the same frame
// (a touchpad tap, a key tapped during a slow frame) must still reach the screens, so
// the release waits for the next frame when its press was taken in this one.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include "live_game.h"
#include "shell/input.h"
#include "test_util.h"

namespace {

TEST(QuickTap, AReleaseWaitsOnlyForAPressOfTheSameFrameThatSetAFlag) {
  const InputEvent return_down = {INPUT_KEY_DOWN, KEY_RETURN, 13, 0};
  const InputEvent escape_down = {INPUT_KEY_DOWN, KEY_ESCAPE, 27, 0};
  const InputEvent f9_down = {INPUT_KEY_DOWN, KEY_F9, 0, 0};
  const InputEvent a_down = {INPUT_KEY_DOWN, 'a', 'a', 0};
  const InputEvent left_down = {INPUT_BUTTON_DOWN, 1, 0, 0};
  const InputEvent wheel_down = {INPUT_BUTTON_DOWN, 5, 0, 0};
  struct Row {
    const char *what;
    InputEvent taken[2];
    int count;
    InputEvent release;
    bool waits;
  } rows[] = {
      {"Return tapped", {return_down}, 1, {INPUT_KEY_UP, KEY_RETURN, 0, 0}, true},
      {"left button tapped", {left_down}, 1, {INPUT_BUTTON_UP, 1, 0, 0}, true},
      {"Escape after another key", {a_down, escape_down}, 2, {INPUT_KEY_UP, KEY_ESCAPE, 0, 0}, true},
      {"Return pressed in an earlier frame", {}, 0, {INPUT_KEY_UP, KEY_RETURN, 0, 0}, false},
      {"button pressed in an earlier frame", {return_down}, 1, {INPUT_BUTTON_UP, 1, 0, 0}, false},
      {"another key's release", {return_down}, 1, {INPUT_KEY_UP, KEY_ESCAPE, 0, 0}, false},
      {"F9 acts on its release", {f9_down}, 1, {INPUT_KEY_UP, KEY_F9, 0, 0}, false},
      {"a letter sets no flag", {a_down}, 1, {INPUT_KEY_UP, 'a', 0, 0}, false},
      {"the wheel acts on its release", {wheel_down}, 1, {INPUT_BUTTON_UP, 5, 0, 0}, false},
      {"a press is never kept back", {return_down}, 1, return_down, false},
  };
  for (const Row &r : rows)
    EXPECT_EQ(release_waits_for_next_frame(r.taken, r.count, r.release), r.waits) << r.what;
}

// The same through SDL on a virtual X display: xdotool's taps come as press and release
// at once. A tapped Return leaves the intro and a tapped click on QUIT ends the game.
TEST(QuickTap, TappedReturnAndClickReachTheScreens) {
  if (!have_x_tools()) GTEST_SKIP() << "Xvfb or xdotool not installed";
  std::string root = make_temp_dir();
  // The game ends by itself (status 0) only if the click on QUIT arrived.
  int st = run_live_game(root, 141, R"(
xdotool mousemove --window "$wid" 100 190
wait_frames 3
xdotool key --window "$wid" Return
wait_state 11
wait_frames 40
xdotool click 1)");
  Bytes rec_bytes = read_file(root + "/rec.txt");
  std::string rec(rec_bytes.begin(), rec_bytes.end());
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "the game did not quit by itself\n" << rec.substr(0, 2000);
  // Press and release are in different frames of the recording.
  EXPECT_NE(rec.find("key-down return 13\nframe"), std::string::npos);
  EXPECT_NE(rec.find("button-down 1\nframe"), std::string::npos);
  remove_tree(root);
}

}  // namespace
