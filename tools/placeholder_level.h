// A small playable level made from code, so the whole game can be tried
// before the level set is compiled: level file, decor, background and sheet.
#pragma once
#include "level_writer.h"
#include "picture.h"

struct PlaceholderLevel {
  LevelSpec spec;
  Picture decor;       // 512 x 320, opaque borders
  Picture background;  // 384 x 256
  Picture sheet;       // 320 x 512, from the level sheet template
};

PlaceholderLevel make_placeholder_level();
