// The level file: one fixed-size binary record per level naming the level's three
// pictures and describing its stocks, water colour, goals and objects.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Table capacities of the level record.
constexpr int MAX_SOURCES = 100;
constexpr int MAX_GOALS = 100;
constexpr int MAX_LIFTS = 8;
constexpr int MAX_DOORS = 16;
constexpr int MAX_TELEPORTS = 250;
constexpr int MAX_BONUSES = 8;
constexpr int MAX_HARD_ZONES = 500;
constexpr int MAX_ARROWS = 8;

// File layout: four 16-byte names, one spare byte, then the level record.
constexpr size_t LEVEL_NAME_FIELD = 16;
constexpr size_t LEVEL_DATA_OFFSET = 65;
constexpr size_t LEVEL_DATA_SIZE = 13848;
constexpr size_t LEVEL_FILE_SIZE = LEVEL_DATA_OFFSET + LEVEL_DATA_SIZE;  // 13913
// "Graphics\\" (9 characters) + a 16-character name + the terminator.
constexpr size_t PICTURE_PATH_SIZE = 26;

// Positions are collision cells: x a collision column (pixel column 2x), y a pixel row.
struct SourceRecord { int32_t x, y, release_phase; };
struct GoalRecord { int32_t x, y; };
struct LiftRecord { int32_t x, y, load_code; };
struct DoorRecord { int32_t x, y, kind, spare[4]; };  // kind 0 plug, 1..4 doors
struct TeleportRecord { int32_t x, y, kind; };        // kind 0 entry, anything else exit
struct BonusRecord { int32_t x, y, kind, spare; };
struct HardZone { int32_t x1, y1, x2, y2; };          // inclusive cell rectangle
struct ArrowRecord { int32_t x, y, side; };

// The level record exactly as stored in the file (every field a little-endian int32, so
// the structure has no padding and its offsets are the file's offsets minus 65).
struct LevelData {
  int32_t bomb_stock;
  int32_t bar_stock;
  int32_t brick_stock;
  int32_t required_percent;
  int32_t time_limit;  // in units of 72 clock ticks
  int32_t water_red;   // 0..63
  int32_t water_green;
  int32_t water_blue;
  SourceRecord sources[MAX_SOURCES];
  int32_t source_count;
  GoalRecord goals[MAX_GOALS];
  int32_t goal_count;
  LiftRecord lifts[MAX_LIFTS];
  int32_t lift_count;
  DoorRecord doors[MAX_DOORS];
  int32_t door_spare_a;
  int32_t door_spare_b;
  int32_t door_count;
  TeleportRecord teleports[MAX_TELEPORTS];
  int32_t teleport_count;  // entries plus exits
  int32_t reserved[2];
  BonusRecord bonuses[MAX_BONUSES];
  int32_t bonus_count;
  HardZone hard_zones[MAX_HARD_ZONES];
  int32_t hard_zone_count;
  ArrowRecord arrows[MAX_ARROWS];
  int32_t arrow_count;
};
static_assert(sizeof(LevelData) == LEVEL_DATA_SIZE, "level record size");
static_assert(offsetof(LevelData, sources) == 32 && offsetof(LevelData, source_count) == 1232 &&
                  offsetof(LevelData, goals) == 1236 && offsetof(LevelData, goal_count) == 2036 &&
                  offsetof(LevelData, lifts) == 2040 && offsetof(LevelData, lift_count) == 2136 &&
                  offsetof(LevelData, doors) == 2140 && offsetof(LevelData, door_spare_a) == 2588 &&
                  offsetof(LevelData, door_count) == 2596 &&
                  offsetof(LevelData, teleports) == 2600 &&
                  offsetof(LevelData, teleport_count) == 5600 &&
                  offsetof(LevelData, bonuses) == 5612 && offsetof(LevelData, bonus_count) == 5740 &&
                  offsetof(LevelData, hard_zones) == 5744 &&
                  offsetof(LevelData, hard_zone_count) == 13744 &&
                  offsetof(LevelData, arrows) == 13748 && offsetof(LevelData, arrow_count) == 13844,
              "level record offsets");

// The layout of the level block is LevelData itself: every field a little-endian int32 in
// the order declared, so the reader and the writer are the same walk over its words and a
// change to the layout is a change to the structure alone.
constexpr size_t LEVEL_DATA_WORDS = LEVEL_DATA_SIZE / 4;
static_assert(LEVEL_DATA_WORDS * 4 == sizeof(LevelData), "the level block is whole words");
static_assert(std::is_trivially_copyable_v<LevelData>, "the level block is plain data");
// The LEVEL_DATA_SIZE bytes of a level block into `d`, and `d` into them.
void decode_level_data(const uint8_t *bytes, LevelData *d);
void encode_level_data(const LevelData &d, uint8_t *bytes);

// The level being played: valid from a successful load until the next one. A refused or
// missing file leaves the previous level's values untouched (and nothing half-read).
extern LevelData level_data;
extern char spare_name[LEVEL_NAME_FIELD + 1];         // read, never used for a path
extern char under_name[PICTURE_PATH_SIZE];            // "Graphics\\" + background picture
extern char sdecor_name[PICTURE_PATH_SIZE];           // "Graphics\\" + decor picture
extern char level_sprite_name[PICTURE_PATH_SIZE];     // "Graphics\\" + level sprite sheet

enum LevelLoadResult {
  LEVEL_LOADED = 0,
  LEVEL_FILE_MISSING,  // "Erreur de fichier: NAME" was printed on standard error
  LEVEL_FILE_INVALID,  // level_file_error says which field, also printed on standard error
};

// The last refusal, "<file>: <field> ...", empty after a good load.
extern char level_file_error[256];

// The loader's own checks, shared with whatever writes level files so that a written file
// is one the game accepts. level_data_ok: true when the counts, kinds and limits of `d` are
// ones the game can play; otherwise false with "<field> ..." in `why`.
bool level_data_ok(const LevelData &d, char *why, size_t why_size);
// A picture name the game accepts: a plain file name that stays inside the Graphics folder.
bool level_picture_name_ok(const char *name);

// Opens `path` (a data-folder name such as "Graphics\\Nivo3.qmx") and loads it.
LevelLoadResult load_level_file(const char *path);
// Loads a level from the bytes of a file; `file_label` names the file in messages.
LevelLoadResult load_level_bytes(const uint8_t *bytes, size_t size, const char *file_label);
