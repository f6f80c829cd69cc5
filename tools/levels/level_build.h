// Level building: turns a parsed level source into what the game loads: the level record, the
// decor and background pictures of the level's theme and the palette they share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "level/level_file.h"
#include "levels/level_source.h"

// Palette layout of every level picture. Colours 192..223 are the game's water ramp and
// 224..255 the panel's, so level pictures use 1..191 only.
constexpr int PAL_ROCK = 1;      // 32 shades of the main terrain, dark to light
constexpr int PAL_SURFACE = 33;  // 32 shades of the terrain's surface (grass, moss, rust)
constexpr int PAL_HARD = 65;     // 32 shades of hard rock
constexpr int PAL_FAR = 97;      // 32 shades of the far background
constexpr int PAL_NEAR = 129;    // 16 shades of the near background
constexpr int PAL_GOAL = 145;    // 16 shades of goal drains, teleport pads and gratings
constexpr int PAL_SPRITE = 161;  // 31 colours of the level sprite sheet
constexpr int PAL_SPRITE_COUNT = 31;
constexpr int PAL_LAST_LEVEL_COLOUR = 191;

constexpr int kMaxDecorBytes = 2048 * 1024;

// A built level: pictures as palette indices, row-major, top row first.
struct BuiltLevel {
  int width, height;             // decor
  int under_width, under_height; // background
  uint8_t decor[kMaxDecorBytes];
  uint8_t under[kMaxDecorBytes];
  uint8_t palette[768]; // red, green, blue 0..255, shared by the three level pictures
  LevelData data;
  char spare_name[16]; // the level's name
  char under_name[16];
  char decor_name[16];
  char sprite_name[16];
};

// Builds level `number` from its source. Never fails on a source that parse_level_source
// accepted.
void build_level(const SourceLevel &src, int number, BuiltLevel *out);

// Fills `palette` entries 1..160 with the colours of a theme (0 and 192..255 black). The
// sprite entries 161..191 are filled by theme_sprite_colours.
void theme_palette(int theme, uint8_t palette[768]);
// Sprite entries 161..191 from the 31 colours of the level sheet template (its entries
// 224..254, red, green, blue each), tinted toward the theme.
void theme_sprite_colours(int theme, const uint8_t template_colours[31 * 3], uint8_t palette[768]);
