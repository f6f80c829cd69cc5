// The program: the command line, the order of start-up, the main loop and shutdown.
#pragma once
#include <cstdint>

// The program: returns the process exit status (0 after an orderly end).
int run_game(int argc, char **argv);
struct GameOptions;
// The game with options already read: start-up, the main loop, shutdown. Returns the exit
// status. Everything it opens it closes again, so it may run more than once in a process.
int play_game(const GameOptions &options);

// The command line. Options may come in any order; "-windowed" is matched without
// regard to letter case.
struct GameOptions {
  bool windowed;
  const char *data_dir;      // --data DIR
  const char *replay;        // --replay FILE
  const char *record;        // --record FILE
  bool force;                // --force: --record may replace an existing file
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
