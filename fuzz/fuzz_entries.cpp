// The entry functions of the fuzz targets (see fuzz_entries.h).
#include "fuzz_entries.h"

#include <SDL/SDL.h>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/pcx.h"
#include "records/records.h"
#include "game/session.h"
#include "level/level_file.h"
#include "level/level_setup.h"
#include "levels/level_build.h"
#include "levels/level_source.h"
#include "levels/solution.h"
#include "shell/config.h"
#include "device/display.h"
#include "device/window.h"
#include "shell/input.h"
#include "shell/paths.h"
#include "shell/replay.h"
#include "shell/startup.h"

// Relative to the current directory until prepare_level_target resolves it with realpath on the
// first level input. A new value after that has no effect until fuzz_finish has cleared the
// set-up.
char fuzz_data_dir[1024] = "data";
// Read once, by the first call of fuzz_solution, so it has to be set before that call.
char fuzz_source_dir[1024] = ".";

namespace {

// Aborting gives a failed check the same visible end as a crash, with the reason already on
// stderr.
void abort_on_failure(const char *what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

}  // namespace

// A replacement may return instead of aborting. The entry functions then carry on, so the code
// after each call has to cope with a check that has just failed.
void (*fuzz_failure)(const char *what) = abort_on_failure;

namespace {

// ---- PCX ----------------------------------------------------------------------------------

uint8_t pcx_pixels[1 << 20];
// 256 colours of three bytes each.
uint8_t pcx_palette[768];

// ---- Records ------------------------------------------------------------------------------

uint8_t *encode_all(size_t *size) {
  *size = records_file_bytes();
  // The caller frees the result, which is null when memory runs out. *size is set in either case.
  uint8_t *bytes = static_cast<uint8_t *>(std::malloc(*size));
  if (bytes && encode_records(bytes, *size) != *size) fuzz_failure("records: encode_records refused its own size");
  return bytes;
}

// ---- Replays ------------------------------------------------------------------------------

constexpr int MAX_REPLAY_FRAMES = 2000;  // idle N may ask for millions: the first ones suffice

// Scratch for the replay checks. Each read overwrites them, and replay_text_reads shares frame_a
// with fuzz_replay, so neither holds a frame from one input to the next.
ReplayFrame frame_a, frame_b;

// Compares field by field and only up to event_count, because slots past the count may hold
// leftovers of earlier frames. The counts are compared first, so the loop stays within the events
// in use on both sides.
bool same_frame(const ReplayFrame &a, const ReplayFrame &b) {
  if (a.elapsed_ms != b.elapsed_ms || a.pointer_x != b.pointer_x || a.pointer_y != b.pointer_y ||
      a.event_count != b.event_count)
    return false;
  for (int i = 0; i < a.event_count; ++i) {
    const InputEvent &x = a.events[i], &y = b.events[i];
    if (x.kind != y.kind || x.code != y.code || x.character != y.character || x.mods != y.mods)
      return false;
  }
  return true;
}

// ---- Level --------------------------------------------------------------------------------

char level_tree[1024];  // a data folder of links to the generated data, with its own level file
// level_ready says that set-up was tried, level_usable that it succeeded. Keeping them apart means
// a failed set-up is remembered and not repeated for each input.
bool level_ready = false;
bool level_usable = false;
bool sdl_started = false;
char saved_config_home[1024], saved_data_home[1024];
bool had_config_home = false, had_data_home = false;

// Copies the value, since a later setenv may invalidate the pointer getenv returned. `had` tells
// an unset variable from one set to an empty text, which restore_env has to bring back
// differently.
void save_env(const char *name, char *out, size_t size, bool *had) {
  const char *v = std::getenv(name);
  *had = v != nullptr;
  std::snprintf(out, size, "%s", v ? v : "");
}

void restore_env(const char *name, const char *value, bool had) {
  if (had) setenv(name, value, 1);
  else unsetenv(name);
}

// An empty level_tree means no folder was made, or it is already gone, and nothing is run. rm does
// not follow the symbolic links inside the tree, so the generated data they point to stays.
void remove_level_tree() {
  if (!level_tree[0]) return;
  char cmd[1200];
  std::snprintf(cmd, sizeof cmd, "rm -rf '%s'", level_tree);
  if (std::system(cmd) != 0) {
  }
}

// Links every entry of folder `from` into `to`, except level files.
void link_entries(const char *from, const char *to) {
  DIR *d = opendir(from);
  if (!d) return;
  while (dirent *e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    // write_level creates its own Nivo1.qmx in this folder. Were that name a link, opening it for
    // writing would go through the link and overwrite the generated level.
    if (strncasecmp(e->d_name, "nivo", 4) == 0) continue;
    char a[2048], b[2048];
    std::snprintf(a, sizeof a, "%s/%s", from, e->d_name);
    std::snprintf(b, sizeof b, "%s/%s", to, e->d_name);
    if (symlink(a, b) != 0) {
    }
  }
  closedir(d);
}

// Once per process: the display (dummy driver), the settings of the generated data, the
// global buffers, and a data folder whose level 1 is the input.
bool prepare_level_target() {
  if (level_ready) return level_usable;
  // Set before any of the work, so that each early return below leaves a lasting "tried and
  // unusable" and fuzz_finish still knows there is something to undo.
  level_ready = true;
  // The last argument 0 keeps a driver already chosen in the environment.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  char tmpl[] = "/tmp/runnel_fuzz_XXXXXX";
  if (!mkdtemp(tmpl)) return false;
  // Stored as soon as the folder exists, so remove_level_tree can find it even if a later step
  // fails.
  std::snprintf(level_tree, sizeof level_tree, "%s", tmpl);
  char real[1024];
  // The links need absolute targets: a relative one would be looked up from the folder holding the
  // link, not from the current directory.
  if (!realpath(fuzz_data_dir, real)) {
    std::fprintf(stderr, "fuzz: no game data in %s (set RUNNEL_FUZZ_DATA)\n", fuzz_data_dir);
    return false;
  }
  char data[1200], graphics[1300], from[1200], home[1200];
  std::snprintf(data, sizeof data, "%s/data", level_tree);
  std::snprintf(graphics, sizeof graphics, "%s/Graphics", data);
  std::snprintf(from, sizeof from, "%s/Graphics", real);
  std::snprintf(home, sizeof home, "%s/home", level_tree);
  mkdir(data, 0755);
  mkdir(graphics, 0755);
  mkdir(home, 0755);
  // Nothing of the player's own settings or records is read or written.
  save_env("XDG_CONFIG_HOME", saved_config_home, sizeof saved_config_home, &had_config_home);
  // Both variables are saved before either is replaced, and replaced before read_configuration
  // runs.
  save_env("XDG_DATA_HOME", saved_data_home, sizeof saved_data_home, &had_data_home);
  setenv("XDG_CONFIG_HOME", home, 1);
  setenv("XDG_DATA_HOME", home, 1);
  DIR *d = opendir(real);
  if (!d) return false;
  while (dirent *e = readdir(d)) {
    // Graphics is a real folder in the tree, with its entries linked one by one by link_entries,
    // so that a level file can be written into it without touching the generated data.
    if (e->d_name[0] == '.' || strcasecmp(e->d_name, "Graphics") == 0) continue;
    char a[2048], b[2048];
    std::snprintf(a, sizeof a, "%s/%s", real, e->d_name);
    std::snprintf(b, sizeof b, "%s/%s", data, e->d_name);
    if (symlink(a, b) != 0) {
    }
  }
  closedir(d);
  link_entries(from, graphics);
  set_data_dir(data);
  set_user_dir(home);
  if (SDL_Init(SDL_INIT_VIDEO) < 0) return false;
  // Tells fuzz_finish that there is a video system to close. It stays false when SDL_Init fails.
  sdl_started = true;
  read_configuration();
  // Overrides what read_configuration has just set, so these two lines must stay between it and
  // setup_video.
  full_screen = 0;
  video_mode = 0;
  if (!allocate_global_buffers()) return false;
  set_default_records();
  if (!setup_video()) return false;
  level_usable = true;
  return true;
}

// Opening with "wb" empties the file first, so a short level keeps no tail of a longer one before
// it. Size 0 leaves an empty file, which is an input worth trying too.
void write_level(const uint8_t *data, size_t size) {
  char path[1300];
  std::snprintf(path, sizeof path, "%s/data/Graphics/Nivo1.qmx", level_tree);
  FILE *f = std::fopen(path, "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

ReplayFrame play_frame;

// Runs one frame with the pointer at rest and no events. elapsed_ms stays as fuzz_level set it.
// The result is that of run_frame, and false makes the caller stop sending frames.
bool quiet_frame(int x, int y) {
  play_frame.pointer_x = x;
  play_frame.pointer_y = y;
  play_frame.event_count = 0;
  return run_frame(play_frame);
}

// Press and release go into two separate frames, so a click costs two frames of game time. If the
// first frame ends the run, the release is not sent.
bool click_frames(int x, int y) {
  play_frame.pointer_x = x;
  play_frame.pointer_y = y;
  play_frame.event_count = 1;
  play_frame.events[0] = InputEvent{INPUT_BUTTON_DOWN, 1, 0, 0};
  if (!run_frame(play_frame)) return false;
  play_frame.events[0] = InputEvent{INPUT_BUTTON_UP, 1, 0, 0};
  return run_frame(play_frame);
}

// ---- Level sources and solutions ----------------------------------------------------------

BuiltLevel built;
// Loaded by the first call of fuzz_solution and kept for the later ones, as every solution is
// parsed against the same level.
SourceLevel solution_source;
bool solution_source_ready = false;
bool solution_source_ok = false;
Solution solution;

// The text of an input, zero-terminated.
char *as_text(const uint8_t *data, size_t size) {
  // The extra byte holds the terminator and makes an empty input a valid empty text. A zero byte
  // inside the input ends the text early for readers that are given no length, such as
  // ini_load_string. The caller frees the result.
  char *text = static_cast<char *>(std::malloc(size + 1));
  if (!text) return nullptr;
  if (size) std::memcpy(text, data, size);
  text[size] = 0;
  return text;
}

// Reads a replay text through the game's reader; false when it refuses a line.
bool replay_text_reads(FILE *f, char *err, size_t err_size) {
  uint32_t seed = 0;
  int line = 0;
  ReplayIdle idle = {};
  if (!replay_read_header(f, &seed, &line, err, err_size)) return false;
  // The cap bounds the time spent on long idle stretches; a replay that reaches it counts as
  // readable. `line` and `idle` carry the reader's position from call to call, so one pair must
  // serve the whole file.
  for (int n = 0; n < 200000; ++n) {
    int r = replay_read_frame(f, &frame_a, &line, &idle, err, err_size);
    if (r < 0) return false;
    if (r == 0) break;
  }
  return true;
}

}  // namespace

// Undoes prepare_level_target, including one that stopped halfway, and does nothing if no level
// input ran. fuzz_level has normally released its level already, so release_level must accept
// being called with none loaded. Clearing the flags at the end lets a later level input set
// everything up again.
void fuzz_finish() {
  if (!level_ready) return;
  release_level();
  if (sdl_started) {
    close_video();
    SDL_Quit();
  }
  release_all_buffers();
  remove_level_tree();
  restore_env("XDG_CONFIG_HOME", saved_config_home, had_config_home);
  restore_env("XDG_DATA_HOME", saved_data_home, had_data_home);
  // The folders named earlier were inside the tree that has just been removed.
  set_data_dir(nullptr);
  set_user_dir(nullptr);
  level_ready = level_usable = sdl_started = false;
  level_tree[0] = 0;
}

int fuzz_pcx(const uint8_t *data, size_t size) {
  // The row skip the game uses for the decor (8) and for whole pictures (0).
  decode_pcx(data, size, pcx_pixels, pcx_palette, 0, sizeof pcx_pixels, "fuzz.pcx");
  // Half the buffer is offered here, which moves the size limit: a 1024 x 1024 picture needs
  // 1,048,576 bytes, exactly what the first call allows, but twice the 524,288 allowed now.
  decode_pcx(data, size, pcx_pixels, pcx_palette, 8, sizeof pcx_pixels / 2, "fuzz.pcx");
  return 0;
}

int fuzz_records(const uint8_t *data, size_t size) {
  // The result is ignored because a damaged input is expected. What counts is the table it leaves
  // behind.
  decode_records(data, size);
  // Whatever was read is written as a sound file, which reads back to the same table.
  size_t first_size = 0, second_size = 0;
  uint8_t *first = encode_all(&first_size);
  if (!first) return 0;
  if (decode_records(first, first_size) != 1) fuzz_failure("records: a written file reads back as damaged");
  uint8_t *second = encode_all(&second_size);
  // Comparing two file images stands in for comparing the tables. The sizes are checked first so
  // that memcmp stays within both buffers.
  if (second && (second_size != first_size || std::memcmp(first, second, first_size) != 0))
    fuzz_failure("records: a written file reads back to another table");
  std::free(first);
  std::free(second);
  return 0;
}

int fuzz_ini(const uint8_t *data, size_t size) {
  static IniTable table;
  char *text = as_text(data, size);
  if (!text) return 0;
  // The table is static and serves both readings, so it is cleared before each: otherwise keys of
  // the previous text would still be applied.
  ini_clear(&table);
  ini_load_string(&table, text, "config.ini");
  apply_configuration(&table);
  if (game_path[0] != '/' && climbs_out(skip_drive(game_path)))
    fuzz_failure("config.ini: GamePath leads out of the user's data folder");
  ini_clear(&table);
  ini_load_string(&table, text, "texte.ini");
  apply_texts(&table);
  // memchr is limited to the array's size, so a missing terminator is found without reading past
  // the end.
  if (!std::memchr(highscore_text, 0, sizeof highscore_text) || !std::memchr(level_text, 0, sizeof level_text))
    fuzz_failure("texte.ini: a text is not terminated");
  std::free(text);
  return 0;
}

int fuzz_replay(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "r");
  if (!in) return 0;
  char *written = nullptr;
  size_t written_size = 0;
  FILE *out = open_memstream(&written, &written_size);
  if (!out) {
    std::fclose(in);
    return 0;
  }
  char err[256];
  uint32_t seed = 0;
  int line = 0, frames = 0;
  ReplayIdle idle = {};
  // A refused header leaves frames at 0, and the comparison below is skipped.
  if (replay_read_header(in, &seed, &line, err, sizeof err)) {
    replay_write_header(out, seed);
    // Stops at the end, at a refused line or at the frame cap. Frames read before a bad line are
    // still compared.
    while (frames < MAX_REPLAY_FRAMES && replay_read_frame(in, &frame_a, &line, &idle, err, sizeof err) == 1) {
      replay_write_frame(out, frame_a);
      ++frames;
    }
  }
  // The stream's buffer and size are only settled once it is flushed or closed, so this comes
  // before any use of `written`.
  std::fclose(out);
  if (frames > 0) {
    // What was written reads back frame for frame the same as what was read.
    rewind(in);
    FILE *again = fmemopen(written, written_size, "r");
    uint32_t seed2 = 0;
    int line1 = 0, line2 = 0;
    // Fresh idle states for both readers: the first pass may have stopped at the cap in the middle
    // of a long idle, and its leftover count would shift the frames.
    ReplayIdle idle1 = {}, idle2 = {};
    if (!again || !replay_read_header(in, &seed, &line1, err, sizeof err) ||
        !replay_read_header(again, &seed2, &line2, err, sizeof err) || seed2 != seed)
      fuzz_failure("replay: the written header does not read back");
    for (int i = 0; again && i < frames; ++i) {
      // Reads the same bytes as the first pass did, so it yields the same frame again, and no
      // array of up to 2000 frames has to be kept.
      replay_read_frame(in, &frame_a, &line1, &idle1, err, sizeof err);
      if (replay_read_frame(again, &frame_b, &line2, &idle2, err, sizeof err) != 1) {
        std::fprintf(stderr, "fuzz: line %d of the written replay: %s\n", line2, err);
        fuzz_failure("replay: a written frame is refused by the reader");
        break;
      }
      if (!same_frame(frame_a, frame_b)) {
        std::fprintf(stderr, "fuzz: frame %d differs after writing\n", i + 1);
        fuzz_failure("replay: a written frame reads back differently");
        break;
      }
    }
    if (again && replay_read_frame(again, &frame_b, &line2, &idle2, err, sizeof err) != 0)
      fuzz_failure("replay: the written replay has more frames than were read");
    if (again) std::fclose(again);
  }
  std::fclose(in);
  std::free(written);
  return 0;
}

// Plays one input as level 1: the level is written to disk, a new game is started, scripted frames
// lead into play, and the remaining bytes steer the pointer, buttons and keys. `going` turns false
// when run_frame asks to stop, and then no more frames are sent.
int fuzz_level(const uint8_t *data, size_t size) {
  if (!prepare_level_target()) {
    fuzz_failure("level: the generated game data could not be set up (RUNNEL_FUZZ_DATA)");
    return 0;
  }
  // The level file is the input's first bytes; whatever follows the record drives the play.
  size_t level_size = size < LEVEL_FILE_SIZE ? size : LEVEL_FILE_SIZE;
  write_level(data, level_size);
  start_new_game(NewGame{12345, 1});
  running = 1;
  // Clears the events and pointer left by the previous input, so a result depends less on what ran
  // before.
  play_frame = {};
  play_frame.elapsed_ms = 100;  // long frames: the fades are over in a few of them
  constexpr int REST_X = 128, REST_Y = 100, START_X = 287, START_Y = 15;
  bool going = true;
  for (int i = 0; going && i < 3; ++i) going = quiet_frame(REST_X, REST_Y);
  // Leave the overview, then press the start button.
  if (going) going = click_frames(REST_X, REST_Y);
  for (int i = 0; going && i < 2; ++i) going = quiet_frame(REST_X, REST_Y);
  if (going) going = click_frames(START_X, START_Y);
  const uint8_t *play = data + level_size;
  size_t left = size - level_size;
  // An input with no steering bytes still gets a few frames of play. One or two spare bytes get
  // neither these nor the loop below, which needs three.
  if (left == 0) {
    for (int i = 0; going && i < 4; ++i) going = quiet_frame(REST_X, REST_Y);
  }
  // Three bytes a frame, at most 40 frames: pointer x, y and what happens.
  static const int keys[4] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
  for (int n = 0; going && left >= 3 && n < 40; ++n, play += 3, left -= 3) {
    // Stretches a byte slightly past the 320 x 200 picture, so positions off its edges are tried:
    // x runs from -5 to 323 and y from -5 to 204. For example, 128 gives x = 128 * 330 / 256 - 5 =
    // 160.
    play_frame.pointer_x = play[0] * 330 / 256 - 5;
    play_frame.pointer_y = play[1] * 210 / 256 - 5;
    play_frame.event_count = 0;
    const uint8_t what = play[2];
    // Each of five bits adds one event, in this order, so a frame carries at most five. Bits 4 and
    // 5 choose the arrow key for both key events: 0x24 has bit 2 set and index 2, which presses
    // KEY_LEFT. Bit 6 presses Escape whatever the index.
    if (what & 1) play_frame.events[play_frame.event_count++] = InputEvent{INPUT_BUTTON_DOWN, 1, 0, 0};
    if (what & 2) play_frame.events[play_frame.event_count++] = InputEvent{INPUT_BUTTON_UP, 1, 0, 0};
    if (what & 4) play_frame.events[play_frame.event_count++] = InputEvent{INPUT_KEY_DOWN, keys[(what >> 4) & 3], 0, 0};
    if (what & 8) play_frame.events[play_frame.event_count++] = InputEvent{INPUT_KEY_UP, keys[(what >> 4) & 3], 0, 0};
    if (what & 0x40) play_frame.events[play_frame.event_count++] = InputEvent{INPUT_KEY_DOWN, KEY_ESCAPE, 27, 0};
    going = run_frame(play_frame);
  }
  // Reached also when play ended early, so the next input starts without this level's buffers.
  release_level();
  return 0;
}

int fuzz_level_source(const uint8_t *data, size_t size) {
  char *text = as_text(data, size);
  if (!text) return 0;
  static SourceLevel src;
  char err[512];
  // A refused source is a normal outcome and its message is dropped.
  if (parse_level_source("fuzz.txt", text, size, &src, err, sizeof err)) {
    // Whatever the compiler builds from an accepted source, the game accepts.
    build_level(src, 1, &built);
    char why[256];
    if (!level_data_ok(built.data, why, sizeof why)) {
      std::fprintf(stderr, "fuzz: %s\n", why);
      fuzz_failure("level source: the compiled level is refused by the game");
    }
  }
  std::free(text);
  return 0;
}

int fuzz_solution(const uint8_t *data, size_t size) {
  if (!solution_source_ready) {
    // Set before loading, so a missing source is looked for once and its message printed once,
    // while each input still reports the failure below.
    solution_source_ready = true;
    char path[1200], err[512];
    std::snprintf(path, sizeof path, "%s/levels/nivo1.txt", fuzz_source_dir);
    solution_source_ok = load_level_source(path, &solution_source, err, sizeof err);
    if (!solution_source_ok) std::fprintf(stderr, "fuzz: %s\n", err);
  }
  if (!solution_source_ok) {
    fuzz_failure("solution: the level source levels/nivo1.txt could not be read (RUNNEL_FUZZ_SOURCE)");
    return 0;
  }
  char *text = as_text(data, size);
  if (!text) return 0;
  char err[512];
  if (parse_solution("fuzz.solution", text, size, solution_source, &solution, err, sizeof err)) {
    // An accepted solution becomes a replay that the game reads to its end.
    char *replay = nullptr;
    size_t replay_size = 0;
    FILE *out = open_memstream(&replay, &replay_size);
    if (out) {
      write_solution_replay(solution_source, &solution, out);
      std::fclose(out);
      // An empty text is not opened, as fmemopen may refuse a size of zero.
      FILE *in = replay_size ? fmemopen(replay, replay_size, "r") : nullptr;
      if (in) {
        if (!replay_text_reads(in, err, sizeof err)) {
          std::fprintf(stderr, "fuzz: %s\n", err);
          fuzz_failure("solution: the replay made from it is refused by the reader");
        }
        std::fclose(in);
      }
      std::free(replay);
    }
  }
  std::free(text);
  return 0;
}

// Pairs each target's name with its entry function. A new target needs only a row here, since the
// count below follows from the table's size.
const FuzzTarget fuzz_targets[] = {
    {"pcx", fuzz_pcx},       {"level", fuzz_level},   {"records", fuzz_records},
    {"ini", fuzz_ini},       {"replay", fuzz_replay}, {"level_source", fuzz_level_source},
    {"solution", fuzz_solution},
};
const int fuzz_target_count = sizeof fuzz_targets / sizeof fuzz_targets[0];
