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

// Runs the game on its own X display (a free one, chosen by Xvfb) with a
// data folder holding the intro picture only, and sends it the xdotool commands of
// `input` (with $wid the game's window) once the window is there. The input may wait
// with `wait_frames N` (N more frames shown) and `wait_state S` (screen S shown). A game still running
// after that is stopped. Returns the exit status; the recording is root/rec.txt, the frame
// hashes root/live.txt, the output root/out.txt.
// With `data` given, the game reads that data folder instead, and `extra` options are added
// to its command line.
inline int run_live_game(const std::string &root, int first_display, const std::string &input,
                         const std::string &data = "", const std::string &extra = "") {
  if (data.empty()) {
    mkdir((root + "/data").c_str(), 0755);
    mkdir((root + "/data/Graphics").c_str(), 0755);
    write_file(root + "/data/Graphics/intro.pcx", intro_pcx());
  }
  // The script starts its own X display, the game on it, and sends the input once the
  // window is there. It stops only the processes it started.
  std::string script = R"SH(
set -u
root="$1"; game="$2"; data="$3"; extra="$4"
# Xvfb chooses a free display itself and says which, so tests may run side by side.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$root/display" >/dev/null 2>&1 &
xpid=$!
for i in $(seq 200); do [ -s "$root/display" ] && break; sleep 0.05; done
n=$(head -1 "$root/display")
export DISPLAY=:$n SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$root/xdg" XDG_CONFIG_HOME="$root/cfg"
unset SDL_VIDEODRIVER
# On a real display the leak report needs whole stacks to tell the window system's own
# allocations apart (scripts/lsan.supp names the X11 function, not the whole library); the
# quick unwinder stops at the first library built without frame pointers.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0" \
"$game" --data "$data" --record "$root/rec.txt" --frame-hashes "$root/live.txt" -windowed $extra > "$root/out.txt" 2>&1 &
gpid=$!
# Waits on what the game has shown (its frame hashes, one line a frame), not on the clock.
frames_shown() { if [ -f "$root/live.txt" ]; then wc -l < "$root/live.txt"; else echo 0; fi; }
wait_frames() { local want=$(( $(frames_shown) + $1 )); for i in $(seq 1000); do [ "$(frames_shown)" -ge "$want" ] && return 0; sleep 0.01; done; }
wait_state() { for i in $(seq 1000); do grep -q " state $1 " "$root/live.txt" 2>/dev/null && return 0; sleep 0.01; done; }
wid=$(timeout 20 xdotool search --sync --name Runnel | head -1)
wait_frames 2
)SH" + input + R"SH(
for i in $(seq 100); do kill -0 $gpid 2>/dev/null || break; sleep 0.1; done
kill $gpid 2>/dev/null
wait $gpid; status=$?
kill $xpid; wait $xpid 2>/dev/null
exit $status
)SH";
  write_text(root + "/run.sh", script);
  (void)first_display;  // Xvfb picks a free display
  const std::string folder = data.empty() ? root + "/data" : data;
  return system(("bash '" + root + "/run.sh' '" + root + "' '" RUNNEL_BINARY_DIR "/runnel' '" + folder +
                 "' '" + extra + "'").c_str());
}
