// Pixel-art enlargers for the big display modes: Scale2x, Scale3x and their relatives,
// for pictures of 1, 2 or 4 bytes per pixel.
#include "video/scalers.h"

#include <cstdlib>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------------------
// Reference: one source pixel at a time, straight from the rules. Clear rather than fast.

template <typename T>
T pixel_at(const uint8_t *src, unsigned pitch, unsigned width, unsigned height, int x, int y) {
  // Neighbours outside the picture are replaced by the nearest edge pixel. At x = 0 the left
  // neighbour, x = -1, becomes 0, so D equals E there and choosing D changes nothing. Width and
  // height must be at least 1, which valid_call has already ensured.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x >= (int)width) x = (int)width - 1;
  if (y >= (int)height) y = (int)height - 1;
  T v;
  // Copying the bytes instead of dereferencing a T pointer lets src and pitch have any alignment,
  // also for 2- and 4-byte pixels.
  memcpy(&v, src + (size_t)y * pitch + (size_t)x * sizeof(T), sizeof(T));
  return v;
}

template <typename T>
void put(uint8_t *dst, unsigned pitch, unsigned x, unsigned y, T v) {
  // x and y count output pixels, not bytes; the offset is formed in size_t, and no bounds are
  // checked here.
  memcpy(dst + (size_t)y * pitch + (size_t)x * sizeof(T), &v, sizeof(T));
}

// Computes the 3x3 block of Scale3x for one neighbourhood (also gives the Scale2x block:
// E0 = out[0], E1 = out[2], E2 = out[6], E3 = out[8] match Scale2x's corners).
template <typename T>
void block3(T A, T B, T C, T D, T E, T F, T G, T H, T I, T out[9]) {
  // If the pixels above and below match, or those left and right match, no diagonal edge passes
  // through E and the block stays flat. The test also rules out contradictions: D == B and D == H
  // together would mean B == H.
  if (B != H && D != F) {
    // A corner takes its side neighbour's colour when the two neighbours touching that corner
    // agree. With A = B = D = 5 and the rest 1, out[0] becomes 5 and the other eight stay 1.
    out[0] = D == B ? D : E;
    // An edge middle changes only if an adjoining corner does and E differs from the diagonal
    // pixel at the other end of that edge. With B = D = 5, E = F = H = 1 and C = 1 it stays 1;
    // with C = 5 the edge runs on and it becomes 5.
    out[1] = ((D == B && E != C) || (B == F && E != A)) ? B : E;
    out[2] = B == F ? F : E;
    out[3] = ((D == B && E != G) || (D == H && E != A)) ? D : E;
    out[4] = E;
    out[5] = ((B == F && E != I) || (H == F && E != C)) ? F : E;
    out[6] = D == H ? D : E;
    out[7] = ((D == H && E != I) || (H == F && E != G)) ? H : E;
    out[8] = H == F ? F : E;
  } else {
    for (int i = 0; i < 9; ++i) out[i] = E;
  }
}

// Here member is the reduced number that reference_member passes: 2, 203, 204 or 3. The output is
// 3 x 3 per source pixel for member 3, otherwise 2 wide and 2, 3 or 4 high.
template <typename T>
void reference_scale(unsigned member, uint8_t *dst, unsigned dst_pitch, const uint8_t *src,
                     unsigned src_pitch, unsigned width, unsigned height) {
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned x = 0; x < width; ++x) {
      int ix = (int)x, iy = (int)y;
      // The nine neighbours are named row by row, A to I, with E in the middle. Coordinates are
      // signed so that ix - 1 can reach -1 and be clamped by pixel_at.
      T A = pixel_at<T>(src, src_pitch, width, height, ix - 1, iy - 1);
      T B = pixel_at<T>(src, src_pitch, width, height, ix, iy - 1);
      T C = pixel_at<T>(src, src_pitch, width, height, ix + 1, iy - 1);
      T D = pixel_at<T>(src, src_pitch, width, height, ix - 1, iy);
      T E = pixel_at<T>(src, src_pitch, width, height, ix, iy);
      T F = pixel_at<T>(src, src_pitch, width, height, ix + 1, iy);
      T G = pixel_at<T>(src, src_pitch, width, height, ix - 1, iy + 1);
      T H = pixel_at<T>(src, src_pitch, width, height, ix, iy + 1);
      T I = pixel_at<T>(src, src_pitch, width, height, ix + 1, iy + 1);
      T b[9];
      block3(A, B, C, D, E, F, G, H, I, b);
      // For Scale3x the block is the result itself, with b[3 * r + c] landing in row r, column c;
      // the two-column layout below is skipped.
      if (member == 3) {
        for (unsigned r = 0; r < 3; ++r)
          for (unsigned c = 0; c < 3; ++c) put(dst, dst_pitch, 3 * x + c, 3 * y + r, b[3 * r + c]);
        continue;
      }
      // Scale2x corners, and the centre rule (Scale3x's E3 and E5) for the middle rows.
      T e0 = b[0], e1 = b[2], e2 = b[6], e3 = b[8];
      T cl = b[3], cr = b[5];
      // Any member other than 2 and 203 that gets this far counts as 204 and gives four rows.
      unsigned rows = member == 2 ? 2 : member == 203 ? 3 : 4;
      unsigned top = rows * y;
      put(dst, dst_pitch, 2 * x, top, e0);
      put(dst, dst_pitch, 2 * x + 1, top, e1);
      // The loop runs zero times for two rows, once for three and twice for four, so with 204 the
      // two middle rows are identical.
      for (unsigned m = 1; m + 1 < rows; ++m) {
        put(dst, dst_pitch, 2 * x, top + m, cl);
        put(dst, dst_pitch, 2 * x + 1, top + m, cr);
      }
      put(dst, dst_pitch, 2 * x, top + rows - 1, e2);
      put(dst, dst_pitch, 2 * x + 1, top + rows - 1, e3);
    }
  }
}

// Returns whether the scale number is known, not whether a picture was drawn. The pairs 2/202,
// 3/303 and 4/404 share one rule each.
template <typename T>
bool reference_member(unsigned scale, uint8_t *dst, unsigned dst_pitch, const uint8_t *src,
                      unsigned src_pitch, unsigned width, unsigned height) {
  switch (scale) {
    case 2: case 202: reference_scale<T>(2, dst, dst_pitch, src, src_pitch, width, height); return true;
    case 203: reference_scale<T>(203, dst, dst_pitch, src, src_pitch, width, height); return true;
    case 204: reference_scale<T>(204, dst, dst_pitch, src, src_pitch, width, height); return true;
    case 3: case 303: reference_scale<T>(3, dst, dst_pitch, src, src_pitch, width, height); return true;
    case 4: case 404: {
      // Scale2x of the Scale2x result, through a whole intermediate picture.
      unsigned mid_pitch = 2 * width * sizeof(T);
      // The intermediate picture is 2 * width by 2 * height pixels with no padding between rows.
      // If the allocation fails the destination is left untouched.
      uint8_t *mid = static_cast<uint8_t *>(malloc((size_t)mid_pitch * 2 * height));
      if (!mid) return true;
      // The second pass reads the finished first pass as an ordinary picture, so its edges are
      // clamped at the doubled size, and the result is 4 * width by 4 * height.
      reference_scale<T>(2, mid, mid_pitch, src, src_pitch, width, height);
      reference_scale<T>(2, dst, dst_pitch, mid, mid_pitch, 2 * width, 2 * height);
      free(mid);
      return true;
    }
  }
  return false;
}

// Shared by the three public entry points, so the routines below them may assume a known scale, a
// pixel of 1, 2 or 4 bytes and at least 2 x 2 pixels. The quadrupling scales also need a height of
// 4.
bool valid_call(unsigned scale, unsigned pixel_bytes, unsigned width, unsigned height) {
  if (pixel_bytes != 1 && pixel_bytes != 2 && pixel_bytes != 4) return false;
  if (width < 2 || height < 2) return false;
  if ((scale == 4 || scale == 404) && height < 4) return false;
  switch (scale) {
    case 2: case 202: case 203: case 204: case 3: case 303: case 4: case 404: return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Fast version: one source row at a time, three neighbour rows, branch-free selects.

template <typename T>
inline T pick(bool c, T a, T b) {
  // Both values are already loaded when this is called, so the choice can be made without a jump.
  return c ? a : b;
}

// Scale2x of one source row into two destination rows (out0 upper, out1 lower);
// `above`, `row`, `below` are the source rows (clamped at the picture's edges).
template <typename T>
void scale2x_row(T *out0, T *out1, const T *above, const T *row, const T *below, unsigned width) {
  for (unsigned x = 0; x < width; ++x) {
    // Clamps the neighbour columns: at x = 0 the left one is 0, and at the last x the right one is
    // x itself. This matches what pixel_at does for the reference.
    unsigned l = x ? x - 1 : 0, r = x + 1 < width ? x + 1 : x;
    T B = above[x], D = row[l], E = row[x], F = row[r], H = below[x];
    // The single & evaluates both comparisons regardless of the first result, which keeps the loop
    // free of data-dependent branches. The same is done in the other row functions.
    bool c = (B != H) & (D != F);
    // The order of the four corners is upper left, upper right, lower left, lower right, the same
    // choices as out[0], out[2], out[6] and out[8] in block3.
    out0[2 * x] = pick(c & (D == B), D, E);
    out0[2 * x + 1] = pick(c & (B == F), F, E);
    out1[2 * x] = pick(c & (D == H), D, E);
    out1[2 * x + 1] = pick(c & (H == F), F, E);
  }
}

// The centre rule of one source row (Scale2x3, Scale2x4 middle rows).
template <typename T>
void centre_row(T *out, const T *above, const T *row, const T *below, unsigned width) {
  for (unsigned x = 0; x < width; ++x) {
    unsigned l = x ? x - 1 : 0, r = x + 1 < width ? x + 1 : x;
    T A = above[l], B = above[x], C = above[r], D = row[l], E = row[x], F = row[r];
    T G = below[l], H = below[x], I = below[r];
    bool c = (B != H) & (D != F);
    // These are out[3] and out[5] of block3. Both columns depend on the diagonals, so unlike
    // scale2x_row this needs the left and right pixels of the rows above and below too.
    out[2 * x] = pick(c & (((D == B) & (E != G)) | ((D == H) & (E != A))), D, E);
    out[2 * x + 1] = pick(c & (((B == F) & (E != I)) | ((H == F) & (E != C))), F, E);
  }
}

// Writes the three output rows of one source row in a single pass, following block3 term by term;
// a change to one must be made in the other or the fast and reference pictures differ.
template <typename T>
void scale3x_row(T *o0, T *o1, T *o2, const T *above, const T *row, const T *below,
                 unsigned width) {
  for (unsigned x = 0; x < width; ++x) {
    unsigned l = x ? x - 1 : 0, r = x + 1 < width ? x + 1 : x;
    T A = above[l], B = above[x], C = above[r], D = row[l], E = row[x], F = row[r];
    T G = below[l], H = below[x], I = below[r];
    bool c = (B != H) & (D != F);
    // Each of the four equalities feeds one corner and two edge middles, so they are computed
    // once. The guard c is applied at the pick, not here.
    bool db = D == B, bf = B == F, dh = D == H, hf = H == F;
    o0[3 * x] = pick(c & db, D, E);
    o0[3 * x + 1] = pick(c & ((db & (E != C)) | (bf & (E != A))), B, E);
    o0[3 * x + 2] = pick(c & bf, F, E);
    o1[3 * x] = pick(c & ((db & (E != G)) | (dh & (E != A))), D, E);
    o1[3 * x + 1] = E;
    o1[3 * x + 2] = pick(c & ((bf & (E != I)) | (hf & (E != C))), F, E);
    o2[3 * x] = pick(c & dh, D, E);
    o2[3 * x + 1] = pick(c & ((dh & (E != I)) | (hf & (E != G))), H, E);
    o2[3 * x + 2] = pick(c & hf, F, E);
  }
}

// The row is then accessed directly as T, so base and pitch must keep it aligned for T. The
// reference code has no such need, since it copies bytes.
template <typename T>
T *row_ptr(uint8_t *base, unsigned pitch, unsigned y) {
  return reinterpret_cast<T *>(base + (size_t)y * pitch);
}
template <typename T>
const T *row_ptr(const uint8_t *base, unsigned pitch, unsigned y) {
  return reinterpret_cast<const T *>(base + (size_t)y * pitch);
}

// Source rows y0 .. y1 - 1 of the picture; dst is the first output row of source row y0.
template <typename T>
void fast_scale2x(uint8_t *dst, unsigned dst_pitch, const uint8_t *src, unsigned src_pitch,
                  unsigned width, unsigned height, unsigned rows, unsigned y0, unsigned y1) {
  for (unsigned y = y0; y < y1; ++y) {
    // Neighbour rows are clamped at the picture's edges, not at the band's. A band starting at y0
    // = 10 still reads row 9, so bands drawn separately join without a seam.
    const T *above = row_ptr<T>(src, src_pitch, y ? y - 1 : 0);
    const T *row = row_ptr<T>(src, src_pitch, y);
    const T *below = row_ptr<T>(src, src_pitch, y + 1 < height ? y + 1 : y);
    // Output rows count from the start of the band: with rows = 3 and y0 = 10, source row 12
    // starts at output row 6 of dst.
    unsigned top = rows * (y - y0);
    // The corner rows are the first and last of the group. For rows = 2 they are adjacent; for 3
    // or 4 the centre rows go between them.
    scale2x_row(row_ptr<T>(dst, dst_pitch, top), row_ptr<T>(dst, dst_pitch, top + rows - 1), above,
                row, below, width);
    for (unsigned m = 1; m + 1 < rows; ++m)
      centre_row(row_ptr<T>(dst, dst_pitch, top + m), above, row, below, width);
  }
}

// Same clamping and band rules as fast_scale2x, with a fixed group of three output rows per source
// row.
template <typename T>
void fast_scale3x(uint8_t *dst, unsigned dst_pitch, const uint8_t *src, unsigned src_pitch,
                  unsigned width, unsigned height, unsigned y0, unsigned y1) {
  for (unsigned y = y0; y < y1; ++y) {
    const T *above = row_ptr<T>(src, src_pitch, y ? y - 1 : 0);
    const T *row = row_ptr<T>(src, src_pitch, y);
    const T *below = row_ptr<T>(src, src_pitch, y + 1 < height ? y + 1 : y);
    unsigned top = 3 * (y - y0);
    scale3x_row(row_ptr<T>(dst, dst_pitch, top), row_ptr<T>(dst, dst_pitch, top + 1),
                row_ptr<T>(dst, dst_pitch, top + 2), above, row, below, width);
  }
}

// Scale4x: Scale2x of the Scale2x result, keeping only six intermediate rows (the two
// rows of the previous, current and next source rows), each rounded up to 8 bytes.
template <typename T>
void fast_scale4x(uint8_t *dst, unsigned dst_pitch, const uint8_t *src, unsigned src_pitch,
                  unsigned width, unsigned height) {
  // Rounding up to a multiple of 8 keeps each intermediate row aligned for T. For example, width 5
  // with 1-byte pixels needs 10 bytes, and (10 + 7) & ~7 gives 16.
  size_t mid_bytes = ((size_t)2 * width * sizeof(T) + 7) & ~(size_t)7;
  // One block holds the six rows and is freed at the end. If it cannot be allocated the function
  // returns without writing to dst.
  uint8_t *buf = static_cast<uint8_t *>(malloc(mid_bytes * 6));
  if (!buf) return;
  T *mid[6];
  for (int i = 0; i < 6; ++i) mid[i] = reinterpret_cast<T *>(buf + mid_bytes * i);
  unsigned mw = 2 * width, mh = 2 * height;
  // Intermediate row k lives in slot (k % 6); source row s makes rows 2s and 2s + 1.
  auto make = [&](unsigned s) {
    // Makes one source row's pair of intermediate rows. Source row 3 makes rows 6 and 7, which go
    // to slots 0 and 1 over the rows of source row 0.
    const T *above = row_ptr<T>(src, src_pitch, s ? s - 1 : 0);
    const T *row = row_ptr<T>(src, src_pitch, s);
    const T *below = row_ptr<T>(src, src_pitch, s + 1 < height ? s + 1 : s);
    scale2x_row(mid[(2 * s) % 6], mid[(2 * s + 1) % 6], above, row, below, width);
  };
  // The window is primed with source rows 0 and 1, giving intermediate rows 0 to 3, enough for the
  // first output steps.
  make(0);
  if (height > 1) make(1);
  for (unsigned k = 0; k < mh; ++k) {
    // Intermediate row k + 1 must exist: made with source row (k + 1) / 2.
    if (k % 2 == 1 && (k + 1) / 2 + 1 < height) make((k + 1) / 2 + 1);
    // A step needs rows k - 1, k and k + 1. At k = 3, source row 3 has just replaced rows 0 and 1,
    // while rows 2, 3 and 4 are read from slots 2, 3 and 4. Making it earlier, at k = 2, would
    // overwrite row 1 while still needed.
    const T *above = mid[(k ? k - 1 : 0) % 6];
    const T *row = mid[k % 6];
    const T *below = mid[(k + 1 < mh ? k + 1 : k) % 6];
    // The second pass works on a row of mw pixels, so each of its two output rows is 4 * width
    // pixels long.
    scale2x_row(row_ptr<T>(dst, dst_pitch, 2 * k), row_ptr<T>(dst, dst_pitch, 2 * k + 1), above,
                row, below, mw);
  }
  free(buf);
}

// The 4 and 404 cases ignore y0 and y1 and draw the whole picture, so a caller wanting a band must
// not pass them. Unknown scales do nothing.
template <typename T>
void fast_member(unsigned scale, uint8_t *dst, unsigned dst_pitch, const uint8_t *src,
                 unsigned src_pitch, unsigned width, unsigned height, unsigned y0, unsigned y1) {
  switch (scale) {
    case 2: case 202: fast_scale2x<T>(dst, dst_pitch, src, src_pitch, width, height, 2, y0, y1); break;
    case 203: fast_scale2x<T>(dst, dst_pitch, src, src_pitch, width, height, 3, y0, y1); break;
    case 204: fast_scale2x<T>(dst, dst_pitch, src, src_pitch, width, height, 4, y0, y1); break;
    case 3: case 303: fast_scale3x<T>(dst, dst_pitch, src, src_pitch, width, height, y0, y1); break;
    case 4: case 404: fast_scale4x<T>(dst, dst_pitch, src, src_pitch, width, height); break;
  }
}


// ---------------------------------------------------------------------------------------
// 8-bit pictures, the game's own case: 16 pixels at a time with SSE2 compare-and-select, or
// 32 at a time with AVX2 (no branches, so noisy pictures cost the same as flat ones).
// Scale3x interleaves its three outputs with byte shuffles (SSSE3, AVX2) when the processor
// has them, else with SSE2 unpacks and shifts. The AVX2 functions carry their own target
// attribute, so the program still runs on any x86-64: the processor is asked at run time.

#if defined(__x86_64__) || defined(__i386__)
#define RUNNEL_SIMD_SCALERS 1
#include <immintrin.h>
#endif

#if RUNNEL_SIMD_SCALERS

// Sizes the fixed row buffers in PaddedRows. simd_member sends wider pictures to the templates,
// since pad_row does not check its width.
constexpr unsigned SIMD_MAX_WIDTH = 4096;

// The unaligned form is needed because neighbours are read at x, x + 1 and x + 2, which cannot all
// be multiples of 16.
inline __m128i load(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline void store(uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); }
// Gives 0xFF in bytes that match and 0 elsewhere, the form of mask that sel expects.
inline __m128i eq(__m128i a, __m128i b) { return _mm_cmpeq_epi8(a, b); }
// m ? a : b, bytewise, m being all ones or all zeros per byte.
inline __m128i sel(__m128i m, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(m, a), _mm_andnot_si128(m, b));
}

// A source row copied with one clamped pixel on each side: padded[1 + x] = row[x].
void pad_row(uint8_t *padded, const uint8_t *row, unsigned width) {
  // The padding lets a vector of left neighbours be loaded at x and one of right neighbours at x +
  // 2, with no special case at either edge. The width must be at least 1.
  padded[0] = row[0];
  memcpy(padded + 1, row, width);
  padded[width + 1] = row[width - 1];
}

// Rows above, current and below of each source row, padded, rotated as the rows advance.
struct PaddedRows {
  // Two spare bytes are enough: the last 16-pixel block starts at x = width - 16, and its
  // right-neighbour load at x + 2 ends exactly at byte width + 2.
  uint8_t buf[3][SIMD_MAX_WIDTH + 2];
  // These point into buf and are swapped around instead of copying rows. On reaching the last row
  // through next_row, below and row are the same buffer.
  const uint8_t *above, *row, *below;
};

// Starts at source row y0 (its neighbours clamped at the picture's edges).
void start_rows(PaddedRows *r, const uint8_t *src, unsigned pitch, unsigned width, unsigned height,
                unsigned y0) {
  // All three buffers are filled even at an edge: for y0 = 0 the row above is a second copy of row
  // 0. Distinct buffers are what next_row needs to find its spare.
  pad_row(r->buf[0], src + (size_t)(y0 ? y0 - 1 : 0) * pitch, width);
  pad_row(r->buf[1], src + (size_t)y0 * pitch, width);
  pad_row(r->buf[2], src + (size_t)(y0 + 1 < height ? y0 + 1 : y0) * pitch, width);
  r->above = r->buf[0];
  r->row = r->buf[1];
  r->below = r->buf[2];
}

// Moves on to source row y (y > y0).
void next_row(PaddedRows *r, const uint8_t *src, unsigned pitch, unsigned width, unsigned height,
              unsigned y) {
  // The buffer that is neither the current row nor the one below becomes the new row
  // below (the old row above is no longer needed).
  uint8_t *spare = r->buf[0];
  // Right after start_rows the spare is buf[0]; one step later row is buf[2], below is buf[0] and
  // the spare is buf[1]. Rows must be visited one at a time in rising order, since just one new
  // row is read per step.
  for (int i = 0; i < 3; ++i)
    if (r->buf[i] != r->row && r->buf[i] != r->below) spare = r->buf[i];
  // The order matters: above has to take the old row before row is overwritten by the old below.
  r->above = r->row;
  r->row = r->below;
  // At the last source row nothing is loaded, so below keeps pointing at the buffer that is now
  // also row. That is the bottom clamp.
  if (y + 1 < height) {
    pad_row(spare, src + (size_t)(y + 1) * pitch, width);
    r->below = spare;
  }
}

// Pixel x of a padded row and its left and right neighbours.
#define NEIGHBOURS(x)                                          \
  __m128i A = load(r.above + (x)), B = load(r.above + (x) + 1), \
          C = load(r.above + (x) + 2), D = load(r.row + (x)),   \
          E = load(r.row + (x) + 1), F = load(r.row + (x) + 2), \
          G = load(r.below + (x)), H = load(r.below + (x) + 1), \
          I = load(r.below + (x) + 2);                          \
  (void)A, (void)C, (void)G, (void)I;                           \
  __m128i cond = _mm_andnot_si128(_mm_or_si128(eq(B, H), eq(D, F)), _mm_set1_epi8(-1))

// Vector counterpart of fast_scale2x for 1-byte pixels, for 2, 3 or 4 output rows per source row.
// The width must be from 16 to SIMD_MAX_WIDTH.
void simd_scale2x_8(uint8_t *dst, unsigned dst_pitch, const uint8_t *src, unsigned src_pitch,
                    unsigned width, unsigned height, unsigned rows, unsigned y0, unsigned y1) {
  // The buffers take over 12 KB and are static, not on the stack. start_rows refills them at each
  // call, so no pixels carry over from the previous one.
  static PaddedRows r;
  start_rows(&r, src, src_pitch, width, height, y0);
  for (unsigned y = y0; y < y1; ++y) {
    if (y > y0) next_row(&r, src, src_pitch, width, height, y);
    uint8_t *o0 = dst + (size_t)rows * (y - y0) * dst_pitch;
    uint8_t *o1 = o0 + (size_t)(rows - 1) * dst_pitch;
    for (unsigned x0 = 0; x0 < width; x0 += 16) {
      // With width 40 the blocks start at 0, 16 and 24. Pixels 24 to 31 are computed twice with
      // the same result, because the input comes from the padded copies. A width under 16 would
      // make width - 16 wrap round.
      unsigned x = x0 + 16 <= width ? x0 : width - 16;  // the last block may overlap
      NEIGHBOURS(x);
      // cond is all ones where B != H and D != F, so each select falls back to E wherever the
      // guard fails, as in the scalar rule.
      __m128i e0 = sel(_mm_and_si128(cond, eq(D, B)), D, E);
      __m128i e1 = sel(_mm_and_si128(cond, eq(B, F)), F, E);
      __m128i e2 = sel(_mm_and_si128(cond, eq(D, H)), D, E);
      __m128i e3 = sel(_mm_and_si128(cond, eq(H, F)), F, E);
      // Sixteen source pixels become 32 output bytes: the low unpack pairs left and right values
      // of pixels 0 to 7, the high one those of pixels 8 to 15.
      store(o0 + 2 * x, _mm_unpacklo_epi8(e0, e1));
      store(o0 + 2 * x + 16, _mm_unpackhi_epi8(e0, e1));
      store(o1 + 2 * x, _mm_unpacklo_epi8(e2, e3));
      store(o1 + 2 * x + 16, _mm_unpackhi_epi8(e2, e3));
      if (rows > 2) {
        // The diagonal comparisons are needed for the centre rows alone, so plain Scale2x skips
        // them.
        __m128i ea = eq(E, A), eg = eq(E, G), ei = eq(E, I), ec = eq(E, C);
        // andnot inverts its first operand, so the first term reads E != G and D == B, and the
        // second E != A and D == H.
        __m128i l = sel(_mm_and_si128(cond, _mm_or_si128(_mm_andnot_si128(eg, eq(D, B)),
                                                         _mm_andnot_si128(ea, eq(D, H)))), D, E);
        __m128i rr = sel(_mm_and_si128(cond, _mm_or_si128(_mm_andnot_si128(ei, eq(B, F)),
                                                          _mm_andnot_si128(ec, eq(H, F)))), F, E);
        __m128i lo = _mm_unpacklo_epi8(l, rr), hi = _mm_unpackhi_epi8(l, rr);
        // The centre values are computed once and stored to one row for rows = 3 or to two rows
        // for rows = 4.
        for (unsigned m = 1; m + 1 < rows; ++m) {
          store(o0 + (size_t)m * dst_pitch + 2 * x, lo);
          store(o0 + (size_t)m * dst_pitch + 2 * x + 16, hi);
        }
      }
    }
  }
}

// Three vectors interleaved into 48 bytes: a0 b0 c0 a1 b1 c1 ...
struct Interleave3 {
  __m128i mask[3][3];  // [output part][source vector]
};

// Output byte g belongs to vector g % 3, element g / 3: byte 16, the first of part 1, is element 5
// of b. The other entries are -128, whose high bit makes the byte shuffle give 0, so three
// shuffled vectors can simply be ORed together.
Interleave3 make_interleave3() {
  Interleave3 t;
  for (int part = 0; part < 3; ++part)
    for (int v = 0; v < 3; ++v) {
      alignas(16) int8_t m[16];
      for (int j = 0; j < 16; ++j) {
        int g = 16 * part + j;
        m[j] = g % 3 == v ? (int8_t)(g / 3) : (int8_t)-128;
      }
      t.mask[part][v] = _mm_load_si128(reinterpret_cast<const __m128i *>(m));
    }
  return t;
}

// Shared by the SSSE3 and AVX2 versions; built once at program start, with no SSSE3 instruction
// needed to build it.
const Interleave3 interleave3 = make_interleave3();

// Writes exactly 48 bytes. For the last block, at x = width - 16, that ends at 3 * width, the end
// of the output row.
__attribute__((target("ssse3"))) inline void store3(uint8_t *out, __m128i a, __m128i b, __m128i c,
                                                   const Interleave3 &t) {
  for (int part = 0; part < 3; ++part) {
    __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, t.mask[part][0]),
                                          _mm_shuffle_epi8(b, t.mask[part][1])),
                             _mm_shuffle_epi8(c, t.mask[part][2]));
    store(out + 16 * part, v);
  }
}

// The nine Scale3x outputs of the 16 pixels from x on, rows top to bottom.
__attribute__((always_inline)) inline void scale3x_block(const PaddedRows &r, unsigned x, __m128i o[9]) {
  NEIGHBOURS(x);
  // The guard is folded into the four equality masks here, so the selects below need no further
  // test of cond.
  __m128i db = _mm_and_si128(cond, eq(D, B)), bf = _mm_and_si128(cond, eq(B, F));
  __m128i dh = _mm_and_si128(cond, eq(D, H)), hf = _mm_and_si128(cond, eq(H, F));
  __m128i ea = eq(E, A), ec = eq(E, C), eg = eq(E, G), ei = eq(E, I);
  // The order matches out[] in block3, so o[3 * k] to o[3 * k + 2] are the three columns of output
  // row k.
  o[0] = sel(db, D, E);
  o[1] = sel(_mm_or_si128(_mm_andnot_si128(ec, db), _mm_andnot_si128(ea, bf)), B, E);
  o[2] = sel(bf, F, E);
  o[3] = sel(_mm_or_si128(_mm_andnot_si128(eg, db), _mm_andnot_si128(ea, dh)), D, E);
  o[4] = E;
  o[5] = sel(_mm_or_si128(_mm_andnot_si128(ei, bf), _mm_andnot_si128(ec, hf)), F, E);
  o[6] = sel(dh, D, E);
  o[7] = sel(_mm_or_si128(_mm_andnot_si128(ei, dh), _mm_andnot_si128(eg, hf)), H, E);
  o[8] = sel(hf, F, E);
}

// The same interleave with SSE2 only: pairs and zero-extended thirds make 4-byte units,
// which are packed to 3 bytes each and stored 12 bytes at a time.
inline void store12(uint8_t *out, __m128i q) {
  // Selects the low 32 bits of each 64-bit lane. The input holds four units of a, b, c and a zero
  // byte.
  const __m128i low32 = _mm_set_epi32(0, -1, 0, -1);
  // Moving the upper unit down by 32 bits and up by 24 places it at byte 3, over the lower unit's
  // zero byte. Each lane then has six wanted bytes followed by two zeros; a non-zero fourth byte
  // would spoil the OR.
  __m128i lanes = _mm_or_si128(_mm_and_si128(q, low32), _mm_slli_epi64(_mm_srli_epi64(q, 32), 24));
  // The low lane keeps its six bytes, and the high lane's six are moved from byte 8 to byte 6,
  // closing the gap to make 12 in a row.
  __m128i packed = _mm_or_si128(_mm_and_si128(lanes, _mm_set_epi32(0, 0, 0xFFFF, -1)),
                                _mm_slli_si128(_mm_srli_si128(lanes, 8), 6));
  // Storing 8 and then 4 bytes writes exactly 12, so nothing past the end of the output row is
  // touched by the last call.
  _mm_storel_epi64(reinterpret_cast<__m128i *>(out), packed);
  int32_t tail = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
  memcpy(out + 8, &tail, 4);
}

// Pairing c with zeros gives 16-bit units that line up with the a, b pairs, so the next unpack
// yields a b c 0, the form store12 takes.
inline void store3_sse2(uint8_t *out, __m128i a, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  __m128i ab_lo = _mm_unpacklo_epi8(a, b), ab_hi = _mm_unpackhi_epi8(a, b);
  __m128i c_lo = _mm_unpacklo_epi8(c, zero), c_hi = _mm_unpackhi_epi8(c, zero);
  // The four calls cover pixels 0 to 3, 4 to 7, 8 to 11 and 12 to 15, at 12 output bytes each.
  store12(out, _mm_unpacklo_epi16(ab_lo, c_lo));
  store12(out + 12, _mm_unpackhi_epi16(ab_lo, c_lo));
  store12(out + 24, _mm_unpacklo_epi16(ab_hi, c_hi));
  store12(out + 36, _mm_unpackhi_epi16(ab_hi, c_hi));
}

// The parameter picks the interleave at compile time, so the SSE2 instance contains no SSSE3
// shuffle. Being inlined, the body is compiled for the instruction set of the wrapper that calls
// it.
template <bool Ssse3>
__attribute__((always_inline)) inline void scale3x_rows(uint8_t *dst, unsigned dst_pitch, const uint8_t *src,
                                                        unsigned src_pitch, unsigned width, unsigned height,
                                                        unsigned y0, unsigned y1) {
  static PaddedRows r;
  start_rows(&r, src, src_pitch, width, height, y0);
  for (unsigned y = y0; y < y1; ++y) {
    if (y > y0) next_row(&r, src, src_pitch, width, height, y);
    uint8_t *row0 = dst + (size_t)3 * (y - y0) * dst_pitch;
    for (unsigned x0 = 0; x0 < width; x0 += 16) {
      // Same overlap as in simd_scale2x_8, and the same need for a width of at least 16.
      unsigned x = x0 + 16 <= width ? x0 : width - 16;  // the last block may overlap
      __m128i o[9];
      scale3x_block(r, x, o);
      for (int k = 0; k < 3; ++k) {
        // Source pixel x starts at output byte 3 * x in each of the three rows.
        uint8_t *out = row0 + (size_t)k * dst_pitch + 3 * x;
        if constexpr (Ssse3)
          store3(out, o[3 * k], o[3 * k + 1], o[3 * k + 2], interleave3);
        else
          store3_sse2(out, o[3 * k], o[3 * k + 1], o[3 * k + 2]);
      }
    }
  }
}

// To be called only when have_ssse3 says so; simd_member makes that check.
__attribute__((target("ssse3"))) void simd_scale3x_8_ssse3(uint8_t *dst, unsigned dst_pitch,
                                                           const uint8_t *src, unsigned src_pitch,
                                                           unsigned width, unsigned height,
                                                           unsigned y0, unsigned y1) {
  scale3x_rows<true>(dst, dst_pitch, src, src_pitch, width, height, y0, y1);
}

void simd_scale3x_8_sse2(uint8_t *dst, unsigned dst_pitch, const uint8_t *src, unsigned src_pitch,
                         unsigned width, unsigned height, unsigned y0, unsigned y1) {
  scale3x_rows<false>(dst, dst_pitch, src, src_pitch, width, height, y0, y1);
}

#undef NEIGHBOURS

// ---- AVX2: 32 pixels at a time. Byte unpacks and shuffles work within each 128-bit half,
// so the halves of the results are put back in order with cross-half permutes.

#define AVX2 __attribute__((target("avx2")))

AVX2 inline __m256i load32(const uint8_t *p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}
AVX2 inline void store32(uint8_t *p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
}
AVX2 inline __m256i eq32(__m256i a, __m256i b) { return _mm256_cmpeq_epi8(a, b); }
// The blend takes its second operand where the mask byte's high bit is set, hence b before a: the
// result is a where m is ones, like sel.
AVX2 inline __m256i sel32(__m256i m, __m256i a, __m256i b) { return _mm256_blendv_epi8(b, a, m); }
AVX2 inline __m256i and32(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
AVX2 inline __m256i or32(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }
// a AND NOT n
AVX2 inline __m256i but32(__m256i n, __m256i a) { return _mm256_andnot_si256(n, a); }

// Stores a0 b0 a1 b1 ... a31 b31 (64 bytes).
AVX2 inline void store2_32(uint8_t *out, __m256i a, __m256i b) {
  // lo holds the pairs of pixels 0 to 7 and 16 to 23, hi those of 8 to 15 and 24 to 31. Joining
  // the two low halves (0x20) and then the two high halves (0x31) restores the order.
  __m256i lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
  store32(out, _mm256_permute2x128_si256(lo, hi, 0x20));
  store32(out + 32, _mm256_permute2x128_si256(lo, hi, 0x31));
}

#define NEIGHBOURS32(x)                                                   \
  __m256i A = load32(r.above + (x)), B = load32(r.above + (x) + 1),        \
          C = load32(r.above + (x) + 2), D = load32(r.row + (x)),          \
          E = load32(r.row + (x) + 1), F = load32(r.row + (x) + 2),        \
          G = load32(r.below + (x)), H = load32(r.below + (x) + 1),        \
          I = load32(r.below + (x) + 2);                                   \
  (void)A, (void)C, (void)G, (void)I;                                      \
  __m256i cond = but32(or32(eq32(B, H), eq32(D, F)), _mm256_set1_epi8(-1))

// Same steps as simd_scale2x_8 with blocks of 32, so the width must be at least 32 and the
// processor must have AVX2.
AVX2 void avx2_scale2x_8(uint8_t *dst, unsigned dst_pitch, const uint8_t *src, unsigned src_pitch,
                         unsigned width, unsigned height, unsigned rows, unsigned y0, unsigned y1) {
  static PaddedRows r;
  start_rows(&r, src, src_pitch, width, height, y0);
  for (unsigned y = y0; y < y1; ++y) {
    if (y > y0) next_row(&r, src, src_pitch, width, height, y);
    uint8_t *o0 = dst + (size_t)rows * (y - y0) * dst_pitch;
    uint8_t *o1 = o0 + (size_t)(rows - 1) * dst_pitch;
    for (unsigned x0 = 0; x0 < width; x0 += 32) {
      // With width 40 the blocks start at 0 and 8, and pixels 8 to 31 are simply stored a second
      // time with equal values.
      unsigned x = x0 + 32 <= width ? x0 : width - 32;  // the last block may overlap
      NEIGHBOURS32(x);
      store2_32(o0 + 2 * x, sel32(and32(cond, eq32(D, B)), D, E), sel32(and32(cond, eq32(B, F)), F, E));
      store2_32(o1 + 2 * x, sel32(and32(cond, eq32(D, H)), D, E), sel32(and32(cond, eq32(H, F)), F, E));
      if (rows > 2) {
        // Centre rule again: but32 drops the positions where E equals the diagonal pixel, and cond
        // guards the whole term.
        __m256i ea = eq32(E, A), eg = eq32(E, G), ei = eq32(E, I), ec = eq32(E, C);
        __m256i l = sel32(and32(cond, or32(but32(eg, eq32(D, B)), but32(ea, eq32(D, H)))), D, E);
        __m256i rr = sel32(and32(cond, or32(but32(ei, eq32(B, F)), but32(ec, eq32(H, F)))), F, E);
        for (unsigned m = 1; m + 1 < rows; ++m) store2_32(o0 + (size_t)m * dst_pitch + 2 * x, l, rr);
      }
    }
  }
}

// Stores a0 b0 c0 a1 b1 c1 ... (96 bytes): each 128-bit half is interleaved with the
// SSSE3 masks (the same in both halves), then the six 16-byte parts are put in order.
AVX2 inline void store3_32(uint8_t *out, __m256i a, __m256i b, __m256i c, const __m256i m[3][3]) {
  // After the shuffles v[0] holds output bytes 0 to 15 and 48 to 63, v[1] holds 16 to 31 and 64 to
  // 79, and v[2] holds 32 to 47 and 80 to 95.
  __m256i v[3];
  for (int part = 0; part < 3; ++part)
    v[part] = or32(or32(_mm256_shuffle_epi8(a, m[part][0]), _mm256_shuffle_epi8(b, m[part][1])),
                   _mm256_shuffle_epi8(c, m[part][2]));
  store32(out, _mm256_permute2x128_si256(v[0], v[1], 0x20));
  // 0x30 takes the low half of v[2], bytes 32 to 47, and the high half of v[0], bytes 48 to 63.
  // This is the one store that mixes a low half with a high one.
  store32(out + 32, _mm256_permute2x128_si256(v[2], v[0], 0x30));
  store32(out + 64, _mm256_permute2x128_si256(v[1], v[2], 0x31));
}

AVX2 void avx2_scale3x_8(uint8_t *dst, unsigned dst_pitch, const uint8_t *src, unsigned src_pitch,
                         unsigned width, unsigned height, unsigned y0, unsigned y1) {
  // The 32-byte shuffle indexes within each 128-bit half, so the 16-byte masks are repeated in
  // both halves. They are prepared once per call, outside the loops.
  __m256i masks[3][3];
  for (int part = 0; part < 3; ++part)
    for (int v = 0; v < 3; ++v) masks[part][v] = _mm256_broadcastsi128_si256(interleave3.mask[part][v]);
  static PaddedRows r;
  start_rows(&r, src, src_pitch, width, height, y0);
  for (unsigned y = y0; y < y1; ++y) {
    if (y > y0) next_row(&r, src, src_pitch, width, height, y);
    uint8_t *o0 = dst + (size_t)3 * (y - y0) * dst_pitch;
    uint8_t *o1 = o0 + dst_pitch, *o2 = o1 + dst_pitch;
    for (unsigned x0 = 0; x0 < width; x0 += 32) {
      unsigned x = x0 + 32 <= width ? x0 : width - 32;  // the last block may overlap
      NEIGHBOURS32(x);
      __m256i db = and32(cond, eq32(D, B)), bf = and32(cond, eq32(B, F));
      __m256i dh = and32(cond, eq32(D, H)), hf = and32(cond, eq32(H, F));
      __m256i ea = eq32(E, A), ec = eq32(E, C), eg = eq32(E, G), ei = eq32(E, I);
      // The three stores write output rows k = 0, 1 and 2 of the block, with the same nine
      // expressions as scale3x_block, 96 bytes per row.
      store3_32(o0 + 3 * x, sel32(db, D, E), sel32(or32(but32(ec, db), but32(ea, bf)), B, E),
                sel32(bf, F, E), masks);
      store3_32(o1 + 3 * x, sel32(or32(but32(eg, db), but32(ea, dh)), D, E), E,
                sel32(or32(but32(ei, bf), but32(ec, hf)), F, E), masks);
      store3_32(o2 + 3 * x, sel32(dh, D, E), sel32(or32(but32(ei, dh), but32(eg, hf)), H, E),
                sel32(hf, F, E), masks);
    }
  }
}

#undef NEIGHBOURS32
#undef AVX2

// The processor is asked once, at the first call, while the force flag is read each time and so
// may be changed between pictures.
bool have_ssse3() {
  static const bool yes = __builtin_cpu_supports("ssse3");
  return yes && !scale_force_sse2;
}

// scale_force_sse2 turns off AVX2 as well as SSSE3; scale_force_no_avx2 leaves SSSE3 available.
bool have_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes && !scale_force_sse2 && !scale_force_no_avx2;
}

#endif  // RUNNEL_SIMD_SCALERS

// The fast path for 1-byte pixels when it applies; false leaves the work to the
// row-by-row templates.
bool simd_member(unsigned scale, uint8_t *dst, unsigned dst_pitch, const uint8_t *src,
                 unsigned src_pitch, unsigned width, unsigned height, unsigned y0, unsigned y1) {
#if RUNNEL_SIMD_SCALERS
  // The lower limit keeps width - 16 from wrapping, the upper one keeps pad_row inside its
  // buffers.
  if (width < 16 || width > SIMD_MAX_WIDTH) return false;
  // Widths from 16 to 31 use the 16-pixel code even on a processor with AVX2, because a 32-pixel
  // block would not fit.
  const bool avx2 = width >= 32 && have_avx2();
  unsigned rows = 0;
  switch (scale) {
    case 2: case 202: rows = 2; break;
    case 203: rows = 3; break;
    case 204: rows = 4; break;
    case 3: case 303:
      if (avx2)
        avx2_scale3x_8(dst, dst_pitch, src, src_pitch, width, height, y0, y1);
      else if (have_ssse3())
        simd_scale3x_8_ssse3(dst, dst_pitch, src, src_pitch, width, height, y0, y1);
      else
        simd_scale3x_8_sse2(dst, dst_pitch, src, src_pitch, width, height, y0, y1);
      return true;
    // The quadrupling scales have no vector version here and end up in fast_scale4x.
    default: return false;
  }
  if (avx2)
    avx2_scale2x_8(dst, dst_pitch, src, src_pitch, width, height, rows, y0, y1);
  else
    simd_scale2x_8(dst, dst_pitch, src, src_pitch, width, height, rows, y0, y1);
  return true;
#else
  (void)scale, (void)dst, (void)dst_pitch, (void)src, (void)src_pitch, (void)width, (void)height;
  (void)y0, (void)y1;
  return false;
#endif
}

// d points at the first output row of the band, but s at the top of the whole picture, because
// rows y0 - 1 and y1 may be read as neighbours. The callers have checked the arguments.
void scale_rows(unsigned scale, uint8_t *d, unsigned dst_pitch, const uint8_t *s, unsigned src_pitch,
                unsigned pixel_bytes, unsigned width, unsigned height, unsigned y0, unsigned y1) {
  switch (pixel_bytes) {
    case 1:
      if (!simd_member(scale, d, dst_pitch, s, src_pitch, width, height, y0, y1))
        fast_member<uint8_t>(scale, d, dst_pitch, s, src_pitch, width, height, y0, y1);
      break;
    case 2: fast_member<uint16_t>(scale, d, dst_pitch, s, src_pitch, width, height, y0, y1); break;
    case 4: fast_member<uint32_t>(scale, d, dst_pitch, s, src_pitch, width, height, y0, y1); break;
  }
}

}  // namespace

// While both flags are false the processor's abilities and the width decide the path. They affect
// 1-byte pixels alone and change the speed, not the picture.
bool scale_force_sse2 = false;
bool scale_force_no_avx2 = false;

// An argument that valid_call refuses leaves dst unchanged, and nothing is reported to the caller.
// Otherwise the band is the whole picture, rows 0 to height - 1.
void scale_picture(unsigned scale, void *dst, unsigned dst_pitch, const void *src,
                   unsigned src_pitch, unsigned pixel_bytes, unsigned width, unsigned height) {
  if (!valid_call(scale, pixel_bytes, width, height)) return;
  scale_rows(scale, static_cast<uint8_t *>(dst), dst_pitch, static_cast<const uint8_t *>(src),
             src_pitch, pixel_bytes, width, height, 0, height);
}

// Draws source rows first_row to first_row + row_count - 1. src is still the start of the whole
// picture, while dst receives the band's first output row at its very beginning.
void scale_picture_rows(unsigned scale, void *dst, unsigned dst_pitch, const void *src,
                        unsigned src_pitch, unsigned pixel_bytes, unsigned width, unsigned height,
                        unsigned first_row, unsigned row_count) {
  // Quadrupling ignores the band limits and would write the full picture into a buffer meant for a
  // few rows, so it is refused.
  if (scale == 4 || scale == 404) return;
  if (!valid_call(scale, pixel_bytes, width, height)) return;
  // Testing first_row first keeps height - first_row from wrapping, and the subtraction avoids an
  // overflow in first_row + row_count. With height 200 and first_row 190, a count of 20 exceeds
  // the 10 rows left and nothing is drawn; the band is not shortened.
  if (first_row >= height || row_count > height - first_row || row_count == 0) return;
  scale_rows(scale, static_cast<uint8_t *>(dst), dst_pitch, static_cast<const uint8_t *>(src),
             src_pitch, pixel_bytes, width, height, first_row, first_row + row_count);
}

// Accepts the same calls as scale_picture but goes pixel by pixel through block3, whatever the
// processor or the force flags, giving a plain result to compare the fast paths with.
void scale_picture_reference(unsigned scale, void *dst, unsigned dst_pitch, const void *src,
                             unsigned src_pitch, unsigned pixel_bytes, unsigned width,
                             unsigned height) {
  if (!valid_call(scale, pixel_bytes, width, height)) return;
  uint8_t *d = static_cast<uint8_t *>(dst);
  const uint8_t *s = static_cast<const uint8_t *>(src);
  switch (pixel_bytes) {
    case 1: reference_member<uint8_t>(scale, d, dst_pitch, s, src_pitch, width, height); break;
    case 2: reference_member<uint16_t>(scale, d, dst_pitch, s, src_pitch, width, height); break;
    case 4: reference_member<uint32_t>(scale, d, dst_pitch, s, src_pitch, width, height); break;
  }
}
