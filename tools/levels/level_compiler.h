// The level compiler of the data generator: every level source levels/nivoN.txt becomes
// "Graphics\\NivoN.qmx" with its decor, background and level sprite sheet pictures.
#pragma once
#include <vector>

#include "levels/level_build.h"
#include "picture.h"

// Compiles levels/nivo1.txt, nivo2.txt, ... under `src_root` (up to the first missing
// number) into `out_dir`/Graphics, with the levels' names in "Graphics/levels.ini" (a
// section "Level N" for each, keys "name" and, when the source gives one, "name_fr"). Prints one line per refused source ("file:line:
// reason") on standard error. Returns the number of levels that failed (0 = all good).
// With `review` given, appends every level's review pictures (see theme_review.h).
int compile_levels(const char *src_root, const char *out_dir,
                   std::vector<Picture> *review = nullptr);

// A level's sprite sheet: the template moved from the panel colours 224..254 into the
// level's sprite colours 161..191, tinted toward the theme; fills those entries of the
// level's palette and gives the sheet the level's palette.
void make_theme_sheet(const Picture &sheet_template, int theme, BuiltLevel *level, Picture *sheet);
