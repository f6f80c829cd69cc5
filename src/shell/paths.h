// One lookup for every file the game touches: the game's Windows-style relative names
// are found case-insensitively under the data folder (read-only) or the user's data folder.
#pragma once
#include <cstddef>
#include <cstdio>

// The data folder: pictures, levels, sounds, music, the shipped config.ini. Chosen once
// at start-up by choose_data_dir(); set_data_dir() overrides it (--data DIR, tests).
void set_data_dir(const char *dir);
const char *data_dir();
// Picks the data folder: `explicit_dir` (the --data option) when given, else
// $RUNNEL_DATA, else "data" next to the program (the build tree), else "../share/runnel"
// beside the program's folder (an installed game, wherever its prefix), else the share
// folder of the prefix it was built for. Returns false (and keeps the last candidate)
// when none of them exists.
bool choose_data_dir(const char *explicit_dir);

// Resolves a name such as "Graphics\\intro.pcx" or "sounds/level3.mod" under the data
// folder: both separators split components, "." and empty components are skipped, each
// component matches an entry of its folder whatever its letter case (an exact match is
// preferred). ".." is refused: the game never reads outside its data folder. Writes the
// real path into `out` and returns true when the file exists; on false `out` holds the
// best guess (or "" when it does not fit).
bool resolve_data_path(const char *name, char *out, size_t out_size);
// fopen of a resolved data file. Write modes are refused: the data folder is read-only.
FILE *open_data_file(const char *name, const char *mode);

// The user's data folder ($XDG_DATA_HOME/runnel, default ~/.local/share/runnel), created
// when missing. set_user_dir() overrides it (tests).
void set_user_dir(const char *dir);
const char *user_dir();
// Resolves a user-side name (the records file, "GamePath" folders). A name starting with
// '/' is an absolute path and used as it stands; a Windows drive prefix ("D:") is dropped;
// anything else lies inside user_dir(), and a name whose ".." would leave it is refused.
// Existing components are matched without regard to letter case, missing ones are kept
// as written. Returns true when the result fits.
bool resolve_user_path(const char *name, char *out, size_t out_size);
// `name` without a Windows drive prefix ("D:"), which has no meaning here.
const char *skip_drive(const char *name);
// True when the ".." components of a relative name climb above the folder it starts in
// (both separators split components; "a\..\b" stays inside, "..\x" does not).
bool climbs_out(const char *name);
// fopen of a resolved user file (any mode).
FILE *open_user_file(const char *name, const char *mode);

// The user's configuration folder ($XDG_CONFIG_HOME/runnel, default ~/.config/runnel);
// not created. Used for the player's own config.ini.
const char *user_config_dir();

// Lower-level helper used by both: resolves `name` under `base` as above. When
// `allow_parent` is false a ".." component makes it fail. Returns true when the whole
// path exists; `out` always receives the joined path when it fits.
bool resolve_under(const char *base, const char *name, bool allow_parent, char *out,
                   size_t out_size);
