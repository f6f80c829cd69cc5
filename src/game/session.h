// One game session: a new game is started one way, and every frame of it, live, replayed,
// verified, tested or benchmarked, runs through the same function.
#pragma once
#include <cstdint>
#include <cstdio>

#include "play/level_flow.h"
#include "shell/replay.h"

struct NewGame {
  uint32_t seed;    // gameplay (and cosmetic) random seed
  int start_level;  // 0: the intro as usual; N: straight into level N as a level-select game
};

// Puts every module back as a fresh program would find it (the level released, no attempt,
// no input held, the intro or the chosen level next) and seeds the random generators.
// Global buffers, the menu pictures and the records table are left as start-up made them.
void start_new_game(const NewGame &game);

// One frame: the frame time becomes frame_delta, the pointer is set, the events are handled
// in order, then one step of the screen state machine runs. Returns false when the game
// must end after this frame (a quit request, or the state machine ended the game).
bool run_frame(const ReplayFrame &frame);

// ---- End states of level attempts ------------------------------------------------------

// How a level attempt ended, as the verifier and --end-state print it.
// The figures (arrived, total, percent, required, ticks, map_hash) are the attempt's own.
struct EndState : AttemptFigures {
  int status;          // EndStatus
  const char *result;  // "won", "lost", "unfinished", "escape", "quit", "error"
  int level;
  uint32_t seed;
  int replay_frames;   // frames of input (from the replay, or live and recorded) when the
                       // attempt ended
  int idle_frames;     // frames run after the replay's end, without new input
  char note[1500];     // why, for anything but a finished attempt
};
enum EndStatus {
  END_WON = 0,
  END_LOST = 1,
  END_ERROR = 2,       // bad arguments or input, a level that cannot be set up
  END_UNFINISHED = 3,  // the attempt did not end: the replay ran out, Escape, or quit
};

// Called by the session after every frame: notices an attempt that ended (or was left) in
// that frame and hands its end state to `end_state_written` listeners below.
// Writes each attempt's end state to `out` ("key value" lines) as it ends (null: none).
void set_end_state_output(FILE *out);
// Number of attempts whose end state was taken since start_new_game, and the latest one.
int end_states_taken();
const EndState &latest_end_state();
// Called once the session is over: an attempt still running (the replay ran out, the game
// was closed) is reported as unfinished or quit.
void finish_end_states(bool replay_ran_out);
// True once a level was set up on the play screen since start_new_game.
bool level_was_loaded();
// Frames taken from the replay since start_new_game.
int session_replay_frames();
// Counts frames for the end-state figures.
void note_replay_frame();
void note_idle_frame();
// True while a level attempt is in its play step (the clock runs).
bool attempt_in_play();
// Frames of `ms` that an attempt in play may still need to end by its clock, with margin.
long frames_left_in_play(uint32_t ms);
// Writes an end state as "key value" lines.
void print_end_state(const EndState &state, FILE *out);
