// One game session: starting a new game, running one frame of it, and the end states of its
// level attempts.
#include "game/main_loop.h"
#include "game/session.h"

#include <cinttypes>
#include <cmath>
#include <cstring>

#include "records/records.h"
#include "play/level_flow.h"
#include "level/level_setup.h"
#include "objects/panel.h"
#include "game/game_state.h"
#include "device/events.h"
#include "shell/input.h"
#include "shell/output_guard.h"
#include "shell/random.h"
#include "shell/startup.h"

namespace {

constexpr int PLAY_SCREEN = 100;

// Everything below except this stream is put back by start_new_game, so the output chosen with
// set_end_state_output carries over from one game to the next.
FILE *end_state_out = nullptr;
EndState latest = {};
int taken = 0;
int attempts_seen = 0;   // attempts_ended already reported
bool attempt_active = false;  // a level is loaded on the play screen and its end not taken
bool ever_loaded = false;
int replay_frames = 0;
int idle_frames = 0;
uint32_t session_seed = 0;

// Reads the live counters, so it suits an attempt that is still open; one that ended takes its
// figures from last_attempt instead. Status, result and note are left to the caller.
void fill_current(EndState &s) {
  s.level = current_level;
  s.seed = session_seed;
  s.replay_frames = replay_frames;
  s.idle_frames = idle_frames;
  s.arrived = arrived_drops;
  s.total = drop_total;
  s.percent = arrived_percent();
  s.required = required_percent;
  s.ticks = static_cast<int>(level_ticks);
  s.map_hash = collision_map_hash();
}

// Clearing attempt_active here is what keeps one attempt from being reported twice, because both
// the escape check and finish_end_states require it.
void take(const EndState &s) {
  latest = s;
  ++taken;
  attempt_active = false;
  if (end_state_out) {
    print_end_state(s, end_state_out);
    std::fflush(end_state_out);
    output_check(end_state_out);  // a failed write is said at once, with the file's name
  }
}

// After each frame: an attempt that ended or was left in it.
void watch_attempts() {
  // Checked before the escape case: an attempt that ends and leaves the play screen in the same
  // frame counts as won or lost, not as an escape.
  if (attempts_ended != attempts_seen) {
    attempts_seen = attempts_ended;
    EndState s = {};
    s.level = last_attempt.level;
    s.seed = session_seed;
    s.replay_frames = replay_frames;
    s.idle_frames = idle_frames;
    // Assigns only the AttemptFigures part of the end state; the fields EndState adds, such as
    // seed and the frame counts, keep the values set above.
    static_cast<AttemptFigures &>(s) = last_attempt;
    s.status = last_attempt.won ? END_WON : END_LOST;
    s.result = last_attempt.won ? "won" : "lost";
    take(s);
    return;
  }
  if (attempt_active && game_state != PLAY_SCREEN) {
    EndState s = {};
    fill_current(s);
    s.status = END_UNFINISHED;
    s.result = "escape";
    std::snprintf(s.note, sizeof s.note, "Escape left the level before the attempt ended");
    take(s);
    return;
  }
  // The limit on level_step keeps the steps after play, shown while a finished attempt winds down,
  // from being taken for a new attempt.
  if (!attempt_active && game_state == PLAY_SCREEN && level_pending == 0 && level_step <= STEP_PLAY) {
    attempt_active = true;
    ever_loaded = true;
  }
}

} // namespace

void start_new_game(const NewGame &game) {
  release_level();
  reset_level_flow();
  reset_input();
  reset_live_input();
  reset_screens();
  reset_session_records();
  direct_start_level = game.start_level;
  seed_gameplay_random(game.seed);
  seed_cosmetic_random(game.seed);
  session_seed = game.seed;
  latest = {};
  taken = 0;
  // Adopts the counter as it stands, so attempts that ended in an earlier game are not reported in
  // this one.
  attempts_seen = attempts_ended;
  attempt_active = false;
  ever_loaded = false;
  replay_frames = idle_frames = 0;
}

// Events come before the step so that it sees this frame's input, and presses are cleared after it
// so that they last one step only. The watch runs even when the game has just been stopped, so an
// attempt ending in the last frame is still taken.
bool run_frame(const ReplayFrame &frame) {
  begin_input_frame(frame.elapsed_ms, frame.pointer_x, frame.pointer_y);
  for (int i = 0; i < frame.event_count; ++i) handle_input_event(frame.events[i]);
  if (game_state_step() == 0) stop_running();
  clear_frame_presses();
  watch_attempts();
  return running != 0;
}

void set_end_state_output(FILE *out) { end_state_out = out; }
int end_states_taken() { return taken; }
const EndState &latest_end_state() { return latest; }
bool level_was_loaded() { return ever_loaded; }
int session_replay_frames() { return replay_frames; }
void note_replay_frame() { ++replay_frames; }
void note_idle_frame() { ++idle_frames; }

// Narrower than attempt_active, which is also true while the level is in a step before or after
// play.
bool attempt_in_play() {
  return attempt_active && game_state == PLAY_SCREEN && level_pending == 0 && level_step == STEP_PLAY;
}

// A level file may ask for a clock of months (its time limit is only range-checked); the
// panel shows at most 138 units of 72 ticks. Running the clock out after the replay ends stops
// there, and such an attempt is reported unfinished instead of running for hours.
constexpr long MAX_IDLE_TICKS = 138L * 72 + 2;

// Converts the ticks left on the clock into frames. With delta 0.25 a tick needs 4 frames, so a
// limit of 720 ticks with 700 gone gives (20 + 2) * 4 + 1000 = 1088. A frame time of 0 is treated
// as 17 ms.
long frames_left_in_play(uint32_t ms) {
  const float delta = frame_delta_for(ms > 0 ? ms : 17);
  const long per_tick = delta >= 1 ? 1 : static_cast<long>(std::ceil(1.0 / delta));
  long remaining = static_cast<long>(time_limit_ticks) - static_cast<long>(level_ticks) + 2;
  // The cap applies to ticks, before the multiplication, so slow deltas still get enough frames to
  // reach it.
  if (remaining > MAX_IDLE_TICKS) remaining = MAX_IDLE_TICKS;
  return (remaining > 0 ? remaining : 0) * per_tick + 1000;
}

// Does nothing when the last attempt was already taken, or when none had begun.
void finish_end_states(bool replay_ran_out) {
  if (!attempt_active) return;
  EndState s = {};
  fill_current(s);
  s.status = END_UNFINISHED;
  // A replay that ran out takes precedence: even with the game stopped, the result is then
  // "unfinished" rather than "quit".
  if (!running && !replay_ran_out) {
    s.result = "quit";
    std::snprintf(s.note, sizeof s.note, "the replay closed the game before the attempt ended");
  } else {
    s.result = "unfinished";
    static const char *const STEP_NAMES[] = {"loading", "overview", "ready", "play", "fade-out",
                                             "result", "result"};
    // A step outside 0..6 is named "loading", which keeps the index inside the table.
    const int step = level_step >= 0 && level_step <= 6 ? level_step : 0;
    if (replay_ran_out && attempt_in_play())
      std::snprintf(s.note, sizeof s.note,
                    "the clock still ran after %ld ticks of waiting past the replay's end",
                    MAX_IDLE_TICKS);
    else
      std::snprintf(s.note, sizeof s.note, "the replay ended in the %s step before the attempt ended",
                    STEP_NAMES[step]);
  }
  take(s);
}

void print_end_state(const EndState &r, FILE *out) {
  std::fprintf(out, "level %d\n", r.level);
  std::fprintf(out, "result %s\n", r.result);
  // An error has no figures to show, so its output stops after level, result and error.
  if (r.status == END_ERROR) {
    std::fprintf(out, "error %s\n", r.note);
    return;
  }
  std::fprintf(out, "arrived %d\n", r.arrived);
  std::fprintf(out, "drops %d\n", r.total);
  std::fprintf(out, "percent %d\n", r.percent);
  std::fprintf(out, "required %d\n", r.required);
  std::fprintf(out, "ticks %d\n", r.ticks);
  std::fprintf(out, "map_hash %016" PRIx64 "\n", r.map_hash);
  std::fprintf(out, "seed %" PRIu32 "\n", r.seed);
  std::fprintf(out, "replay_frames %d\n", r.replay_frames);
  std::fprintf(out, "idle_frames %d\n", r.idle_frames);
  if (r.note[0]) std::fprintf(out, "note %s\n", r.note);
}
