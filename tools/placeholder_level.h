// A small playable level made from code, so the whole game can be tried
// before the level set is compiled: level file, decor, background and sheet.
#pragma once
#include <functional>

#include "level_writer.h"
#include "picture.h"

// The cave palette of levels 1..191 (with a viewing water ramp in 192..223
// and the panel colours in 224..255): 1..32 sky, 33..64 far rock, 65..96
// earth, 97..112 grass, 113..128 stone, 129..144 pipes and metal.
enum CaveColor { kCaveSky = 1, kCaveRock = 33, kCaveEarth = 65, kCaveGrass = 97, kCaveStone = 113, kCavePipe = 129 };
void set_cave_palette(Picture &p);

// Where a level is solid (true) or open, by decor pixel.
using TerrainFn = std::function<bool(int x, int y)>;
// Paints the solid pixels of a decor: stone blocks where stone() says so,
// elsewhere earth with grass on the surfaces that face up. Open pixels stay 0.
void paint_terrain(Picture &decor, const TerrainFn &solid, const TerrainFn &stone);
// A dusky cave with pillars for a level background.
void paint_cave_background(Picture &background);
// The level sheet template with the level's palette in entries 0..223 (its
// sprites use the panel colours 224..255, present in every level).
Picture make_level_sheet(const Picture &level_picture);

struct PlaceholderLevel {
  LevelFileNames names;
  LevelData data{};
  Picture decor;       // 512 x 320, opaque borders
  Picture background;  // 384 x 256
  Picture sheet;       // 320 x 512, from the level sheet template
};

PlaceholderLevel make_placeholder_level();
