// The game's settings: config.ini (shipped in the data folder, overridden key by key by
// the player's own file) and the language's texte.ini, read with INI profile rules.
#pragma once
#include <cstddef>

// Settings read at start-up (see read_configuration).
extern int full_screen;          // [Game] FullScreen, default 0
extern int video_mode;           // [Game] Video, default 0 (0..3: 320x200, 640x480 doubled,
                                 // 640x480 Scale2x, 1024x768 Scale3x)
extern char language[32];        // [Game] Lang, default "fr"
extern int clear_look;           // [Game] ClearLook, default 0: 1 draws the panel time as
                                 // minutes:seconds, bricks in brick colours, a steady
                                 // goal-reached panel and the result figures on a plate
extern char game_path[1024];     // [Path] GamePath, default ".\\" (records folder)
extern char menu_path[128];      // "Graphics\\Menu_" + language + "\\"
// menu_path + file: a picture or text of the menus in the player's language.
void menu_file_path(char *out, size_t size, const char *file);
extern char highscore_text[64];  // texte.ini [Text] HighScore, default "HIGHSCORE"
extern char level_text[64];      // texte.ini [Text] Level, default "LEVEL"

// An INI file read into memory, as plain data. Later loads into the same table override
// keys already present, so a second file overrides the first key by key.
constexpr int INI_MAX_ENTRIES = 128;
struct IniEntry {
  char section[64];
  char key[64];
  char value[1024];
  int generation;  // which load wrote it
};
struct IniTable {
  IniEntry entries[INI_MAX_ENTRIES];
  int count;
  int generation;  // number of loads so far
};

void ini_clear(IniTable *table);
// Reads the file at the real path `path` into `table`. Returns false when it cannot be
// opened (the table is then unchanged). Lines with errors are reported on stderr and
// skipped; `label` names the file in those messages.
bool ini_load_file(IniTable *table, const char *path, const char *label);
// Same, from text in memory (tests).
bool ini_load_string(IniTable *table, const char *text, const char *label);

// Profile reads: sections and keys compared without letter case, an absent key gives
// the default. Strings are cut to out_size - 1 characters (one pair of surrounding
// quotes is removed). Integers are read as decimal (leading sign and digits; a value
// with no digits gives 0, as the profile functions do, with a warning on stderr).
void profile_string(const IniTable *table, const char *section, const char *key,
                    const char *def, char *out, size_t out_size);
int profile_int(const IniTable *table, const char *section, const char *key, int def);

// One row of the settings table: drives reading, --help and the README's list.
struct SettingInfo {
  const char *file;     // "config.ini" or "texte.ini"
  const char *section;
  const char *key;
  const char *def;      // default as text
  const char *meaning;
};
extern const SettingInfo setting_table[];
extern const int setting_count;

// Reads config.ini (data folder, then the player's $XDG_CONFIG_HOME/runnel/config.ini)
// into full_screen, video_mode, language, game_path and builds menu_path; then reads
// menu_path + "texte.ini" from the data folder into highscore_text and level_text.
void read_configuration();
// The command line over the files: `windowed` turns full screen off, a `mode` of 0 or more
// replaces the video mode (below 0 keeps it).
void override_display_settings(bool windowed, int mode);
// The same from tables already loaded (tests): `config` and `texts` may be empty.
void apply_configuration(const IniTable *config);
void apply_texts(const IniTable *texts);
