// Recorded input: live play can be written to a replay file (--record) and a replay file
// played back (--replay) frame for frame, as fast as the machine goes, for tests.
//
// The file is plain text, one item per line, so a test can also write one by hand:
//
//   runnel-replay 1          first line: magic word and format version
//   seed 305419896           gameplay random seed (decimal, 0..4294967295)
//   frame 16 160 100         starts a frame: elapsed ms (frame_delta = ms x 0.06), then
//                            the pointer x y in picture coordinates (0..319, 0..199;
//                            values outside occur when the pointer is off the picture)
//   key-down KEY [CHAR] [alt]   a key press; KEY is an SDL key value or a name (return,
//                            escape, up, down, left, right, backspace, space, tab, pause, f1..f12,
//                            or one letter or digit); CHAR is the typed character as a
//                            number (default: the character of a one-letter/digit name,
//                            13 return, 8 backspace, 27 escape, 32 space, else 0);
//                            "alt" marks Alt held (Alt+Return toggles full screen);
//                            --record writes named keys by name, letters and digits as
//                            themselves and other values as numbers of two or more digits
//                            ("08" is the key value 8, "8" the digit key)
//   key-up KEY [alt]         a key release (F1, F5, F9 act on release)
//   button-down N            mouse button press (1 left, 2 middle, 3 right, 4/5 wheel)
//   button-up N              mouse button release
//   quit                     the window's close button
//   focus-lost               the window lost the input focus (play pauses)
//   type TEXT                for each character c of TEXT (up to the end of the line):
//                            key-down c c, key-up c (letters as lower-case key values)
//   idle N                   N more frames like the last "frame" line, with no events
//                            (a "frame" line must come before the first "idle"); the idle
//                            frames of one file add up to at most REPLAY_MAX_IDLE_FRAMES
//   # ...                    comment, also after an item (a '#' after a blank); blank lines
//                            are ignored
//
// Events belong to the frame line above them and are handled in file order before that
// frame's state step. The game ends after the last frame (status 0), or earlier when it
// ends by itself. A malformed line stops the replay with "FILE:LINE: message" on stderr
// and exit status 2.
#pragma once
#include <cstdint>
#include <cstdio>

#include "shell/input.h"

constexpr int REPLAY_VERSION = 1;
constexpr int REPLAY_MAX_EVENTS = 256;  // per frame
// The largest replay file read: a live recording grows by about 1 KB a second of play, so
// this holds more than 16 hours of it.
constexpr long REPLAY_MAX_BYTES = 64L << 20;
// "idle" lines are there to wait out a clock. The longest clock a level can show is 138
// units of 72 ticks, a frame a tick at the usual 17 ms frames; waiting that out on each of
// the 50 levels, with 2,000 frames a level for its overview, result screens and the menus
// between, needs fewer than 600,000 idle frames. A file asking for more (a handful of lines
// could otherwise keep the game busy for hours) is refused, naming the "idle" line that
// passes the bound; replay_open finds it before any frame runs.
constexpr long REPLAY_MAX_IDLE_FRAMES = 50L * (138 * 72 + 2000);

struct ReplayFrame {
  uint32_t elapsed_ms;
  int pointer_x;
  int pointer_y;
  int event_count;
  InputEvent events[REPLAY_MAX_EVENTS];
};

// ---- Reading and writing the format (no global state) ----------------------------------
// The reader looks one line ahead and steps back with fseek: give it a regular file.

// Reads the magic line and the seed line. On error writes a message into err.
bool replay_read_header(FILE *f, uint32_t *seed, int *line, char *err, size_t err_size);
// The reader's state between calls: start it as {} and leave it to the reader.
struct ReplayIdle {
  int pending;  // 0 until a frame has been read, then 1 + the "idle" repeats still due
  long total;   // idle frames asked for so far
  bool over;    // the last error was an "idle" line past REPLAY_MAX_IDLE_FRAMES
};
// Reads the next frame (its "frame" line and events up to the next "frame" line or the
// end). Returns 1 with a frame, 0 at the end of the file, -1 on a malformed line or idle
// frames beyond REPLAY_MAX_IDLE_FRAMES (message in err).
int replay_read_frame(FILE *f, ReplayFrame *frame, int *line, ReplayIdle *idle, char *err,
                      size_t err_size);
void replay_write_header(FILE *f, uint32_t seed);
void replay_write_frame(FILE *f, const ReplayFrame &frame);

// ---- The game's replay source and recorder ---------------------------------------------

// Opens a replay for playback; prints a clear message and returns false when the file
// is missing, is no regular file, is larger than REPLAY_MAX_BYTES, its header is wrong or
// its idle frames add up to more than REPLAY_MAX_IDLE_FRAMES (the file is read through once
// for that, so that such a replay runs no frame; replay_failed() then tells).
// The replay is an input of the run (shell/output_guard.h): no output may overwrite it.
bool replay_open(const char *path);
// Closes the replay being played, if any.
void replay_close();
bool replay_active();
uint32_t replay_seed();
// Next frame of the open replay; false at its end (or after a malformed line, reported
// on stderr, see replay_failed).
bool replay_next_frame(ReplayFrame *frame);
bool replay_failed();
// The message of the malformed line that stopped the replay ("FILE:LINE: reason").
const char *replay_error_text();
// Number of frames run so far (1 during the first frame).
int replay_frame_number();

// Starts recording live play into `path` with `seed`. Returns false (with a message)
// when the file cannot be created or written, is an input or another output of the run, or
// is there already and `overwrite` is false. A recording that later cannot be written is
// reported once and stops (output_failed()).
bool record_open(const char *path, uint32_t seed, bool overwrite);
void record_frame(const ReplayFrame &frame);
void record_close();

// ---- Frame output for tests -------------------------------------------------------------

// Writes "frame N state S hash H" for every frame to `path` ("-" = standard output);
// H is a 64-bit FNV-1a hash (16 hex digits) of the presented picture and its colours.
// False, with a message, when the file is refused (shell/output_guard.h) or cannot be made.
bool set_frame_hashes(const char *path);
// True when `list` is a frame list: "all", "last", or numbers from 1 to
// REPLAY_MAX_FRAME_NUMBER and ranges of them: "1,30,100-120" (at most 64 parts); else a
// message on stderr.
bool frame_list_ok(const char *list);
constexpr long REPLAY_MAX_FRAME_NUMBER = 2147483647;
// Saves the presented frames chosen by `list` (see frame_list_ok; null is "last") as
// DIR/frameNNNNNN.bmp. A frame file that cannot be written, or that is an input of the run,
// is reported and no more frames are saved.
bool set_frames_out(const char *dir, const char *list);
// True when either output is on (start-up then keeps a copy of each presented frame).
bool frame_output_wanted();
// Called by the main loop after each flip with the screen shown (printed as "state"); does
// the outputs above.
void frame_finished(int screen);
// Called once when the loop has ended (the "last" frame is saved then).
void frame_output_close();
// The hash used above, over a 320x200 picture and 256 colours {r, g, b, x}.
uint64_t frame_hash(const uint8_t *picture, const uint8_t colors[256][4]);

// The seed handed to the gameplay random generator: the replay's seed during a replay,
// else the one given with --seed, else one taken from the clock.
uint32_t choose_gameplay_seed(bool seed_given, uint32_t given);
