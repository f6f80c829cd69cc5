// The levels' names, read from "Graphics/levels.ini".
#include "level/level_names.h"

#include <cstdio>
#include <cstring>

#include "shell/config.h"
#include "shell/paths.h"

namespace {
// Shared by both functions below: each clears it and loads its own file on every call, so nothing
// is kept between calls.
IniTable names_table;  // large: kept out of the stack
}  // namespace

bool level_name(int level, bool french, char *out, size_t out_size) {
  if (out_size == 0) return false;
  out[0] = 0;
  char path[1024];
  ini_clear(&names_table);
  if (!resolve_data_path("Graphics/levels.ini", path, sizeof path) ||
      !ini_load_file(&names_table, path, "levels.ini"))
    return false;
  char section[32];
  std::snprintf(section, sizeof section, "Level %d", level);
  if (french) profile_string(&names_table, section, "name_fr", "", out, out_size);
  // Reached for French too when name_fr is absent or empty, so an untranslated level still gets
  // its plain name.
  if (!out[0]) profile_string(&names_table, section, "name", "", out, out_size);
  return out[0] != 0;
}

// Splits the hint text at semicolons and returns how many entries of `out` were filled. "bar 10
// 20;bricks 1 2 3 4" gives 2, the first with x2 and y2 left at 0.
int level_hints(int level, LevelHint *out) {
  char path[1024];
  ini_clear(&names_table);
  if (!resolve_data_path("Graphics/hints.ini", path, sizeof path) ||
      !ini_load_file(&names_table, path, "hints.ini"))
    return 0;
  char section[32], text[256];
  std::snprintf(section, sizeof section, "Level %d", level);
  profile_string(&names_table, section, "hint", "", text, sizeof text);
  int n = 0;
  for (char *part = text; part && *part && n < MAX_LEVEL_HINTS;) {
    char *next = std::strchr(part, ';');
    // Cuts the text in place, so sscanf cannot read on into the next hint.
    if (next) *next++ = 0;
    char tool[16] = "";
    LevelHint h{0, 0, 0, 0, 0};
    const int got = std::sscanf(part, " %15s %d %d %d %d", tool, &h.x, &h.y, &h.x2, &h.y2);
    // The count includes the tool word: a bar or bomb needs at least x and y (3), bricks needs
    // both corners (5). An empty part, as in "bar 1 2;;bomb 3 4", matches nothing and ends the
    // list at 1.
    if (std::strcmp(tool, "bar") == 0 && got >= 3) h.tool = HINT_BAR;
    else if (std::strcmp(tool, "bomb") == 0 && got >= 3) h.tool = HINT_BOMB;
    else if (std::strcmp(tool, "bricks") == 0 && got == 5) h.tool = HINT_BRICKS;
    else return n;  // what does not read as a hint ends the list
    out[n++] = h;
    part = next;
  }
  return n;
}
