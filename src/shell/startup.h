// Start-up and shutdown of the program: SDL and audio, the command line, configuration,
// the global buffers, the display, and the two shared failure operations.
#pragma once
#include <cstdint>

// The program: returns the process exit status (0 after an orderly end).
int run_game(int argc, char **argv);
struct GameOptions;
// The game with options already read: start-up, the main loop, shutdown. Returns the exit
// status. Everything it opens it closes again, so it may run more than once in a process.
int play_game(const GameOptions &options);

// Global buffers, allocated at start-up and held until exit (null when not allocated).
extern uint8_t *level_palette;  // 768 bytes
extern uint8_t *qmx_palette;    // 768 bytes
extern uint8_t *temp_mem1;      // 131072 bytes
extern uint8_t *temp_mem2;      // 131072 bytes
constexpr unsigned TEMP_MEM_SIZE = 131072;

extern int current_level;  // level being played, from 1
extern int level_pending;  // 1: the next run_level call loads current_level
// Exit status of an orderly end: 0, or 1 once the game had to stop on a failure (a level
// file that is missing, memory that could not be had).
extern int game_exit_status;

// Allocates whichever of the four global buffers is missing (after a failure report has
// released them). Returns false, after the failure report, when one cannot be allocated.
bool allocate_global_buffers();

// Shows a message box titled "ERROR" with `text`, then release_all_buffers().
void fatal_error(const char *text);
// Releases level_palette, qmx_palette, temp_mem1, temp_mem2 (each only if allocated,
// marked released) and then release_level().
void release_all_buffers();
// Creates the folders of a GamePath-style path (both separators), left to right, each
// component followed by a separator except the first one; relative paths lie inside the
// user's data folder. Returns 1 when the path holds a separator, else 0.
int make_directories(const char *path);
// Opens the display for video_mode / full_screen (icon, caption, hidden pointer, key
// translation). Returns 1, or 0 when the display could not be opened (reported).
int setup_video();
// Reads GamePath (already in game_path) and creates its folders.
void read_game_path();

// The command line. Options may come in any order; "-windowed" is matched without
// regard to letter case.
struct GameOptions {
  bool windowed;
  const char *data_dir;      // --data DIR
  const char *replay;        // --replay FILE
  const char *record;        // --record FILE
  const char *frames_out;    // --frames-out DIR
  const char *frames;        // --frames LIST
  const char *frame_hashes;  // --frame-hashes FILE
  bool seed_given;           // --seed N
  uint32_t seed;
  int level;                 // --level N (0: the game starts at the intro as usual)
  const char *end_state;     // --end-state FILE
  // Set by the level verifier, not by the command line:
  bool quiet;                // no start-up banner on standard output
  bool without_records;      // the records file is neither read nor written
  bool without_audio;        // no sound device is opened (the game is silent)
  bool stop_after_attempt;   // the game ends once the first attempt's end state is taken
  int video_mode = -1;       // a display mode instead of the configured one (-1: none)
};
enum ParseResult { PARSE_RUN, PARSE_EXIT_OK, PARSE_EXIT_ERROR };
// Fills `options`; prints --help / --version text (PARSE_EXIT_OK) or a clear message for
// a bad option (PARSE_EXIT_ERROR).
ParseResult parse_options(int argc, char **argv, GameOptions *options);
// The text of --help.
void print_help(const char *program);
