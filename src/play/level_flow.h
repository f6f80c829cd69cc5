// The flow of one level attempt, one frame per call: loading, the overview, the ready
// step, play with the water, the clock and the tools, the end of the attempt, the result.
#pragma once
#include <cstdint>

// Steps of an attempt.
enum LevelStep {
  STEP_LOAD_PICTURE = 0,
  STEP_OVERVIEW = 1,
  STEP_READY = 2,
  STEP_PLAY = 3,
  STEP_FADE_OUT = 4,
  STEP_RESULT_LOAD = 5,
  STEP_RESULT = 6,
};
// Results of an attempt.
enum LevelResult { RESULT_FAILED = 0, RESULT_WON = 1, RESULT_RECORD = 2 };

extern int current_level;  // level being played, from 1
extern int level_pending;  // 1: the next run_level call loads current_level
// Exit status of an orderly end: 0, or 1 once the game had to stop on a failure (a level
// file that is missing, memory that could not be had).
extern int game_exit_status;

extern int level_step;
extern float level_fade;       // 0 black .. 32 full; applied only while within that range
extern int level_fade_step;
extern float clock_accum;      // frame time gathered toward the next clock tick,
extern float water_accum;      // the next water step
extern float scroll_accum;     // and the next scroll step
extern int start_click_held;   // play began with the start button, not yet released
extern int level_result;       // LevelResult of the last attempt
extern int game_completed;     // the last level was won: the result leads back to the menu
extern int game_paused;        // P, Pause or a lost window focus stopped the ready step or play
// Hints: after HINT_AFTER_LOSSES lost attempts at a level in a row, its ready step offers
// the first actions of the level's own solution, one per press of H.
constexpr int HINT_AFTER_LOSSES = 2;
constexpr int HINT_FRAMES = 180;  // frames a hint stays on the view
extern int losses_here;        // attempts lost in a row at the level being played
extern int hints_given;        // hints shown at this level so far
extern int hint_used;          // the attempt under way was helped by a hint: it keeps no record
// Play time (clock ticks) during which a press on the end button does nothing, so that the
// second click of a double click on the start button does not end the attempt.
constexpr int END_BUTTON_GUARD_TICKS = 60;
// Game steps a frame of play runs while the fast-forward key is held.
constexpr int FAST_FORWARD_STEPS = 3;

// The figures of an attempt, as its end state reports them.
struct AttemptFigures {
  int arrived;         // arrived_drops
  int total;           // drop_total
  int percent;         // arrived x 100 / total (0 without drops)
  int required;        // required_percent
  int ticks;           // level_ticks, truncated
  uint64_t map_hash;   // FNV-1a of the level's collision cells
};

// The end state of the latest attempt, taken just before its level is released.
struct AttemptOutcome : AttemptFigures {
  int finished;        // 1 once an attempt has ended since the last reset_attempt_outcome
  int level;           // the level played
  int won;
  int time_limit_ticks;  // the level's time_limit_ticks
};
extern AttemptOutcome last_attempt;
extern int attempts_ended;    // attempts ended since the program started (never reset)
void reset_attempt_outcome();
// Every object of the loaded level back to its start (the panel clock, tools, brick line,
// doors and lifts, bonuses, arrows), as loading a level does.
void reset_level_objects();
// Back to a fresh game's state: no attempt, level 1 loaded at the next run_level call,
// no failure.
void reset_level_flow();
// The level play begins with (from the name entered or the command line).
void begin_at_level(int level);

// Screen regions of the ready step and play (screen pixels, bounds inclusive).
bool in_start_button(int x, int y);
bool in_tool_button(int x, int y);
bool in_end_button(int x, int y);

// The highest level the game goes on to: the next level exists only when its file is
// there and the records table has a place for it.
bool next_level_exists(int level);

// 64-bit FNV-1a over the level's cells (map rows 0..H-1, columns 0..W/2-1); 0 without a level.
uint64_t collision_map_hash();

// What a frame of the level asks of the screens around it.
enum LevelExit {
  LEVEL_STAYS = 0,
  LEVEL_LEFT = 1,          // back to the menu, fading the picture shown (result, overview)
  LEVEL_LEFT_IN_PLAY = 2,  // back to the menu from the ready step or play, fading play's palette
};
// One frame of the level attempt.
LevelExit run_level();
