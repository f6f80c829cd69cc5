// Runs the real game in a window on a virtual X display (Xvfb) and drives it with
// xdotool, for the tests of input that comes through SDL's own event queue.
#pragma once
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "test_util.h"

inline bool have_x_tools() {
  return system("command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") == 0;
}

// Runs the game on its own X display (the first free one from `first_display` on) with a
// data folder holding the intro picture only, and sends it the xdotool commands of
// `input` (with $wid the game's window) once the window is there. A game still running
// after that is stopped. Returns the exit status; the recording is root/rec.txt, the frame
// hashes root/live.txt, the output root/out.txt.
inline int run_live_game(const std::string &root, int first_display, const std::string &input) {
  mkdir((root + "/data").c_str(), 0755);
  mkdir((root + "/data/Graphics").c_str(), 0755);
  write_file(root + "/data/Graphics/intro.pcx", intro_pcx());
  // The script starts its own X display, the game on it, and sends the input once the
  // window is there. It stops only the processes it started.
  std::string script = R"(
set -u
root="$1"; game="$2"; first="$3"
for n in $(seq $first $((first + 50))); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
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
  return system(("bash '" + root + "/run.sh' '" + root + "' '" RUNNEL_BINARY_DIR "/runnel' " +
                 std::to_string(first_display)).c_str());
}
