// The main loop: each frame's input (live or from a replay) handed to the screens, one
// step of the game and one flip per frame.
#pragma once
#include "shell/input.h"

// Applies one event to the input globals (flags, name editing while game_state is 51,
// F1/F5/F9 on release, buttons, wheel, quit).
void handle_input_event(const InputEvent &event);
struct LoopOptions {
  bool finish_attempt;      // a replay that runs out during play lets the clock end the attempt
  bool stop_after_attempt;  // the loop ends once the first attempt's end state is taken
};
// Runs frames until the game ends. Input and frame times come from SDL, or from the replay
// file when one is open (shell/replay.h); each frame goes through run_frame
// (game/session.h). Live play waits so that frames come at most 60 times a second, a
// replay never waits.
void run_main_loop(const LoopOptions &options);
