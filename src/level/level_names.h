// The levels' names, read from "Graphics/levels.ini" (a section "Level N" for each level,
// with "name" in English and "name_fr" in French).
#pragma once
#include <cstddef>

// The name of `level` in the player's language (French when the language is "fr" and the
// level has a French name, else English) into `out`. Returns false, with `out` empty,
// when the file or the level's entry is missing.
bool level_name(int level, bool french, char *out, size_t out_size);

// A hint of the ready step: an action of the level's own solution, read from
// "Graphics/hints.ini" (section "Level N", key "hint": up to two actions separated by
// ";", each "bar X Y", "bomb X Y" or "bricks X Y X2 Y2" in level pixels).
enum HintTool { HINT_BAR = 1, HINT_BOMB = 2, HINT_BRICKS = 3 };
struct LevelHint {
  int tool;  // HintTool
  int x, y, x2, y2;
};
constexpr int MAX_LEVEL_HINTS = 2;
// The level's hints into `out` (at most MAX_LEVEL_HINTS); returns how many (0 without the
// file, the entry, or with an entry that does not read as hints).
int level_hints(int level, LevelHint *out);
