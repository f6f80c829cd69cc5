// Level verification: the game itself, started on one level with a replay, run headless
// until its first attempt ends.
#include "game/program.h"
#include "game/verify.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "level/level_file.h"
#include "shell/output_guard.h"
#include "shell/paths.h"
#include "shell/replay.h"
#include "shell/startup.h"

namespace {

EndState failed(int level, const char *text) {
  EndState r = {};
  r.level = level;
  r.status = END_ERROR;
  r.result = "error";
  std::snprintf(r.note, sizeof r.note, "%s", text);
  return r;
}

} // namespace

int parse_level_argument(const char *text) {
  if (!text || !*text || std::strlen(text) > 2) return 0;
  for (const char *p = text; *p; ++p)
    if (*p < '0' || *p > '9') return 0;
  const int level = std::atoi(text);
  return level >= 1 && level <= 50 ? level : 0;
}

EndState verify_level(int level, const char *replay_path) {
  if (level < 1 || level > 50) return failed(level, "the level must be a number from 1 to 50");
  char level_name[64];
  std::snprintf(level_name, sizeof level_name, "Graphics\\Nivo%d.qmx", level);
  FILE *level_file = open_data_file(level_name, "rb");
  if (!level_file) {
    char text[256];
    std::snprintf(text, sizeof text, "no level file %s in the data folder %s", level_name, data_dir());
    return failed(level, text);
  }
  std::fclose(level_file);

  // The replay's header is checked here so that a bad one is reported in the end state.
  // Only a regular file of a replay's size is read: a pipe, a device or a folder is refused
  // at once instead of being waited on or read for ever.
  char text[sizeof(EndState::note)];
  FILE *f = open_input_file(replay_path, "replay", REPLAY_MAX_BYTES, text, sizeof text);
  if (!f) return failed(level, text);
  char err[200] = "";
  int line = 0;
  uint32_t seed = 0;
  const bool header_ok = replay_read_header(f, &seed, &line, err, sizeof err);
  std::fclose(f);
  if (!header_ok) {
    char text[256];
    std::snprintf(text, sizeof text, "%s:%d: %s", replay_path, line, err);
    return failed(level, text);
  }

  // Headless unless the caller chose otherwise.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  char data[2048];
  std::snprintf(data, sizeof data, "%s", data_dir());
  GameOptions options = {};
  options.windowed = true;
  options.data_dir = data;
  options.replay = replay_path;
  options.level = level;
  options.quiet = true;
  options.without_records = true;
  options.without_audio = true;  // sound never changes how a level plays out
  options.stop_after_attempt = true;
  options.video_mode = 0;
  const int status = play_game(options);

  if (replay_failed()) return failed(level, replay_error_text());
  if (end_states_taken() > 0) return latest_end_state();
  if (status != 0 || level_was_loaded() == false) {
    if (session_replay_frames() > 0) {
      char text[400];
      std::snprintf(text, sizeof text, "level %d could not be set up%s%s", level,
                    level_file_error[0] ? ": " : "", level_file_error);
      return failed(level, text);
    }
  }
  EndState r = {};
  r.level = level;
  r.seed = seed;
  r.status = END_UNFINISHED;
  r.result = "unfinished";
  std::snprintf(r.note, sizeof r.note, "the replay ended before the level was set up");
  return r;
}
