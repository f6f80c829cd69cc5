// The game's settings: config.ini (shipped in the data folder, overridden key by key by
// the player's own file) and the language's texte.ini, read with INI profile rules.
#include "shell/config.h"

#include <ini.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/paths.h"

// Settings travel in two steps: inih passes each key=value pair to handle_pair, which stores it in
// an in-memory table, and the apply functions then copy values from that table into the globals,
// using a default where a key is absent. read_configuration runs the whole sequence. Its order
// matters, because the language read from config.ini decides menu_path, and menu_path decides
// which texte.ini supplies the texts.
int full_screen = 0;
int video_mode = 0;
char language[32] = "fr";
int clear_look = 0;
char game_path[1024] = ".\\";
char menu_path[128] = "Graphics\\Menu_fr\\";

// menu_path ends in a backslash, so the file name is appended directly; a result longer than size
// - 1 characters is cut.
void menu_file_path(char *out, size_t size, const char *file) {
  std::snprintf(out, size, "%s%s", menu_path, file);
}
char highscore_text[64] = "HIGHSCORE";
char level_text[64] = "LEVEL";

// The apply functions pass their own default literals and don't consult these rows, so a new
// default has to be changed here, there and in the initial value of the global.
const SettingInfo setting_table[] = {
    {"config.ini", "Game", "FullScreen", "0", "1 starts in full screen (the -windowed option overrides it)"},
    {"config.ini", "Game", "Video", "0",
     "display size: 0 = 320x200, 1 = 640x480 doubled with blank lines, 2 = 640x480 Scale2x, "
     "3 = 1024x768 Scale3x"},
    {"config.ini", "Game", "Lang", "fr", "language of the menus: pictures from Graphics/Menu_<Lang>/"},
    {"config.ini", "Game", "ClearLook", "0",
     "1 = clear look: panel time as minutes:seconds, bricks in brick colours, a steady goal-reached "
     "panel, result figures on a dark plate"},
    {"config.ini", "Path", "GamePath", ".\\",
     "folder of the records file score.kmo; a relative path lies inside the user's data folder"},
    {"texte.ini", "Text", "HighScore", "HIGHSCORE", "title of the records page"},
    {"texte.ini", "Text", "Level", "LEVEL", "label of each line of the records page"},
};
const int setting_count = sizeof setting_table / sizeof setting_table[0];

namespace {

// With 4-byte ints an entry takes 1156 bytes and a table nearly 148 KB, too much to move lightly
// onto the stack.
IniTable config_table;
IniTable text_table;

struct LoadContext {
  IniTable *table;
  const char *label;
};

// Cuts s to size - 1 characters and always terminates the result, except that a size of 0 writes
// nothing.
void copy_cut(char *out, size_t size, const char *s) {
  if (!size) return;
  size_t n = strlen(s);
  if (n > size - 1) n = size - 1;
  memcpy(out, s, n);
  out[n] = 0;
}

// Called by inih for each pair. It returns 1 even for a pair it ignores, because inih counts 0 as
// an error on that line.
int handle_pair(void *user, const char *section, const char *key, const char *value) {
  LoadContext *ctx = static_cast<LoadContext *>(user);
  IniTable *t = ctx->table;
  for (int i = 0; i < t->count; ++i) {
    IniEntry &e = t->entries[i];
    if (strcasecmp(e.section, section) == 0 && strcasecmp(e.key, key) == 0) {
      // Inside one file the first occurrence of a key counts, as with the profile
      // functions; a later file overrides an earlier one.
      if (e.generation != t->generation) {
        copy_cut(e.value, sizeof e.value, value);
        e.generation = t->generation;
      }
      return 1;
    }
  }
  // Reached only for a key not yet present, so a full table still accepts overrides of the keys it
  // holds.
  if (t->count >= INI_MAX_ENTRIES) {
    fprintf(stderr, "runnel: %s: too many keys, [%s] %s ignored\n", ctx->label, section, key);
    return 1;
  }
  IniEntry &e = t->entries[t->count++];
  copy_cut(e.section, sizeof e.section, section);
  copy_cut(e.key, sizeof e.key, key);
  copy_cut(e.value, sizeof e.value, value);
  e.generation = t->generation;
  return 1;
}

// These are global variables of the parser, so both loaders set them before parsing.
void setup_inih() {
  // Profile files know no continuation lines and no comments after a value, and a
  // GamePath may be up to 1023 characters long.
  ini_allow_multiline = false;
  ini_allow_inline_comments = false;
  ini_use_stack = false;
  ini_max_line = 4096;
  ini_initial_alloc = 4096;
  ini_allow_realloc = false;
}

void report_errors(int result, const char *label) {
  // inih returns the number of the first bad line, hence a single message however many lines are
  // wrong.
  if (result > 0)
    fprintf(stderr, "runnel: %s: line %d is not a setting (section, key=value or comment); lines like it are ignored\n",
            label, result);
}

// Returns a pointer into the table, so its value changes if a later load overrides the entry.
const IniEntry *find(const IniTable *t, const char *section, const char *key) {
  if (!t) return nullptr;
  for (int i = 0; i < t->count; ++i) {
    const IniEntry &e = t->entries[i];
    if (strcasecmp(e.section, section) == 0 && strcasecmp(e.key, key) == 0) return &e;
  }
  return nullptr;
}

}  // namespace

void ini_clear(IniTable *table) {
  table->count = 0;
  table->generation = 0;
}

bool ini_load_file(IniTable *table, const char *path, const char *label) {
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  setup_inih();
  // Counted only once the file is open, so a missing file leaves the table as it was; starting
  // from 0, the first load is number 1.
  ++table->generation;
  LoadContext ctx{table, label};
  int r = ini_parse_file(f, handle_pair, &ctx);
  fclose(f);
  report_errors(r, label);
  return true;
}

bool ini_load_string(IniTable *table, const char *text, const char *label) {
  setup_inih();
  ++table->generation;
  LoadContext ctx{table, label};
  int r = ini_parse_string(text, handle_pair, &ctx);
  report_errors(r, label);
  // Bad lines give a positive r and still count as loaded; only a negative r, a failure of the
  // parser itself, returns false.
  return r >= 0;
}

void profile_string(const IniTable *table, const char *section, const char *key,
                    const char *def, char *out, size_t out_size) {
  if (!out_size) return;
  const IniEntry *e = find(table, section, key);
  if (!e) {
    copy_cut(out, out_size, def ? def : "");
    return;
  }
  const char *v = e->value;
  size_t n = strlen(v);
  // The quotes go before the cut to out_size, so the closing one is recognised even when out is
  // short. A lone quote character has length 1 and is kept.
  if (n >= 2 && (v[0] == '"' || v[0] == '\'') && v[n - 1] == v[0]) {
    ++v;
    n -= 2;
  }
  if (n > out_size - 1) n = out_size - 1;
  memcpy(out, v, n);
  out[n] = 0;
}

int profile_int(const IniTable *table, const char *section, const char *key, int def) {
  const IniEntry *e = find(table, section, key);
  if (!e) return def;
  const char *p = e->value;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  // Steps over either sign, but only a minus sets negative.
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (!isdigit((unsigned char)*p)) {
    fprintf(stderr, "runnel: setting [%s] %s = \"%s\" is not a number; 0 is used\n", section,
            key, e->value);
    return 0;
  }
  long long v = 0;
  while (isdigit((unsigned char)*p)) {
    // Stops accumulating before v can overflow, yet leaves it beyond the int range: 99999999999 is
    // kept whole, further digits are skipped, and the range check below rejects it.
    if (v < 10000000000LL) v = v * 10 + (*p - '0');
    ++p;
  }
  if (negative) v = -v;
  if (v > 2147483647LL || v < -2147483647LL) {
    fprintf(stderr, "runnel: setting [%s] %s = \"%s\" is out of range; 0 is used\n", section,
            key, e->value);
    return 0;
  }
  return (int)v;
}

void apply_configuration(const IniTable *config) {
  full_screen = profile_int(config, "Game", "FullScreen", 0);
  video_mode = profile_int(config, "Game", "Video", 0);
  // The bad value is kept, and picture_placement refuses it, so present_frame draws nothing.
  if (video_mode < 0 || video_mode > 3)
    fprintf(stderr,
            "runnel: setting [Game] Video = %d is not one of 0, 1, 2, 3: the display opens at "
            "1024x768 and stays black\n",
            video_mode);
  profile_string(config, "Game", "Lang", "fr", language, sizeof language);
  // Any non-zero number becomes 1, so 5 also turns the clear look on.
  clear_look = profile_int(config, "Game", "ClearLook", 0) != 0 ? 1 : 0;
  profile_string(config, "Path", "GamePath", ".\\", game_path, sizeof game_path);
  // A relative GamePath lies inside the user's data folder; one whose ".." would lead out
  // of it is not followed.
  if (game_path[0] != '/' && climbs_out(skip_drive(game_path))) {
    fprintf(stderr,
            "runnel: setting [Path] GamePath = \"%s\" leads out of the user's data folder; "
            "the records are kept in that folder itself\n",
            game_path);
    // Replaced only after the message, which prints the rejected path.
    copy_cut(game_path, sizeof game_path, ".\\");
  }
  // Language holds at most 31 characters, so the result is at most 46 and fits menu_path.
  snprintf(menu_path, sizeof menu_path, "Graphics\\Menu_%s\\", language);
}

void apply_texts(const IniTable *texts) {
  profile_string(texts, "Text", "HighScore", "HIGHSCORE", highscore_text, sizeof highscore_text);
  profile_string(texts, "Text", "Level", "LEVEL", level_text, sizeof level_text);
}

// A language the data has no menu folder for would leave every menu screen black: the
// player hears why, and the shipped language's menus are shown instead when they exist.
static void check_language(const char *shipped) {
  char folder[2048];
  if (resolve_data_path(menu_path, folder, sizeof folder)) return;
  if (strcmp(language, shipped) == 0) {
    // No other language to fall back on: the player hears why the menus are black.
    fprintf(stderr,
            "runnel: the game data has no folder Graphics/Menu_%s for its language \"%s\"; the "
            "menus stay blank\n",
            language, language);
    return;
  }
  // Built in a local buffer so that menu_path keeps the player's choice until the shipped folder
  // is known to exist.
  char fallback[sizeof menu_path];
  snprintf(fallback, sizeof fallback, "Graphics\\Menu_%s\\", shipped);
  bool usable = resolve_data_path(fallback, folder, sizeof folder);
  fprintf(stderr, "runnel: setting [Game] Lang = \"%s\": the game data has no folder Graphics/Menu_%s; %s%s%s\n",
          language, language, usable ? "the menus are shown in \"" : "the menus stay blank",
          usable ? shipped : "", usable ? "\"" : "");
  if (!usable) return;
  // Language and menu_path change together, since read_configuration next looks for texte.ini
  // through menu_path.
  copy_cut(language, sizeof language, shipped);
  copy_cut(menu_path, sizeof menu_path, fallback);
}

// Must run after read_configuration, which would overwrite both values.
void override_display_settings(bool windowed, int mode) {
  if (windowed) full_screen = 0;
  if (mode >= 0) video_mode = mode;
}

void read_configuration() {
  ini_clear(&config_table);
  char path[2048];
  if (resolve_data_path(".\\config.ini", path, sizeof path))
    ini_load_file(&config_table, path, "config.ini");
  char shipped[sizeof language];
  // Taken between the two loads, while the table holds only the data folder's settings; after the
  // second load the player's Lang may have replaced it.
  profile_string(&config_table, "Game", "Lang", "fr", shipped, sizeof shipped);
  snprintf(path, sizeof path, "%s/config.ini", user_config_dir());
  // The full path serves as label, so messages tell this file from the shipped config.ini.
  ini_load_file(&config_table, path, path);
  apply_configuration(&config_table);
  check_language(shipped);

  ini_clear(&text_table);
  char name[256];
  // For "fr" this gives .\Graphics\Menu_fr\texte.ini.
  snprintf(name, sizeof name, ".\\%stexte.ini", menu_path);
  if (resolve_data_path(name, path, sizeof path)) ini_load_file(&text_table, path, "texte.ini");
  // Runs even when no texte.ini was found; the empty table then yields the default texts.
  apply_texts(&text_table);
}
