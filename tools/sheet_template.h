// The level sprite sheet template (320 x 512, ten columns by sixteen rows of
// 32 x 32 cells) that every level's sheet is made from.
//
// Cells (column, row): lift at state s in (0, s) for s = 0..15, the platform
// at the top of the cell and its piston shortening as it sinks; plug in
// (1, 0); pointer without tool in (1, 1), hot spot top-left; crater in (1, 2),
// a filled disc whose mask is the round hole a bomb cuts; door of axis 0
// (a floor hatch across rows 13..18 whose leaves slide apart) in (2, f/2)
// and of axis 1 (a wall gate across columns 13..18 that slides up into its
// housing, so floor water runs under it) in (3, f/2) for door frames
// f = 0..31, closed at frame 0 and open at 31; pointer with tool k = 1 bar, 2 bomb,
// 3 brick in (6 + k, a) for animation frames a = 0..15. The other cells are
// empty (colour 0). Colour 0 is transparent; every non-zero pixel is solid
// in the collision shapes made from the sheet's mask.
#pragma once
#include <cstdint>

#include "picture.h"

// The template drawn in the panel colours 224..255 (present in every level's
// palette of play), with the panel palette in entries 224..255.
Picture make_level_sheet_template();
// Recolours a picture through a 256-entry table (index 0 always stays 0), so
// a level can move the template into its own colours 1..191.
void recolor_picture(Picture &p, const uint8_t map[256]);
