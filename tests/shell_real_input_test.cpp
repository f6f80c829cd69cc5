// Real input through SDL's event queue: the game runs in a real window on a virtual X
// display (Xvfb), xdotool types a key and clicks, and the recorded-input file shows that
// they arrived. Replays bypass this path, so this is its only test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>

#include "test_util.h"

namespace {

bool have_x_tools() {
  return system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") == 0;
}

// Runs the game on its own X display with the intro picture only and sends it the
// xdotool commands of `input` (with $wid the game's window) once the window is there.
// The first click on the intro ends this early program. Returns the exit status; the
// recording is root/rec.txt, the frame hashes root/live.txt, the output root/out.txt.
int run_live_game(const std::string &root, const std::string &input) {
  mkdir((root + "/data").c_str(), 0755);
  mkdir((root + "/data/Graphics").c_str(), 0755);
  write_file(root + "/data/Graphics/intro.pcx", intro_pcx());
  // The script starts its own X display, the game on it, and sends the input once the
  // window is there. It stops only the processes it started.
  std::string script = R"(
set -u
root="$1"; game="$2"
for n in $(seq 90 140); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
Xvfb :$n -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for i in $(seq 100); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
export DISPLAY=:$n SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$root/xdg" XDG_CONFIG_HOME="$root/cfg"
unset SDL_VIDEODRIVER
"$game" --data "$root/data" --record "$root/rec.txt" --frame-hashes "$root/live.txt" -windowed > "$root/out.txt" 2>&1 &
gpid=$!
wid=$(timeout 20 xdotool search --sync --name Runnel | head -1)
sleep 0.5
)" + input + R"(
for i in $(seq 100); do kill -0 $gpid 2>/dev/null || break; sleep 0.1; done
kill $gpid 2>/dev/null
wait $gpid; status=$?
kill $xpid; wait $xpid 2>/dev/null
exit $status
)";
  write_text(root + "/run.sh", script);
  return system(("bash '" + root + "/run.sh' '" + root + "' '" RUNNEL_BINARY_DIR "/runnel'").c_str());
}

std::string read_text(const std::string &path) {
  Bytes b = read_file(path);
  return std::string(b.begin(), b.end());
}

TEST(RealInput, KeyAndClickArriveThroughSdl) {
  if (!have_x_tools()) GTEST_SKIP() << "Xvfb or xdotool not installed";
  std::string root = make_temp_dir();
  int st = run_live_game(root, R"(
xdotool mousemove --window "$wid" 100 50
sleep 0.3
xdotool key --window "$wid" q
sleep 0.3
xdotool click 1)");
  Bytes rec_bytes = read_file(root + "/rec.txt");
  std::string rec(rec_bytes.begin(), rec_bytes.end());
  Bytes out_bytes = read_file(root + "/out.txt");
  std::string out(out_bytes.begin(), out_bytes.end());
  // The click on the intro picture ends this early program: status 0.
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << out;
  EXPECT_EQ(rec.substr(0, 16), "runnel-replay 1\n") << rec;
  EXPECT_NE(rec.find("key-down 113 113\n"), std::string::npos) << rec;  // q with its character
  EXPECT_NE(rec.find("key-up 113\n"), std::string::npos) << rec;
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
      {"xdotool mousemove --window \"$wid\" 100 50\nsleep 0.3\n"
       "xdotool mousemove --window \"$wid\" 200 120 click 1",
       " 200 120\nbutton-down 1\n"},
      {"xdotool mousemove --window \"$wid\" 300 190\nsleep 0.3\n"
       "xdotool mousemove --window \"$wid\" 7 3 click 1",
       " 7 3\nbutton-down 1\n"},
  };
  for (const Row &r : rows) {
    std::string root = make_temp_dir();
    int st = run_live_game(root, r.input);
    std::string rec = read_text(root + "/rec.txt");
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << read_text(root + "/out.txt");
    EXPECT_NE(rec.find(r.expected), std::string::npos) << r.input << "\n" << rec;
    remove_tree(root);
  }
}

}  // namespace
