// Pictures of the game data: found through the data folder and decoded (assets/pcx.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "assets/pcx.h"

// Loads the picture `path` (a game name such as "Graphics\\intro.pcx", found through the
// data folder; its last three characters are replaced by "pcx", so "Graphics\\qmxspr.raw"
// loads qmxspr.pcx) into `dst`, rows top to bottom, each row width + row_skip bytes: the
// decoded pixels, then row_skip bytes left at 255 (pixels the data does not reach stay
// 255 too). The 768-byte palette at the end of the file goes to `palette`.
// A missing file changes nothing. A file that cannot be a picture (shorter than its
// header) or whose size does not fit `dst_size` bytes (or PCX_MAX_PIXELS when the size is
// unknown) is refused with a message on stderr and changes nothing. Returns true when
// the picture was decoded.
bool load_pcx(const char *path, uint8_t *dst, uint8_t *palette, unsigned row_skip,
              size_t dst_size = PCX_SIZE_UNKNOWN);

// Writes width (Xmax + 1) and height (Ymax + 1) of the picture into size[0], size[1].
// A missing or unreadable file leaves them unchanged. Returns true on success.
bool read_pcx_size(const char *path, int32_t size[2]);

