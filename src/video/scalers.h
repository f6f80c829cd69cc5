// Pixel-art enlargers for the big display modes: Scale2x, Scale3x and their relatives,
// for pictures of 1, 2 or 4 bytes per pixel.
#pragma once
#include <cstdint>

// Enlarges the width x height picture at `src` (row pitch src_pitch bytes, pixel_bytes
// 1, 2 or 4) into `dst` (row pitch dst_pitch bytes). `scale` is the member code:
//   2 or 202  Scale2x   (2x2 per source pixel)
//   203       Scale2x3  (2 wide, 3 high: Scale2x rows with one centre-rule row between)
//   204       Scale2x4  (2 wide, 4 high: two centre-rule rows)
//   3 or 303  Scale3x   (3x3)
//   4 or 404  Scale4x   (Scale2x of Scale2x, 4x4)
// Any other code or pixel size, a width or height below 2 (4 rows for Scale4x) draws
// nothing. Neighbours outside the picture are the nearest pixel inside it. Source and
// destination must not overlap.
void scale_picture(unsigned scale, void *dst, unsigned dst_pitch, const void *src,
                   unsigned src_pitch, unsigned pixel_bytes, unsigned width, unsigned height);

// The plain per-pixel version of the same rules, kept as the reference the fast one is
// checked against (tests, benchmarks).
void scale_picture_reference(unsigned scale, void *dst, unsigned dst_pitch, const void *src,
                             unsigned src_pitch, unsigned pixel_bytes, unsigned width,
                             unsigned height);

// Source rows first_row .. first_row + row_count - 1 only, with their neighbours read from
// the whole picture as scale_picture reads them: `dst` is the first output row of source
// row first_row. Gives the same bytes as those rows of scale_picture. All members but
// Scale4x (4, 404), which draws nothing here; a range outside the picture draws nothing.
void scale_picture_rows(unsigned scale, void *dst, unsigned dst_pitch, const void *src,
                        unsigned src_pitch, unsigned pixel_bytes, unsigned width, unsigned height,
                        unsigned first_row, unsigned row_count);

// Set by tests and benchmarks to take the SSE2-only way of the 8-bit scalers on a processor
// that also has SSSE3 or AVX2 (the game never sets it).
extern bool scale_force_sse2;
// Set by tests and benchmarks to take the 16-pixel SSE2/SSSE3 ways on a processor that has
// AVX2 (the game never sets it).
extern bool scale_force_no_avx2;
