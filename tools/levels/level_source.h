// Level sources: reads the plain-text description of one level (stocks, theme, terrain map,
// objects) into a checked, fixed-size record that the level compiler turns into game files.
#pragma once

#include <cstddef>
#include <cstdint>

// One map character covers a square block of this many level pixels.
constexpr int kBlockSize = 8;
// Map limits: 1024 level rows at most, 2048 level columns (a brick line longer than that
// would outgrow the game's point table).
constexpr int kMaxMapRows = 1024 / kBlockSize;
constexpr int kMaxMapCols = 2048 / kBlockSize;

// Longest "idea" line of a level source.
constexpr int kMaxIdeaLength = 159;

// Capacities of the level file's tables.
constexpr int kSrcMaxSources = 100;
constexpr int kSrcMaxGoals = 100;
constexpr int kSrcMaxLifts = 8;
constexpr int kSrcMaxDoors = 16;
constexpr int kSrcMaxTeleports = 250;
constexpr int kSrcMaxBonuses = 8;
constexpr int kSrcMaxHardZones = 500;
constexpr int kSrcMaxArrows = 8;

enum LevelTheme {
  THEME_CAVES = 0,
  THEME_GARDEN = 1,
  THEME_FACTORY = 2,
  THEME_ICE = 3,
  THEME_DESERT = 4,
  THEME_TEMPLE = 5,
  THEME_COUNT = 6
};

// Map characters.
constexpr char MAP_AIR = '.';
constexpr char MAP_ROCK = '#';
constexpr char MAP_HARD = '%';
constexpr char MAP_GRATING = ':';
constexpr char MAP_RAMP_UP = '/';    // rock in the lower right half: a slope rising to the right
constexpr char MAP_RAMP_DOWN = '\\'; // rock in the lower left half: a slope falling to the right
constexpr char MAP_GOAL = 'G';       // solid drain whose top row of cells are goals
constexpr char MAP_SOURCE = 'S';     // air with a source at the block's centre, running from the start

struct SrcPoint { int32_t x, y; };
struct SrcSource { int32_t x, y, phase; };
struct SrcLift { int32_t x, y, load; };
struct SrcDoor { int32_t x, y, kind; };
struct SrcTeleport { int32_t x, y, kind; };
struct SrcBonus { int32_t x, y, kind; };
struct SrcRect { int32_t x1, y1, x2, y2; };
struct SrcArrow { int32_t x, y, side; };

// A parsed level. Positions are in the level file's units: x a collision column (two level
// pixels), y a level pixel row.
struct SourceLevel {
  char name[16];
  char name_fr[48]; // optional French name (UTF-8), empty when the source gives none
  char idea[kMaxIdeaLength + 1]; // what the level asks the player to find out, one line; the
                                 // compiler ignores it, the course table shows it
  int theme;
  int bombs, bars, bricks;
  int required_percent;
  int time_limit; // in units of 72 clock ticks
  int water[3];   // red, green, blue, 0..63
  int width, height;             // decor size in pixels
  int under_width, under_height; // background size in pixels
  int map_cols, map_rows;
  char map[kMaxMapRows][kMaxMapCols + 1];

  SrcSource sources[kSrcMaxSources];
  int source_count;
  SrcPoint goals[kSrcMaxGoals];
  int goal_count;
  SrcLift lifts[kSrcMaxLifts];
  int lift_count;
  SrcDoor doors[kSrcMaxDoors]; // kind 0 is a plug
  int door_count;
  SrcTeleport teleports[kSrcMaxTeleports]; // kind 0 entry, 1 exit; entries pair with exits in order
  int teleport_count;
  SrcBonus bonuses[kSrcMaxBonuses];
  int bonus_count;
  SrcRect hard_zones[kSrcMaxHardZones];
  int hard_zone_count;
  SrcArrow arrows[kSrcMaxArrows];
  int arrow_count;
};

// Parses the text of a level source. `file_name` only labels the messages. On failure returns
// false and writes "file:line: reason" into `error`.
bool parse_level_source(const char *file_name, const char *text, size_t length, SourceLevel *out,
                        char *error, size_t error_size);

// Reads and parses a level source file.
bool load_level_source(const char *path, SourceLevel *out, char *error, size_t error_size);

// True where the map character at (col, row) holds no terrain at all.
bool map_is_air(const SourceLevel &src, int col, int row);
