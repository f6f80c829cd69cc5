// Level verification: plays a recorded-input file on one level headless, as fast as the
// machine goes, and reports the end state of the attempt as readable text.
#pragma once
#include <cstdint>
#include <cstdio>

// Exit statuses of the verification command.
enum VerifyStatus {
  VERIFY_WON = 0,
  VERIFY_LOST = 1,
  VERIFY_BAD_INPUT = 2,   // bad arguments, missing level file, unreadable replay, refused level
  VERIFY_UNFINISHED = 3,  // the attempt did not end: the replay ran out, Escape, or quit
};

struct VerifyReport {
  int status;               // VerifyStatus
  const char *end;          // "won", "lost", "unfinished", "escape", "quit", "error"
  int level;
  uint32_t seed;
  int replay_frames;        // frames read from the replay
  int idle_frames;          // frames run after the replay's end, without new input
  int arrived, total, percent, required, ticks;
  uint64_t map_hash;
  char message[512];        // why, for anything but a finished attempt
};

// Plays `replay_path` on level `level`, using the data folder already chosen
// (shell/paths.h). Never writes the records file. When the replay ends during play
// without ending the attempt, play goes on without new input (frames as long as the
// replay's last one) until the time runs out.
VerifyReport verify_level(int level, const char *replay_path);
// Writes the report as "key value" lines.
void print_verify_report(const VerifyReport &report, FILE *out);
// Reads a level number argument: decimal 1..9999, nothing else. Returns 0 when invalid.
int parse_level_argument(const char *text);
