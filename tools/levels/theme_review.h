// Review pictures of the level art, for the contact sheet: every theme's terrain, scene and
// sprites composed as play shows them, and every level's pictures and overview.
#pragma once
#include <vector>

#include "levels/level_build.h"
#include "picture.h"

// The level's three pictures as the game loads them, with the level's palette of play.
struct LevelPictures {
  const BuiltLevel *level;
  const Picture *sheet; // the level sprite sheet
};

// The pictures a theme is reviewed by: a sample level with water and objects in it as the
// view shows it, the theme's sprites (level and global sheet) over its scene, and the level
// sheet with the scene behind its transparent pixels (in two halves of eight cell rows).
// Appended to `out`.
void add_theme_reviews(int theme, std::vector<Picture> *out);
// The theme's name as level sources write it ("caves", "garden", ...).
const char *theme_name(int theme);
// A level's review pictures: the decor over black, the background with a band of the level's
// water across it, the sprite sheet over the background (two halves) and the overview as shown before play (frame picture and shrunk level).
void add_level_reviews(const LevelPictures &level, std::vector<Picture> *out);
