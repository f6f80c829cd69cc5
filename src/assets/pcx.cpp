// The game's one picture decoder: 8-bit, single-plane, run-length encoded PCX files held in
// memory, decoded into caller-owned buffers with the 256-colour palette stored at the end.
#include "assets/pcx.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace {

constexpr size_t HEADER_SIZE = 128;
constexpr size_t PALETTE_SIZE = 768;

}  // namespace

bool decode_pcx(const uint8_t *file, size_t file_size, uint8_t *dst, uint8_t *palette,
                unsigned row_skip, size_t dst_size, const char *label) {
  if (file_size < HEADER_SIZE) {
    fprintf(stderr, "runnel: %s is not a picture (%zu bytes, shorter than a PCX header)\n", label,
            file_size);
    return false;
  }
  size_t width = (size_t)(file[8] | file[9] << 8) + 1;
  size_t height = (size_t)(file[10] | file[11] << 8) + 1;
  size_t row = width + row_skip;
  size_t total = row * height;
  size_t limit_size = dst_size != PCX_SIZE_UNKNOWN ? dst_size : PCX_MAX_PIXELS;
  // A picture larger than the buffer it is loaded into is refused as a whole: writing it
  // would run past the end of the caller's buffer.
  if (total > limit_size) {
    fprintf(stderr, "runnel: picture %s is %zu x %zu, too large for its buffer (%zu bytes); not loaded\n",
            label, width, height, limit_size);
    return false;
  }
  if (file[3] != 8 || file[65] != 1)
    fprintf(stderr, "runnel: picture %s has %d bits in %d planes; only 8-bit single-plane pictures "
            "show correctly\n", label, file[3], file[65]);
  memset(dst, 255, total);

  // Run-length data lies between the header and the palette marker.
  size_t limit = file_size > 769 ? file_size - 769 : 0;
  size_t pos = HEADER_SIZE;
  size_t column = 0;
  uint8_t *out = dst;
  uint8_t *end = dst + total;
  while (pos < limit && out < end) {
    uint8_t b = file[pos++];
    unsigned run = 1;
    uint8_t value = b;
    if ((b & 0xC0) == 0xC0) {
      run = b & 0x3F;
      if (pos >= file_size) break;  // the file ends inside the run
      value = file[pos++];
    }
    // Write the run row piece by row piece: a run may go on past the end of a row.
    while (run && out < end) {
      size_t piece = width - column;
      if (piece > run) piece = run;
      memset(out, value, piece);
      out += piece;
      column += piece;
      run -= (unsigned)piece;
      if (column == width) {
        column = 0;
        out += row_skip;
      }
    }
  }
  if (file_size >= PALETTE_SIZE) memcpy(palette, file + file_size - PALETTE_SIZE, PALETTE_SIZE);
  return true;
}

bool pcx_header_size(const uint8_t *header, size_t header_size, int32_t size[2]) {
  if (header_size < 12) return false;
  size[0] = (header[8] | header[9] << 8) + 1;
  size[1] = (header[10] | header[11] << 8) + 1;
  return true;
}
