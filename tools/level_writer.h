// Level file writer: the fixed 13913-byte level record (three picture names
// and the level block of stocks, water colour, limits and object tables).
// Level builds fill a LevelPlan and call write_level_file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct LevelSource { int32_t x, y, release_phase; };  // x a collision column
struct LevelGoal { int32_t x, y; };
struct LevelLift { int32_t x, y, load_code; };
struct LevelDoor { int32_t x, y, kind; int32_t spare[4]; };  // kind 0 plug, 1..4 doors
struct LevelTeleport { int32_t x, y, kind; };  // kind 0 entry, else exit
struct LevelBonus { int32_t x, y, kind, spare; };
struct LevelHardZone { int32_t x1, y1, x2, y2; };
struct LevelArrow { int32_t x, y, side; };

// Capacities of the tables in the file.
constexpr int kMaxSources = 100, kMaxGoals = 100, kMaxLifts = 8, kMaxDoors = 16,
              kMaxTeleports = 250, kMaxBonuses = 8, kMaxHardZones = 500, kMaxArrows = 8;
constexpr int kLevelFileSize = 13913;
constexpr int kLevelDataOffset = 65;  // the level block starts after names and spare byte

struct LevelPlan {
  std::string spare_name;         // up to 16 characters, not used by the game
  std::string under_name;         // background picture, in the Graphics folder
  std::string sdecor_name;        // decor picture
  std::string level_sprite_name;  // level sprite sheet
  int32_t bomb_stock = 0, bar_stock = 0, brick_stock = 0;
  int32_t required_percent = 50;
  int32_t time_limit = 10;  // units of 72 clock ticks
  int32_t water_red = 10, water_green = 30, water_blue = 60;  // 0..63
  int32_t door_spare_a = 0, door_spare_b = 0;
  std::vector<LevelSource> sources;
  std::vector<LevelGoal> goals;
  std::vector<LevelLift> lifts;
  std::vector<LevelDoor> doors;
  std::vector<LevelTeleport> teleports;
  std::vector<LevelBonus> bonuses;
  std::vector<LevelHardZone> hard_zones;
  std::vector<LevelArrow> arrows;
};

// Checks names (at most 16 bytes) and table sizes against the capacities;
// on failure writes a message into error (if given) and returns false.
bool check_level_plan(const LevelPlan &plan, std::string *error);
// The 13913 file bytes; empty when the plan does not pass check_level_plan.
std::vector<uint8_t> encode_level_file(const LevelPlan &plan, std::string *error = nullptr);
bool write_level_file(const char *path, const LevelPlan &plan, std::string *error = nullptr);
