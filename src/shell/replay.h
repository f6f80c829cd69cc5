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
//                            (a "frame" line must come before the first "idle")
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
// Reads the next frame (its "frame" line and events up to the next "frame" line or the
// end). Returns 1 with a frame, 0 at the end of the file, -1 on a malformed line (message
// in err). `pending_idle` is the reader's state between calls (whether a frame has been read,
// and the "idle N" repeats still due): start it at 0 and leave it to the reader.
int replay_read_frame(FILE *f, ReplayFrame *frame, int *line, int *pending_idle, char *err,
                      size_t err_size);
void replay_write_header(FILE *f, uint32_t seed);
void replay_write_frame(FILE *f, const ReplayFrame &frame);

// ---- The game's replay source and recorder ---------------------------------------------

// Opens a replay for playback; prints a clear message and returns false when the file
// is missing or its header is wrong.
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
// when the file cannot be created.
bool record_open(const char *path, uint32_t seed);
void record_frame(const ReplayFrame &frame);
void record_close();

// ---- Frame output for tests -------------------------------------------------------------

// True when `path` names the replay being played (the outputs never overwrite it).
bool is_replay_being_read(const char *path);
// Writes "frame N state S hash H" for every frame to `path` ("-" = standard output);
// H is a 64-bit FNV-1a hash (16 hex digits) of the presented picture and its colours.
bool set_frame_hashes(const char *path);
// Saves the presented frames chosen by `list` as DIR/frameNNNNNN.bmp. `list` is "all",
// "last" (the default), or numbers and ranges: "1,30,100-120".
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
