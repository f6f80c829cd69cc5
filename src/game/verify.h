// Level verification: plays a recorded-input file on one level exactly as
// `runnel --level N --replay FILE --end-state -` does, headless and without waiting, and
// reports the end state of the first attempt.
#pragma once
#include "game/session.h"

// Plays `replay_path` on level `level` (1..50) with the data folder already chosen
// (shell/paths.h). The records file is neither read nor written, no banner is printed, the
// display is the plain 320 x 200 mode, and no sound is played. When the replay ends during play, the clock ends the
// attempt without new input. Returns the first attempt's end state, or one whose status is
// END_ERROR (bad level, replay or level file) or END_UNFINISHED.
EndState verify_level(int level, const char *replay_path);
// Reads a level number argument: decimal 1..50, nothing else. Returns 0 when invalid.
int parse_level_argument(const char *text);
