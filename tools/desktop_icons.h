// The desktop icons of an installed game: the window icon at the sizes of the
// hicolor icon theme, enlarged with the game's own pixel-art scalers so every
// size stays crisp, written as PNG files with a transparent background.
#pragma once
#include <cstdint>
#include <vector>

#include "picture.h"

// The sizes installed (16, 32, 48, 64, 128, 256), in that order.
constexpr int kDesktopIconSizes[] = {16, 32, 48, 64, 128, 256};
constexpr int kDesktopIconSizeCount = sizeof kDesktopIconSizes / sizeof kDesktopIconSizes[0];

// The icon at `size` pixels: 16 and 32 are drawn; 48 is Scale3x of 16, 64 is
// Scale2x of 32, 128 is Scale4x of 32 and 256 is Scale2x of that. Any other
// size gives an empty picture (w = h = 0).
Picture desktop_icon(int size);

// An RGBA PNG of a palette picture whose colour 0 is transparent.
std::vector<uint8_t> encode_icon_png(const Picture &p);

// Writes <dir>/<N>x<N>.png for every size; returns the number of files that could
// not be written (0 on success).
int write_desktop_icons(const char *dir);
