// Recorded input: live play can be written to a replay file (--record) and a replay file
// played back (--replay) frame for frame, as fast as the machine goes, for tests.
#include "shell/replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "shell/frame.h"
#include "shell/output_guard.h"
#include "video/screenshot.h"

namespace {

FILE *replay_file = nullptr;
char replay_error_message[1400];
char replay_name[1024];
uint32_t seed_of_replay = 0;
int replay_line = 0;
ReplayIdle replay_idle = {};
bool replay_error = false;
int frames_run = 0;

FILE *record_file = nullptr;

FILE *hash_file = nullptr;
char frames_dir[1024];
bool frames_wanted = false;
bool frames_all = false;
bool frames_last = false;
bool frames_failed = false;  // a frame file could not be written: no more are tried
constexpr int MAX_RANGES = 64;
int range_first[MAX_RANGES], range_last[MAX_RANGES];
int range_count = 0;

struct KeyName {
  const char *name;
  int code;
  int character;
};
const KeyName key_names[] = {
    {"return", 13, 13}, {"enter", 13, 13},   {"escape", 27, 27}, {"backspace", 8, 8},
    {"tab", 9, 9},      {"space", 32, 32},   {"pause", 19, 0},   {"up", 273, 0},     {"down", 274, 0},
    {"right", 275, 0},  {"left", 276, 0},    {"f1", 282, 0},     {"f2", 283, 0},
    {"f3", 284, 0},     {"f4", 285, 0},      {"f5", 286, 0},     {"f6", 287, 0},
    {"f7", 288, 0},     {"f8", 289, 0},      {"f9", 290, 0},     {"f10", 291, 0},
    {"f11", 292, 0},    {"f12", 293, 0},
};

void set_err(char *err, size_t size, const char *msg) { snprintf(err, size, "%s", msg); }

// Reads one line (without its end) into buf; false at end of file. Over-long lines are
// read to their end and reported as too long; a line holding a NUL byte is read to its
// end and reported as such.
bool read_line(FILE *f, char *buf, size_t size, bool *too_long, bool *has_nul) {
  *too_long = false;
  *has_nul = false;
  size_t n = 0;
  int c = getc(f);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = getc(f)) {
    if (c == 0) *has_nul = true;
    if (n + 1 < size) buf[n++] = (char)c;
    else *too_long = true;
  }
  buf[n] = 0;
  if (n && buf[n - 1] == '\r') buf[--n] = 0;
  // A '#' at the start of a line or after a blank starts a comment to the end of the line
  // (so "type" cannot type a blank followed by '#').
  for (size_t i = 0; i < n; ++i) {
    if (buf[i] == '#' && (i == 0 || buf[i - 1] == ' ' || buf[i - 1] == '\t')) {
      n = i;
      while (n > 0 && (buf[n - 1] == ' ' || buf[n - 1] == '\t')) --n;
      buf[n] = 0;
      break;
    }
  }
  return true;
}

bool parse_long(const char *s, long lo, long hi, long *out) {
  if (!s || !*s) return false;
  char *end;
  errno = 0;
  long v = strtol(s, &end, 10);
  if (errno || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Key value and default character of a KEY word.
bool parse_key(const char *word, int *code, int *character) {
  for (const KeyName &k : key_names) {
    if (strcasecmp(word, k.name) == 0) {
      *code = k.code;
      *character = k.character;
      return true;
    }
  }
  if (strlen(word) == 1 && isalnum((unsigned char)word[0])) {
    *character = (unsigned char)word[0];
    *code = tolower((unsigned char)word[0]);
    return true;
  }
  long v;
  if (parse_long(word, 0, 65535, &v)) {
    *code = (int)v;
    *character = 0;
    return true;
  }
  return false;
}

// Splits a line into at most 8 words (the rest of a "type" line is taken whole).
int split(char *line, char *words[8]) {
  int n = 0;
  char *p = line;
  while (n < 8) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    words[n++] = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
    if (*p) *p++ = 0;
  }
  return n;
}

bool add_event(ReplayFrame *frame, const InputEvent &e, char *err, size_t err_size) {
  if (frame->event_count >= REPLAY_MAX_EVENTS) {
    snprintf(err, err_size, "more than %d events in one frame", REPLAY_MAX_EVENTS);
    return false;
  }
  frame->events[frame->event_count++] = e;
  return true;
}

// The word the writer uses for a key value; parse_key reads every such word back to the same
// value. Named keys by their name, letters and digits as themselves, any other value as a
// number of at least two digits (a one-character word would read as a letter or digit key).
const char *key_word(int code, char *buf, size_t size) {
  for (const KeyName &k : key_names) {
    if (k.code == code) {
      snprintf(buf, size, "%s", k.name);
      return buf;
    }
  }
  if ((code >= 'a' && code <= 'z') || (code >= '0' && code <= '9')) {
    snprintf(buf, size, "%c", (char)code);
    return buf;
  }
  snprintf(buf, size, "%02d", code);
  return buf;
}

bool in_list(int frame) {
  if (frames_all) return true;
  for (int i = 0; i < range_count; ++i)
    if (frame >= range_first[i] && frame <= range_last[i]) return true;
  return false;
}

void save_presented(int frame) {
  if (frames_failed) return;
  char path[1200];
  snprintf(path, sizeof path, "%s/frame%06d.bmp", frames_dir, frame);
  uint8_t palette[768];
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) palette[3 * i + c] = presented_colors[i][c];
  static uint8_t file[BMP_FILE_SIZE];
  build_bmp(file, presented_frame, palette);
  if (!output_write_file("--frames-out", path, file, sizeof file)) frames_failed = true;
}

// Reads a frame list into the ranges; false (with a message) when it is not one.
bool read_frame_list(const char *list) {
  frames_all = frames_last = false;
  range_count = 0;
  if (!list || strcmp(list, "last") == 0) {
    frames_last = true;
    return true;
  }
  if (strcmp(list, "all") == 0) {
    frames_all = true;
    return true;
  }
  const char *p = list;
  const char *why = nullptr;
  while (*p && !why) {
    char *end;
    errno = 0;
    long a = strtol(p, &end, 10);
    if (end == p || a < 1) break;
    long b = a;
    bool too_big = errno == ERANGE || a > REPLAY_MAX_FRAME_NUMBER;
    p = end;
    if (*p == '-') {
      errno = 0;
      b = strtol(p + 1, &end, 10);
      if (end == p + 1 || b < a) break;
      too_big = too_big || errno == ERANGE || b > REPLAY_MAX_FRAME_NUMBER;
      p = end;
    }
    if (too_big) {
      why = "frame numbers go from 1 to 2147483647";
      break;
    }
    if (range_count == MAX_RANGES) break;
    range_first[range_count] = (int)a;
    range_last[range_count] = (int)b;
    ++range_count;
    if (*p == ',') {
      ++p;
      if (!*p) break;
      continue;
    }
    if (!*p) return true;
    break;
  }
  if (why)
    fprintf(stderr, "runnel: --frames \"%s\": %s\n", list, why);
  else
    fprintf(stderr,
            "runnel: --frames \"%s\" is not a frame list (\"all\", \"last\" or numbers and "
            "ranges like 1,30,100-120, at most %d parts)\n",
            list, MAX_RANGES);
  range_count = 0;
  return false;
}

}  // namespace

// ---- Format ----------------------------------------------------------------------------

bool replay_read_header(FILE *f, uint32_t *seed, int *line, char *err, size_t err_size) {
  char buf[512];
  bool too_long, has_nul;
  *line = 0;
  bool have_magic = false;
  while (read_line(f, buf, sizeof buf, &too_long, &has_nul)) {
    ++*line;
    if (has_nul) {
      set_err(err, err_size, "the line holds a NUL byte (a replay is a text file)");
      return false;
    }
    char *words[8];
    int n = split(buf, words);
    if (n == 0 || words[0][0] == '#') continue;
    if (!have_magic) {
      long version;
      if (n != 2 || strcmp(words[0], "runnel-replay") != 0) {
        set_err(err, err_size, "not a replay file (the first line must be \"runnel-replay 1\")");
        return false;
      }
      if (!parse_long(words[1], 0, 1000000, &version) || version != REPLAY_VERSION) {
        snprintf(err, err_size, "replay format version %s is not supported (this game reads %d)",
                 words[1], REPLAY_VERSION);
        return false;
      }
      have_magic = true;
      continue;
    }
    long v;
    if (n != 2 || strcmp(words[0], "seed") != 0 || !parse_long(words[1], 0, 4294967295L, &v)) {
      set_err(err, err_size, "expected \"seed N\" with N from 0 to 4294967295");
      return false;
    }
    *seed = (uint32_t)v;
    return true;
  }
  set_err(err, err_size, have_magic ? "the file ends before its \"seed\" line" : "the file is empty");
  return false;
}

int replay_read_frame(FILE *f, ReplayFrame *frame, int *line, ReplayIdle *idle, char *err,
                      size_t err_size) {
  // idle->pending is 0 until the first frame has been read; from then on it is 1 + the
  // number of "idle" repeats still due.
  int *pending_idle = &idle->pending;
  if (*pending_idle > 1) {
    --*pending_idle;
    frame->event_count = 0;
    return 1;
  }
  bool in_frame = false;
  char buf[1024];
  bool too_long, has_nul;
  for (;;) {
    long pos = ftell(f);
    if (!read_line(f, buf, sizeof buf, &too_long, &has_nul)) return in_frame ? 1 : 0;
    ++*line;
    if (has_nul) {
      set_err(err, err_size, "the line holds a NUL byte (a replay is a text file)");
      return -1;
    }
    if (too_long) {
      set_err(err, err_size, "line too long");
      return -1;
    }
    char copy[1024];
    memcpy(copy, buf, sizeof copy);
    char *words[8];
    int n = split(buf, words);
    if (n == 0 || words[0][0] == '#') continue;
    const char *w = words[0];
    long a, b, c;
    if (strcmp(w, "frame") == 0 || strcmp(w, "idle") == 0) {
      if (in_frame) {
        // This line starts the next frame: leave it for the next call.
        fseek(f, pos, SEEK_SET);
        --*line;
        return 1;
      }
      if (strcmp(w, "idle") == 0) {
        if (n != 2 || !parse_long(words[1], 0, 100000000, &a)) {
          set_err(err, err_size, "expected \"idle N\" with a frame count N");
          return -1;
        }
        if (*pending_idle == 0) {
          // Idle frames repeat the frame above them: there must be one.
          set_err(err, err_size, "\"idle\" needs a \"frame\" line above it to repeat");
          return -1;
        }
        if (a > REPLAY_MAX_IDLE_FRAMES - idle->total) {
          idle->over = true;
          snprintf(err, err_size,
                   "the idle frames of this replay add up to more than %ld, more than the longest "
                   "clocks of all the levels need",
                   REPLAY_MAX_IDLE_FRAMES);
          return -1;
        }
        idle->total += a;
        if (a == 0) continue;
        *pending_idle = (int)a;
        frame->event_count = 0;
        return 1;
      }
      if (n != 4 || !parse_long(words[1], 0, 3600000, &a) ||
          !parse_long(words[2], -100000, 100000, &b) || !parse_long(words[3], -100000, 100000, &c)) {
        set_err(err, err_size, "expected \"frame MS X Y\" (milliseconds, pointer position)");
        return -1;
      }
      frame->elapsed_ms = (uint32_t)a;
      frame->pointer_x = (int)b;
      frame->pointer_y = (int)c;
      frame->event_count = 0;
      in_frame = true;
      *pending_idle = 1;
      continue;
    }
    if (!in_frame) {
      // Events belong to a "frame" line; after "idle N" a new "frame" line must come first.
      snprintf(err, err_size, "\"%s\" needs a \"frame\" line above it (not the header or \"idle\")", w);
      return -1;
    }
    InputEvent e = {};
    if (strcmp(w, "key-down") == 0 || strcmp(w, "key-up") == 0) {
      bool down = w[4] == 'd';
      int code, character;
      if (n < 2 || !parse_key(words[1], &code, &character)) {
        snprintf(err, err_size, "expected \"%s KEY\" with a key name or number", w);
        return -1;
      }
      int next = 2;
      if (down && n > next && strcmp(words[next], "alt") != 0) {
        if (!parse_long(words[next], 0, 65535, &a)) {
          set_err(err, err_size, "the typed character must be a number from 0 to 65535");
          return -1;
        }
        character = (int)a;
        ++next;
      }
      if (n > next && strcmp(words[next], "alt") == 0) {
        e.mods = INPUT_MOD_ALT;
        ++next;
      }
      if (n > next) {
        snprintf(err, err_size, "unexpected \"%s\" after the key", words[next]);
        return -1;
      }
      e.kind = down ? INPUT_KEY_DOWN : INPUT_KEY_UP;
      e.code = code;
      e.character = down ? character : 0;
      if (!add_event(frame, e, err, err_size)) return -1;
    } else if (strcmp(w, "button-down") == 0 || strcmp(w, "button-up") == 0) {
      if (n != 2 || !parse_long(words[1], 1, 255, &a)) {
        snprintf(err, err_size, "expected \"%s N\" with a button number 1..255", w);
        return -1;
      }
      e.kind = w[7] == 'd' ? INPUT_BUTTON_DOWN : INPUT_BUTTON_UP;
      e.code = (int)a;
      if (!add_event(frame, e, err, err_size)) return -1;
    } else if (strcmp(w, "quit") == 0) {
      if (n != 1) {
        set_err(err, err_size, "\"quit\" takes nothing after it");
        return -1;
      }
      e.kind = INPUT_QUIT;
      if (!add_event(frame, e, err, err_size)) return -1;
    } else if (strcmp(w, "focus-lost") == 0) {
      if (n != 1) {
        set_err(err, err_size, "\"focus-lost\" takes nothing after it");
        return -1;
      }
      e.kind = INPUT_FOCUS_LOST;
      if (!add_event(frame, e, err, err_size)) return -1;
    } else if (strcmp(w, "type") == 0) {
      const char *text = strstr(copy, "type") + 4;
      if (*text == ' ' || *text == '\t') ++text;
      for (const char *p = text; *p; ++p) {
        unsigned char ch = (unsigned char)*p;
        int code = isupper(ch) ? tolower(ch) : ch;
        InputEvent d = {INPUT_KEY_DOWN, code, ch, 0};
        InputEvent u = {INPUT_KEY_UP, code, 0, 0};
        if (!add_event(frame, d, err, err_size) || !add_event(frame, u, err, err_size)) return -1;
      }
    } else {
      snprintf(err, err_size, "unknown line \"%s\"", w);
      return -1;
    }
  }
}

void replay_write_header(FILE *f, uint32_t seed) {
  fprintf(f, "runnel-replay %d\nseed %u\n", REPLAY_VERSION, seed);
}

void replay_write_frame(FILE *f, const ReplayFrame &frame) {
  fprintf(f, "frame %u %d %d\n", frame.elapsed_ms, frame.pointer_x, frame.pointer_y);
  char k[16];
  for (int i = 0; i < frame.event_count; ++i) {
    const InputEvent &e = frame.events[i];
    const char *alt = (e.mods & INPUT_MOD_ALT) ? " alt" : "";
    switch (e.kind) {
      case INPUT_KEY_DOWN:
        fprintf(f, "key-down %s %d%s\n", key_word(e.code, k, sizeof k), e.character, alt);
        break;
      case INPUT_KEY_UP: fprintf(f, "key-up %s%s\n", key_word(e.code, k, sizeof k), alt); break;
      case INPUT_BUTTON_DOWN: fprintf(f, "button-down %d\n", e.code); break;
      case INPUT_BUTTON_UP: fprintf(f, "button-up %d\n", e.code); break;
      case INPUT_QUIT: fprintf(f, "quit\n"); break;
      case INPUT_FOCUS_LOST: fprintf(f, "focus-lost\n"); break;
    }
  }
}

// ---- Playback --------------------------------------------------------------------------

bool replay_open(const char *path) {
  replay_error = false;
  // Opened without waiting, so that a pipe or a device is refused instead of blocking.
  char why[1400];
  replay_file = open_input_file(path, "replay", REPLAY_MAX_BYTES, why, sizeof why);
  if (!replay_file) {
    fprintf(stderr, "runnel: %s\n", why);
    return false;
  }
  guard_add_input("the replay", path);
  snprintf(replay_name, sizeof replay_name, "%s", path);
  char err[256];
  if (!replay_read_header(replay_file, &seed_of_replay, &replay_line, err, sizeof err)) {
    fprintf(stderr, "runnel: %s:%d: %s\n", path, replay_line, err);
    fclose(replay_file);
    replay_file = nullptr;
    return false;
  }
  replay_idle = {};
  replay_error = false;
  frames_run = 0;
  // The idle frames of the whole file are counted before any runs: a replay that would idle
  // past the bound is refused at once instead of after hours of frames. Other faults are
  // left for play to meet, at their frame.
  const long start = ftell(replay_file);
  int line = replay_line;
  ReplayIdle scan = {};
  static ReplayFrame scratch;
  int r;
  while ((r = replay_read_frame(replay_file, &scratch, &line, &scan, err, sizeof err)) > 0)
    if (scan.pending > 1) scan.pending = 1;  // the repeats themselves need no reading
  if (r < 0 && scan.over) {
    snprintf(replay_error_message, sizeof replay_error_message, "%s:%d: %s", path, line, err);
    fprintf(stderr, "runnel: %s\n", replay_error_message);
    replay_error = true;
    fclose(replay_file);
    replay_file = nullptr;
    return false;
  }
  fseek(replay_file, start, SEEK_SET);
  return true;
}

bool replay_active() { return replay_file != nullptr; }

void replay_close() {
  if (replay_file) fclose(replay_file);
  replay_file = nullptr;
}
uint32_t replay_seed() { return seed_of_replay; }
bool replay_failed() { return replay_error; }
const char *replay_error_text() { return replay_error_message; }
int replay_frame_number() { return frames_run; }

bool replay_next_frame(ReplayFrame *frame) {
  if (!replay_file) return false;
  char err[256];
  int r = replay_read_frame(replay_file, frame, &replay_line, &replay_idle, err, sizeof err);
  if (r > 0 && ftell(replay_file) > REPLAY_MAX_BYTES) {
    // The file grew while it was played.
    snprintf(err, sizeof err, "the replay is larger than %ld bytes", REPLAY_MAX_BYTES);
    r = -1;
  }
  if (r < 0) {
    snprintf(replay_error_message, sizeof replay_error_message, "%s:%d: %s", replay_name, replay_line, err);
    fprintf(stderr, "runnel: %s\n", replay_error_message);
    replay_error = true;
  }
  if (r <= 0) return false;
  ++frames_run;
  return true;
}

// ---- Recording -------------------------------------------------------------------------

bool record_open(const char *path, uint32_t seed, bool overwrite) {
  record_file = output_open("--record", path, !overwrite);
  if (!record_file) return false;
  replay_write_header(record_file, seed);
  fflush(record_file);
  if (!output_check(record_file)) {
    output_close(record_file);
    record_file = nullptr;
    return false;
  }
  return true;
}

void record_frame(const ReplayFrame &frame) {
  if (!record_file) return;
  replay_write_frame(record_file, frame);
  // Each frame is on the disk at once (a game that crashes keeps its recording); one that
  // cannot be written is said at once, and the recording stops there.
  fflush(record_file);
  if (!output_check(record_file)) record_close();
}

void record_close() {
  if (record_file) output_close(record_file);
  record_file = nullptr;
}

// ---- Frame output ----------------------------------------------------------------------

uint64_t frame_hash(const uint8_t *picture, const uint8_t colors[256][4]) {
  uint64_t h = 1469598103934665603ULL;
  for (int i = 0; i < PICTURE_SIZE; ++i) h = (h ^ picture[i]) * 1099511628211ULL;
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) h = (h ^ colors[i][c]) * 1099511628211ULL;
  return h;
}

bool set_frame_hashes(const char *path) {
  hash_file = output_open("--frame-hashes", path, false);
  return hash_file != nullptr;
}

bool frame_list_ok(const char *list) {
  const bool ok = read_frame_list(list);
  range_count = 0;
  frames_all = frames_last = false;
  return ok;
}

bool set_frames_out(const char *dir, const char *list) {
  snprintf(frames_dir, sizeof frames_dir, "%s", dir);
  frames_failed = false;
  frames_wanted = read_frame_list(list);
  return frames_wanted;
}

bool frame_output_wanted() { return hash_file || frames_wanted; }

void frame_finished(int screen) {
  if (!frame_output_wanted()) return;
  memcpy(presented_colors, screen_colors, sizeof presented_colors);
  int n = replay_active() ? frames_run : frames_run + 1;
  if (!replay_active()) frames_run = n;
  if (hash_file) {
    fprintf(hash_file, "frame %d state %d hash %016llx\n", n, screen,
            (unsigned long long)frame_hash(presented_frame, presented_colors));
    // Live, each line is out at once (a watcher may wait on it); a replay writes in blocks.
    if (!replay_active()) fflush(hash_file);
    // A write that failed is said once; the hashes stop there.
    if (!output_check(hash_file)) {
      output_close(hash_file);
      hash_file = nullptr;
    }
  }
  if (frames_wanted && !frames_last && in_list(n)) save_presented(n);
}

void frame_output_close() {
  if (frames_wanted && frames_last && frames_run > 0) save_presented(frames_run);
  frames_wanted = false;
  if (hash_file) output_close(hash_file);
  hash_file = nullptr;
}

namespace {
// Milliseconds of a monotonic clock (only mixed into a seed taken from the clock).
uint32_t clock_ticks_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint32_t)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}
}  // namespace

uint32_t choose_gameplay_seed(bool seed_given, uint32_t given) {
  if (replay_active()) return seed_of_replay;
  if (seed_given) return given;
  return (uint32_t)time(nullptr) ^ ((uint32_t)getpid() << 16) ^ clock_ticks_ms();
}
