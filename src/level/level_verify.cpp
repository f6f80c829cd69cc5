// Level verification: plays a recorded-input file on one level headless, as fast as the
// machine goes, and reports the end state of the attempt as readable text.
#include "level/level_verify.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "frontend/records.h"
#include "level/level_flow.h"
#include "level/level_setup.h"
#include "objects/panel.h"
#include "shell/game_state.h"
#include "shell/main_loop.h"
#include "shell/paths.h"
#include "shell/random.h"
#include "shell/replay.h"
#include "shell/startup.h"

namespace {

// Replays recorded input through the game's own frame code, without waiting between frames, and
// sums up how the attempt ended. verify_level checks its input, puts the game's globals into a
// fresh start on the level, then feeds each replay frame to run_frame until run_over says stop. If
// the input runs out during play, it goes on with idle frames. The outcome is gathered in a
// VerifyReport, which print_verify_report writes as text. The run works on the game's global
// state, so two runs cannot overlap.
constexpr int PLAY_STATE = 100;

ReplayFrame frame;  // large (its event table); one is enough

// The buffers that start-up allocates for the game, allocated the same way when the
// verification runs without the game's start-up (release_all_buffers may free them).
bool ensure_global_buffers() {
  // Only missing buffers are allocated, zeroed, and they stay with the game's globals afterwards.
  // If one allocation fails, the others are kept and a later call tries again for the rest.
  struct Need {
    uint8_t **buffer;
    size_t size;
  } needs[] = {{&level_palette, 768}, {&qmx_palette, 768}, {&temp_mem1, TEMP_MEM_SIZE}, {&temp_mem2, TEMP_MEM_SIZE}};
  for (const Need &n : needs)
    if (!*n.buffer) *n.buffer = static_cast<uint8_t *>(std::calloc(n.size, 1));
  return level_palette && qmx_palette && temp_mem1 && temp_mem2;
}

// Keys or buttons still held from earlier would otherwise act as input that the replay does not
// contain.
void clear_input() {
  mouse_buttons = 0;
  key_return = key_escape = key_up = key_down = key_left = key_right = 0;
}

// One frame of the game as the main loop runs it during play.
void run_frame(uint32_t elapsed_ms, int x, int y, const InputEvent *events, int event_count) {
  frame_delta = frame_delta_for(elapsed_ms);
  mouse_x = x;
  mouse_y = y;
  for (int i = 0; i < event_count; ++i) handle_input_event(events[i]);
  // Tested after the events, because an event may itself quit the game or leave play, and then no
  // level step may run in this frame.
  if (running && game_state == PLAY_STATE) run_level();
}

// True when the run must stop: the attempt ended, the level was left or the game quit.
bool run_over() { return last_attempt.finished || game_state != PLAY_STATE || !running; }

// A finished attempt is read from its stored outcome, an unfinished one from the live game. The
// live path needs the level still set up, so this must run before release_level.
void take_current_state(VerifyReport &r) {
  if (last_attempt.finished) {
    r.arrived = last_attempt.arrived;
    r.total = last_attempt.total;
    r.percent = last_attempt.percent;
    r.required = last_attempt.required;
    r.ticks = last_attempt.ticks;
    r.map_hash = last_attempt.map_hash;
  } else {
    r.arrived = arrived_drops;
    r.total = drop_total;
    r.percent = arrived_percent();
    r.required = required_percent;
    r.ticks = static_cast<int>(level_ticks);
    r.map_hash = collision_map_hash();
  }
}

// Works on a copy of the report, so the level, and the seed if already read, survive into the
// error report. Text longer than the message field is cut.
VerifyReport failed(VerifyReport r, const char *text) {
  r.status = VERIFY_BAD_INPUT;
  r.end = "error";
  std::snprintf(r.message, sizeof r.message, "%s", text);
  return r;
}

} // namespace

// Returns 0 for anything that is not a usable level number. Signs and spaces are refused, "0012"
// gives 12, and "0000" and "12345" give 0.
int parse_level_argument(const char *text) {
  if (!text || !*text) return 0;
  for (const char *p = text; *p; ++p)
    if (*p < '0' || *p > '9') return 0;
  // Checked before atoi, so that a long row of digits cannot overflow.
  if (std::strlen(text) > 4) return 0;
  const int level = std::atoi(text);
  return level >= 1 && level <= 9999 ? level : 0;
}

// Input errors found before the globals are touched return at once; later exits must release the
// level and put back level_select_used and current_player.
VerifyReport verify_level(int level, const char *replay_path) {
  VerifyReport r = {};
  r.level = level;
  r.end = "error";
  r.status = VERIFY_BAD_INPUT;
  if (level < 1) return failed(r, "the level must be a number from 1");

  char level_name[64];
  std::snprintf(level_name, sizeof level_name, "Graphics\\Nivo%d.qmx", level);
  FILE *level_file = open_data_file(level_name, "rb");
  // The file is opened only to see that it exists, which gives a clear message while the game's
  // state is still untouched.
  if (!level_file) {
    char text[256];
    std::snprintf(text, sizeof text, "no level file %s in the data folder %s", level_name, data_dir());
    return failed(r, text);
  }
  std::fclose(level_file);

  FILE *f = std::fopen(replay_path, "r");
  if (!f) {
    char text[256];
    std::snprintf(text, sizeof text, "cannot open the replay %s: %s", replay_path, std::strerror(errno));
    return failed(r, text);
  }
  char err[200] = "";
  int line = 0;
  uint32_t seed = 0;
  // The seed must be known before the first frame, as both random generators start from it to
  // repeat the recorded run.
  if (!replay_read_header(f, &seed, &line, err, sizeof err)) {
    std::fclose(f);
    char text[256];
    std::snprintf(text, sizeof text, "%s:%d: %s", replay_path, line, err);
    return failed(r, text);
  }
  r.seed = seed;

  // A fresh game on this level: the verification never touches the records file or the
  // player list (the level-select start keeps records in memory only).
  if (!ensure_global_buffers()) {
    std::fclose(f);
    return failed(r, "not enough memory for the game's buffers");
  }
  const int kept_level_select = level_select_used;
  const int kept_player = current_player;
  release_level();
  // run_over looks at last_attempt.finished, so an outcome left from an earlier run would stop the
  // loop before its first frame.
  reset_attempt_outcome();
  seed_gameplay_random(seed);
  seed_cosmetic_random(seed);
  clear_input();
  ready_blink_short = ready_blink_long = 0;
  level_select_used = 1;
  current_player = -1;
  current_level = level;
  level_pending = 1;
  game_state = PLAY_STATE;
  running = 1;

  // Kept outside the loop because the reader carries it, like the line number, from one call to
  // the next.
  int pending_idle = 0;
  uint32_t last_ms = 17;
  int last_x = 0, last_y = 0;
  bool bad_replay = false;
  bool loaded = false;  // the level was set up at least once
  while (!run_over()) {
    // A negative result is a malformed replay, 0 its end, and anything above a frame to play.
    // Lines after the end of the attempt are not read, so errors there go unnoticed.
    const int got = replay_read_frame(f, &frame, &line, &pending_idle, err, sizeof err);
    if (got < 0) {
      bad_replay = true;
      break;
    }
    if (got == 0) break;
    ++r.replay_frames;
    last_ms = frame.elapsed_ms;
    last_x = frame.pointer_x;
    last_y = frame.pointer_y;
    run_frame(frame.elapsed_ms, frame.pointer_x, frame.pointer_y, frame.events, frame.event_count);
    // level_pending starts at 1, and its change to 0 is the sign that the level was set up.
    if (level_pending == 0) loaded = true;
    if (!loaded && level_pending == 1 && (game_state != PLAY_STATE || !running)) break;  // refused
  }
  std::fclose(f);
  // A malformed line discards the whole run, even if many frames before it were played.
  if (bad_replay) {
    release_level();
    level_select_used = kept_level_select;
    current_player = kept_player;
    char text[256];
    std::snprintf(text, sizeof text, "%s:%d: %s", replay_path, line, err);
    return failed(r, text);
  }
  // Frames were played but the level never got set up. A replay without a single frame is not
  // treated as a refusal.
  if (r.replay_frames > 0 && !loaded) {
    release_level();
    level_select_used = kept_level_select;
    current_player = kept_player;
    char text[400];
    std::snprintf(text, sizeof text, "level %d could not be set up%s%s", level,
                  level_file_error[0] ? ": " : "", level_file_error);
    return failed(r, text);
  }

  // The replay ran out during play: play goes on without new input until the time is up.
  if (!run_over() && level_step == STEP_PLAY && level_pending == 0) {
    // A last frame of 0 ms would not move the game clock, so 17 ms takes its place.
    const uint32_t ms = last_ms > 0 ? last_ms : 17;
    const float delta = frame_delta_for(ms);
    // Frames needed for one tick: a delta of 0.25 needs 4, and a delta of 1 or more counts as 1.
    const long per_tick = delta >= 1 ? 1 : static_cast<long>(std::ceil(1.0 / delta));
    const long remaining = static_cast<long>(time_limit_ticks) - static_cast<long>(level_ticks) + 2;
    // A bound against an endless loop; normally run_over stops it sooner. With 7200 ticks allowed,
    // 7000 played and 4 frames a tick, it is (200 + 2) * 4 + 1000 = 1808 frames.
    const long cap = (remaining > 0 ? remaining : 0) * per_tick + 1000;
    for (long i = 0; i < cap && !run_over(); ++i) {
      run_frame(ms, last_x, last_y, nullptr, 0);
      ++r.idle_frames;
    }
  }

  take_current_state(r);
  // The finished attempt is tested first, so a run that ended and also quit in the same frame
  // still counts as won or lost.
  if (last_attempt.finished) {
    r.status = last_attempt.won ? VERIFY_WON : VERIFY_LOST;
    r.end = last_attempt.won ? "won" : "lost";
  } else if (!running) {
    r.status = VERIFY_UNFINISHED;
    r.end = "quit";
    std::snprintf(r.message, sizeof r.message, "the replay closed the game before the attempt ended");
  } else if (game_state != PLAY_STATE) {
    r.status = VERIFY_UNFINISHED;
    r.end = "escape";
    std::snprintf(r.message, sizeof r.message, "Escape left the level before the attempt ended");
  } else {
    r.status = VERIFY_UNFINISHED;
    r.end = "unfinished";
    // Indexed by level_step from 0 to 6, so the order must follow the step values; the last two
    // share one name. A step outside that range is shown as "loading".
    static const char *const STEP_NAMES[] = {"loading", "overview", "ready", "play", "fade-out",
                                             "result", "result"};
    const int step = level_step >= 0 && level_step <= 6 ? level_step : 0;
    std::snprintf(r.message, sizeof r.message, "the replay ended in the %s step before the attempt ended",
                  STEP_NAMES[step]);
  }
  release_level();
  // Leave the game's state as a new game would find it.
  level_pending = 1;
  game_state = PLAY_STATE;
  level_select_used = kept_level_select;
  current_player = kept_player;
  return r;
}

// Writes one name and value per line. An error report ends after its third line, since the figures
// would mean nothing.
void print_verify_report(const VerifyReport &r, FILE *out) {
  std::fprintf(out, "level %d\n", r.level);
  std::fprintf(out, "result %s\n", r.end);
  if (r.status == VERIFY_BAD_INPUT) {
    std::fprintf(out, "error %s\n", r.message);
    return;
  }
  std::fprintf(out, "arrived %d\n", r.arrived);
  std::fprintf(out, "drops %d\n", r.total);
  std::fprintf(out, "percent %d\n", r.percent);
  std::fprintf(out, "required %d\n", r.required);
  std::fprintf(out, "ticks %d\n", r.ticks);
  // Padded with zeros to 16 hex digits, so that equal maps give equal text.
  std::fprintf(out, "map_hash %016" PRIx64 "\n", r.map_hash);
  std::fprintf(out, "seed %" PRIu32 "\n", r.seed);
  std::fprintf(out, "replay_frames %d\n", r.replay_frames);
  std::fprintf(out, "idle_frames %d\n", r.idle_frames);
  if (r.message[0]) std::fprintf(out, "note %s\n", r.message);
}
