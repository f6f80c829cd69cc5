// The levels' names, read from "Graphics/levels.ini".
#include "level/level_names.h"

#include <cstdio>

#include "shell/config.h"
#include "shell/paths.h"

namespace {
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
  if (!out[0]) profile_string(&names_table, section, "name", "", out, out_size);
  return out[0] != 0;
}
