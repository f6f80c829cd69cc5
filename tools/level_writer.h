// Level file writer: the fixed 13913-byte level record (three picture names
// and the level block of stocks, water colour, limits and object tables).
// Level builds fill the game's own LevelData and call write_level_file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "level/level_file.h"

// The four 16-byte name fields at the head of a level file.
struct LevelFileNames {
  std::string spare_name;         // up to 16 characters, not used by the game
  std::string under_name;         // background picture, in the Graphics folder
  std::string sdecor_name;        // decor picture
  std::string level_sprite_name;  // level sprite sheet
};

// Refuses what the game's loader would refuse (its own checks of the record and of the
// picture names) and what the file cannot hold: names over 16 bytes, a missing picture
// name. On failure writes a message into error (if given) and returns false.
bool check_level_file(const LevelFileNames &names, const LevelData &data, std::string *error);
// The 13913 file bytes, the whole record as given (rows past a table's count included, as
// the game reads them); empty when check_level_file refuses.
std::vector<uint8_t> encode_level_file(const LevelFileNames &names, const LevelData &data,
                                       std::string *error = nullptr);
bool write_level_file(const char *path, const LevelFileNames &names, const LevelData &data,
                      std::string *error = nullptr);
