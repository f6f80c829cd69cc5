// The display: the window's surface, the palette uploaded to it, and the presentation of
// the frame (shell/frame.h) at the size the Video setting chooses.
#include "device/display.h"

#include <SDL/SDL.h>

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define RUNNEL_X86 1
#include <immintrin.h>
#endif

#include "shell/config.h"
#include "video/scalers.h"

int screen_width = 0;
int screen_height = 0;
uint32_t video_flags = 0;
SDL_Surface *screen_surface = nullptr;

bool display_force_plain = false;
bool display_force_no_avx2 = false;

namespace {
bool display_changed = false;  // something was presented or uploaded since the last flip
bool colors_changed = false;   // a palette upload since the picture was last drawn
bool picture_staged = false;   // staged_picture holds a presented picture

// The last presented picture and the colours last uploaded: on a display without a palette
// of its own they are drawn again when only the colours change (fades).
uint8_t staged_picture[PICTURE_SIZE];
uint8_t uploaded_colors[256][4];

// Source rows drawn at a time on a display that is not drawn straight into: their output
// rows (up to 12 of 960 pixels) stay in the first-level cache while they are converted.
constexpr int BAND_ROWS = 4;
constexpr int BAND_WIDTH = 960;

// Output rows per source row in each mode.
int rows_per_source_row(int mode) { return mode == 0 ? 1 : mode == 3 ? 3 : 2; }

// The 8-bit output rows of source rows y0 .. y0 + n - 1 in `mode`, from dst on (row pitch
// `pitch`). Mode 1 leaves every second row blank (colour 0).
void stage_rows(int mode, const uint8_t *picture, int y0, int n, uint8_t *dst, unsigned pitch) {
  switch (mode) {
    case 0:
      for (int r = 0; r < n; ++r) memcpy(dst + (size_t)r * pitch, picture + (y0 + r) * PICTURE_WIDTH, PICTURE_WIDTH);
      break;
    case 1:
      copy_picture_2x_rows(dst, picture + y0 * PICTURE_WIDTH, pitch, n);
      for (int r = 0; r < n; ++r) memset(dst + (size_t)(2 * r + 1) * pitch, 0, 2 * PICTURE_WIDTH);
      break;
    case 2: scale_picture_rows(2, dst, pitch, picture, PICTURE_WIDTH, 1, PICTURE_WIDTH, PICTURE_HEIGHT, y0, n); break;
    case 3: scale_picture_rows(3, dst, pitch, picture, PICTURE_WIDTH, 1, PICTURE_WIDTH, PICTURE_HEIGHT, y0, n); break;
  }
}

#if RUNNEL_X86
// With AVX-512 byte permutes, 64 pixels at a time: each byte of the 4-byte pixel is looked
// up in its own 256-byte plane of the colour table (two 128-byte permutes, the index's top
// bit choosing between them), and the four byte vectors are interleaved into pixels. The
// indices are put in the order that comes out right after the interleave (within 128-bit
// lanes): vector k, lane L holds pixels 16k + 4L .. 16k + 4L + 3.
alignas(64) uint8_t color_planes[4][256];

#define RUNNEL_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))
// GCC 12 warns about the undefined pass-through operand inside its own byte-permute header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

RUNNEL_VBMI void convert_row_vbmi(uint8_t *out, const uint8_t *in, int n, const uint32_t *colors) {
  alignas(64) uint8_t order_bytes[64];
  for (int lane = 0; lane < 4; ++lane)
    for (int k = 0; k < 4; ++k)
      for (int m = 0; m < 4; ++m) order_bytes[16 * lane + 4 * k + m] = (uint8_t)(16 * k + 4 * lane + m);
  const __m512i order = _mm512_load_si512(order_bytes);
  __m512i plane[4][4];
  for (int c = 0; c < 4; ++c)
    for (int q = 0; q < 4; ++q) plane[c][q] = _mm512_load_si512(color_planes[c] + 64 * q);
  int x = 0;
  for (; x + 64 <= n; x += 64) {
    const __m512i index = _mm512_permutexvar_epi8(order, _mm512_loadu_si512(in + x));
    const __mmask64 high = _mm512_movepi8_mask(index);
    __m512i ch[4];
    for (int c = 0; c < 4; ++c) {
      const __m512i lo = _mm512_permutex2var_epi8(plane[c][0], index, plane[c][1]);
      const __m512i hi = _mm512_permutex2var_epi8(plane[c][2], index, plane[c][3]);
      ch[c] = _mm512_mask_blend_epi8(high, lo, hi);
    }
    const __m512i c01_lo = _mm512_unpacklo_epi8(ch[0], ch[1]), c01_hi = _mm512_unpackhi_epi8(ch[0], ch[1]);
    const __m512i c23_lo = _mm512_unpacklo_epi8(ch[2], ch[3]), c23_hi = _mm512_unpackhi_epi8(ch[2], ch[3]);
    _mm512_storeu_si512(out + 4 * x, _mm512_unpacklo_epi16(c01_lo, c23_lo));
    _mm512_storeu_si512(out + 4 * x + 64, _mm512_unpackhi_epi16(c01_lo, c23_lo));
    _mm512_storeu_si512(out + 4 * x + 128, _mm512_unpacklo_epi16(c01_hi, c23_hi));
    _mm512_storeu_si512(out + 4 * x + 192, _mm512_unpackhi_epi16(c01_hi, c23_hi));
  }
  for (; x < n; ++x) memcpy(out + 4 * x, &colors[in[x]], 4);
}
#pragma GCC diagnostic pop

bool have_vbmi() {
  static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  return yes && !display_force_plain;
}
#endif

#if RUNNEL_X86
// With AVX2 (and no byte permutes), Scale2x and Scale3x on a 4-byte display: every pixel
// of an enlarged row is either the source pixel under it or the one neighbour its place
// in the block can take (left or right in the outer columns; above, below or none in the
// middle column of Scale3x), so its colour is picked by comparing the enlarged row's index
// with the source index, between colours looked up once per source pixel ("colour rows").
#define RUNNEL_AVX2 __attribute__((target("avx2")))

// Colour rows: a source row's display pixels from index 1 on, the row's first and last
// pixel repeated on either side (enough for the widest read past either end), and the
// same for its palette indices. Source row y has row y % 4: rows are drawn in order and
// each needs its neighbours only.
constexpr int COLOR_ROW = 336;
constexpr int COLOR_ROWS = 4;
alignas(32) uint32_t color_rows[COLOR_ROWS][COLOR_ROW];
alignas(32) uint8_t index_rows[COLOR_ROWS][COLOR_ROW];

void fill_color_row(const uint8_t *picture, int y, const uint32_t *colors) {
  uint32_t *c = color_rows[y % COLOR_ROWS];
  uint8_t *indices = index_rows[y % COLOR_ROWS];
  const uint8_t *in = picture + y * PICTURE_WIDTH;
  for (int x = 0; x < PICTURE_WIDTH; x += 8) {
    uint64_t eight;
    memcpy(&eight, in + x, 8);
    for (int k = 0; k < 8; ++k) c[1 + x + k] = colors[(eight >> (8 * k)) & 0xFF];
  }
  c[0] = c[1];
  for (int x = 1 + PICTURE_WIDTH; x < COLOR_ROW; ++x) c[x] = c[PICTURE_WIDTH];
  memcpy(indices + 1, in, PICTURE_WIDTH);
  indices[0] = in[0];
  memset(indices + 1 + PICTURE_WIDTH, in[PICTURE_WIDTH - 1], COLOR_ROW - 1 - PICTURE_WIDTH);
}

RUNNEL_AVX2 inline __m256i load8(const uint32_t *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }
RUNNEL_AVX2 inline void store8(uint8_t *p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v); }

// Scale2x: both output rows of one source row, 8 source pixels (16 output pixels a row) at
// a time for `groups` groups. c: the source row's colours (color_rows[y] + 1).
RUNNEL_AVX2 void pick_colors_2x(uint8_t *const out[2], const uint8_t *const scaled[2], const uint8_t *source,
                                const uint32_t *c, int groups) {
  const __m256i own = _mm256_setr_epi32(1, 1, 2, 2, 3, 3, 4, 4);     // from c[x - 1 ..]
  const __m256i beside = _mm256_setr_epi32(0, 2, 1, 3, 2, 4, 3, 5);  // left, right, ...
  for (int x = 0; x < 8 * groups; x += 8) {
    const __m256i w0 = load8(c + x - 1), w1 = load8(c + x + 3);
    const __m256i e0 = _mm256_permutevar8x32_epi32(w0, own), e1 = _mm256_permutevar8x32_epi32(w1, own);
    const __m256i a0 = _mm256_permutevar8x32_epi32(w0, beside), a1 = _mm256_permutevar8x32_epi32(w1, beside);
    const __m128i e = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(source + x));
    const __m128i e2 = _mm_unpacklo_epi8(e, e);
    for (int k = 0; k < 2; ++k) {
      const __m128i idx = _mm_loadu_si128(reinterpret_cast<const __m128i *>(scaled[k] + 2 * x));
      const __m128i same = _mm_cmpeq_epi8(idx, e2);
      store8(out[k] + 8 * x, _mm256_blendv_epi8(a0, e0, _mm256_cvtepi8_epi32(same)));
      store8(out[k] + 8 * x + 32, _mm256_blendv_epi8(a1, e1, _mm256_cvtepi8_epi32(_mm_srli_si128(same, 8))));
    }
  }
}

// Scale2x straight from the source rows (no enlarged index rows): both output rows of
// source row y, 8 source pixels at a time across the whole width. The rules are decided on
// the indices (b, d, e, f, h: above, left, the pixel, right, below) and pick the colour of
// the left or right neighbour, or the pixel's own.
RUNNEL_AVX2 void scale2x_colors(uint8_t *out0, uint8_t *out1, int y) {
  const int up = (y > 0 ? y - 1 : 0) % COLOR_ROWS, at = y % COLOR_ROWS;
  const int down = (y + 1 < PICTURE_HEIGHT ? y + 1 : y) % COLOR_ROWS;
  const uint8_t *above = index_rows[up] + 1, *row = index_rows[at] + 1, *under = index_rows[down] + 1;
  const uint32_t *c = color_rows[at] + 1;
  const __m256i own = _mm256_setr_epi32(1, 1, 2, 2, 3, 3, 4, 4);     // from c[x - 1 ..]
  const __m256i beside = _mm256_setr_epi32(0, 2, 1, 3, 2, 4, 3, 5);  // left, right, ...
  for (int x = 0; x < PICTURE_WIDTH; x += 8) {
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(above + x));
    const __m128i h = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(under + x));
    const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + x - 1));
    const __m128i f = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row + x + 1));
    // Nothing changes where the pixels above and below, or left and right, are equal.
    const __m128i flat = _mm_or_si128(_mm_cmpeq_epi8(b, h), _mm_cmpeq_epi8(d, f));
    const __m128i take_d0 = _mm_andnot_si128(flat, _mm_cmpeq_epi8(d, b));  // top left
    const __m128i take_f1 = _mm_andnot_si128(flat, _mm_cmpeq_epi8(b, f));  // top right
    const __m128i take_d2 = _mm_andnot_si128(flat, _mm_cmpeq_epi8(d, h));  // bottom left
    const __m128i take_f3 = _mm_andnot_si128(flat, _mm_cmpeq_epi8(h, f));  // bottom right
    const __m128i top = _mm_unpacklo_epi8(take_d0, take_f1), bottom = _mm_unpacklo_epi8(take_d2, take_f3);
    const __m256i w0 = load8(c + x - 1), w1 = load8(c + x + 3);
    const __m256i e0 = _mm256_permutevar8x32_epi32(w0, own), e1 = _mm256_permutevar8x32_epi32(w1, own);
    const __m256i a0 = _mm256_permutevar8x32_epi32(w0, beside), a1 = _mm256_permutevar8x32_epi32(w1, beside);
    store8(out0 + 8 * x, _mm256_blendv_epi8(e0, a0, _mm256_cvtepi8_epi32(top)));
    store8(out0 + 8 * x + 32, _mm256_blendv_epi8(e1, a1, _mm256_cvtepi8_epi32(_mm_srli_si128(top, 8))));
    store8(out1 + 8 * x, _mm256_blendv_epi8(e0, a0, _mm256_cvtepi8_epi32(bottom)));
    store8(out1 + 8 * x + 32, _mm256_blendv_epi8(e1, a1, _mm256_cvtepi8_epi32(_mm_srli_si128(bottom, 8))));
  }
}

// Scale3x: the three output rows of one source row, 8 source pixels (24 output pixels a
// row) at a time. c, above, below: colour rows of the source row and its neighbours.
RUNNEL_AVX2 void pick_colors_3x(uint8_t *const out[3], const uint8_t *const scaled[3], const uint8_t *source,
                                const uint32_t *c, const uint32_t *above, const uint32_t *below, int groups) {
  // Output pixel p of a group is block column p % 3 of source pixel p / 3.
  const __m256i own0 = _mm256_setr_epi32(1, 1, 1, 2, 2, 2, 3, 3);   // from c[x - 1 ..]
  const __m256i own1 = _mm256_setr_epi32(3, 4, 4, 4, 5, 5, 5, 6);   // from c[x - 1 ..]
  const __m256i own2 = _mm256_setr_epi32(4, 4, 5, 5, 5, 6, 6, 6);   // from c[x + 1 ..]
  const __m256i side0 = _mm256_setr_epi32(0, 0, 2, 1, 0, 3, 2, 0);  // from c[x - 1 ..]
  const __m256i side1 = _mm256_setr_epi32(4, 3, 0, 5, 4, 0, 6, 5);  // from c[x - 1 ..]
  const __m256i side2 = _mm256_setr_epi32(0, 5, 4, 0, 6, 5, 0, 7);  // from c[x + 1 ..]
  const __m256i mid0 = _mm256_setr_epi32(0, 0, 0, 0, 1, 0, 0, 2);   // from above/below[x ..]
  const __m256i mid1 = _mm256_setr_epi32(0, 0, 3, 0, 0, 4, 0, 0);
  const __m256i mid2 = _mm256_setr_epi32(5, 0, 0, 6, 0, 0, 7, 0);
  const __m128i triple0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i triple1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0);
  for (int x = 0; x < 8 * groups; x += 8) {
    const __m256i wa = load8(c + x - 1), wb = load8(c + x + 1);
    const __m256i e[3] = {_mm256_permutevar8x32_epi32(wa, own0), _mm256_permutevar8x32_epi32(wa, own1),
                          _mm256_permutevar8x32_epi32(wb, own2)};
    const __m256i side[3] = {_mm256_permutevar8x32_epi32(wa, side0), _mm256_permutevar8x32_epi32(wa, side1),
                             _mm256_permutevar8x32_epi32(wb, side2)};
    const __m256i up = load8(above + x), down = load8(below + x);
    // Middle column: the pixel above in the top row, below in the bottom row, the source
    // pixel itself in the centre row (where the alternative is never taken).
    const __m256i alt[3][3] = {
        {_mm256_blend_epi32(side[0], _mm256_permutevar8x32_epi32(up, mid0), 0x92),
         _mm256_blend_epi32(side[1], _mm256_permutevar8x32_epi32(up, mid1), 0x24),
         _mm256_blend_epi32(side[2], _mm256_permutevar8x32_epi32(up, mid2), 0x49)},
        {side[0], side[1], side[2]},
        {_mm256_blend_epi32(side[0], _mm256_permutevar8x32_epi32(down, mid0), 0x92),
         _mm256_blend_epi32(side[1], _mm256_permutevar8x32_epi32(down, mid1), 0x24),
         _mm256_blend_epi32(side[2], _mm256_permutevar8x32_epi32(down, mid2), 0x49)}};
    const __m128i src = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(source + x));
    const __m128i ea = _mm_shuffle_epi8(src, triple0), eb = _mm_shuffle_epi8(src, triple1);
    for (int k = 0; k < 3; ++k) {
      const uint8_t *in = scaled[k] + 3 * x;
      const __m128i same_a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in)), ea);
      const __m128i same_b = _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(in + 16)), eb);
      uint8_t *o = out[k] + 12 * x;
      store8(o, _mm256_blendv_epi8(alt[k][0], e[0], _mm256_cvtepi8_epi32(same_a)));
      store8(o + 32, _mm256_blendv_epi8(alt[k][1], e[1], _mm256_cvtepi8_epi32(_mm_srli_si128(same_a, 8))));
      store8(o + 64, _mm256_blendv_epi8(alt[k][2], e[2], _mm256_cvtepi8_epi32(same_b)));
    }
  }
}

bool have_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes && !display_force_no_avx2;
}
#endif

// Fills the byte planes from the colour table (4-byte pixels only).
void build_color_planes(const uint32_t *colors) {
#if RUNNEL_X86
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 4; ++c) color_planes[c][i] = (uint8_t)(colors[i] >> (8 * c));
#else
  (void)colors;
#endif
}

// One row of palette indices written as display pixels of 2, 3 or 4 bytes.
void convert_row(uint8_t *out, const uint8_t *in, int n, int bytes, const uint32_t *colors) {
  switch (bytes) {
    case 4: {
#if RUNNEL_X86
      if (have_vbmi()) {
        convert_row_vbmi(out, in, n, colors);
        break;
      }
#endif
      // Two pixels per 8-byte store.
      int x = 0;
      for (; x + 2 <= n; x += 2) {
        const uint64_t pair = (uint64_t)colors[in[x]] | (uint64_t)colors[in[x + 1]] << 32;
        memcpy(out + 4 * x, &pair, 8);
      }
      if (x < n) memcpy(out + 4 * x, &colors[in[x]], 4);
      break;
    }
    case 2:
      for (int x = 0; x < n; ++x) {
        const uint16_t v = (uint16_t)colors[in[x]];
        memcpy(out + 2 * x, &v, 2);
      }
      break;
    case 3:
      // The low three bytes of the pixel value, lowest first (as SDL stores them).
      for (int x = 0; x < n; ++x) {
        const uint32_t v = colors[in[x]];
        out[3 * x] = (uint8_t)v;
        out[3 * x + 1] = (uint8_t)(v >> 8);
        out[3 * x + 2] = (uint8_t)(v >> 16);
      }
      break;
  }
}

// Draws `picture` onto the display at the place and size of video_mode: on a display with
// a palette of its own the enlarged picture is written straight into the display's pixels;
// on any other each band of output rows is converted to display pixels through the
// uploaded colours while still in the cache. The part of the rectangle below the picture
// (mode 1) is colour 0; the part outside the display is left out.
void draw_picture(const uint8_t *picture) {
  SDL_Surface *s = screen_surface;
  int px, py, pw, ph;
  if (!s || !picture_placement(video_mode, &px, &py, &pw, &ph)) return;
  const int bytes = s->format->BytesPerPixel;
  const int visible_w = pw < s->w - px ? pw : s->w - px;
  const int visible_h = ph < s->h - py ? ph : s->h - py;
  if (visible_w <= 0 || visible_h <= 0 || bytes < 1 || bytes > 4) return;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) < 0) return;
  const unsigned pitch = s->pitch;
  uint8_t *base = static_cast<uint8_t *>(s->pixels) + (size_t)py * pitch + (size_t)px * bytes;
  const int factor = rows_per_source_row(video_mode);
  const int picture_rows = PICTURE_HEIGHT * factor;
  static uint32_t colors[256];
  for (int i = 0; i < 256; ++i)
    colors[i] = bytes == 1 ? (uint32_t)i
                           : SDL_MapRGB(s->format, uploaded_colors[i][0], uploaded_colors[i][1], uploaded_colors[i][2]);
  if (bytes == 4) build_color_planes(colors);
  if (bytes == 1 && visible_w == pw && visible_h >= picture_rows) {
    stage_rows(video_mode, picture, 0, PICTURE_HEIGHT, base, pitch);
#if RUNNEL_X86
  } else if (bytes == 4 && video_mode == 2 && visible_w == pw && visible_h >= picture_rows && !have_vbmi() &&
             have_avx2()) {
    fill_color_row(picture, 0, colors);
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
      if (y + 1 < PICTURE_HEIGHT) fill_color_row(picture, y + 1, colors);
      scale2x_colors(base + (size_t)(2 * y) * pitch, base + (size_t)(2 * y + 1) * pitch, y);
    }
#endif
  } else {
    static uint8_t band[BAND_ROWS * 3][BAND_WIDTH];
#if RUNNEL_X86
    const bool pick = bytes == 4 && (video_mode == 2 || video_mode == 3) && !have_vbmi() && have_avx2();
#else
    const bool pick = false;
#endif
    int colored = 0;  // colour rows filled: 0 .. colored - 1
    for (int y0 = 0; y0 < PICTURE_HEIGHT && y0 * factor < visible_h; y0 += BAND_ROWS) {
      const int n = y0 + BAND_ROWS <= PICTURE_HEIGHT ? BAND_ROWS : PICTURE_HEIGHT - y0;
      stage_rows(video_mode, picture, y0, n, band[0], BAND_WIDTH);
      int k = 0;  // band rows written
#if RUNNEL_X86
      if (pick) {
        // Whole blocks of 8 source pixels that fit the visible width; what is left of a
        // row, and rows cut by the bottom of the display, are converted one by one.
        const int groups = visible_w / (8 * factor) < PICTURE_WIDTH / 8 ? visible_w / (8 * factor) : PICTURE_WIDTH / 8;
        const int done_w = groups * 8 * factor;
        for (; k < n * factor && (y0 * factor + k + factor) <= visible_h; k += factor) {
          const int y = y0 + k / factor;
          const int last = y + 1 < PICTURE_HEIGHT ? y + 1 : PICTURE_HEIGHT - 1;
          for (; colored <= last; ++colored) fill_color_row(picture, colored, colors);
          uint8_t *out[3];
          const uint8_t *scaled[3];
          for (int j = 0; j < factor; ++j) {
            out[j] = base + (size_t)(y0 * factor + k + j) * pitch;
            scaled[j] = band[k + j];
          }
          const uint32_t *c = color_rows[y % COLOR_ROWS] + 1;
          if (factor == 2)
            pick_colors_2x(out, scaled, picture + y * PICTURE_WIDTH, c, groups);
          else
            pick_colors_3x(out, scaled, picture + y * PICTURE_WIDTH, c,
                           color_rows[(y > 0 ? y - 1 : 0) % COLOR_ROWS] + 1, color_rows[last % COLOR_ROWS] + 1, groups);
          if (done_w < visible_w)
            for (int j = 0; j < factor; ++j)
              convert_row(out[j] + 4 * done_w, scaled[j] + done_w, visible_w - done_w, 4, colors);
        }
      }
#endif
      for (; k < n * factor && y0 * factor + k < visible_h; ++k) {
        uint8_t *out = base + (size_t)(y0 * factor + k) * pitch;
        if (bytes == 1)
          memcpy(out, band[k], visible_w);
        else
          convert_row(out, band[k], visible_w, bytes, colors);
      }
    }
  }
  static const uint8_t blank[BAND_WIDTH] = {};
  for (int y = picture_rows; y < visible_h; ++y) {
    uint8_t *out = base + (size_t)y * pitch;
    if (bytes == 1)
      memset(out, 0, visible_w);
    else
      convert_row(out, blank, visible_w, bytes, colors);
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  colors_changed = false;
}
}  // namespace

static_assert(sizeof(SDL_Color) == 4, "screen_colors is laid out as SDL_Color");

void upload_colors_to_surfaces() {
  SDL_Color *colors = reinterpret_cast<SDL_Color *>(screen_colors);
  memcpy(uploaded_colors, screen_colors, sizeof uploaded_colors);
  if (screen_surface) SDL_SetPalette(screen_surface, SDL_LOGPAL | SDL_PHYSPAL, colors, 0, 256);
  display_changed = true;
  colors_changed = true;
}

void copy_picture_1x(uint8_t *dst, const uint8_t *src, unsigned pitch) {
  for (int r = 0; r < PICTURE_HEIGHT; ++r)
    memcpy(dst + (size_t)r * pitch, src + r * PICTURE_WIDTH, PICTURE_WIDTH);
}

void copy_picture_2x(uint8_t *dst, const uint8_t *src, unsigned pitch) {
  copy_picture_2x_rows(dst, src, pitch, PICTURE_HEIGHT);
}

void copy_picture_2x_rows(uint8_t *dst, const uint8_t *src, unsigned pitch, int rows) {
  for (int r = 0; r < rows; ++r) {
    const uint8_t *s = src + r * PICTURE_WIDTH;
    uint8_t *d = dst + (size_t)2 * r * pitch;
#if RUNNEL_X86
    for (int x = 0; x < PICTURE_WIDTH; x += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + x));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 2 * x), _mm_unpacklo_epi8(v, v));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 2 * x + 16), _mm_unpackhi_epi8(v, v));
    }
#else
    for (int x = 0; x < PICTURE_WIDTH; ++x) d[2 * x] = d[2 * x + 1] = s[x];
#endif
  }
}

bool picture_placement(int mode, int *x, int *y, int *w, int *h) {
  switch (mode) {
    case 0: *x = 0; *y = 0; *w = 320; *h = 200; return true;
    case 1: *x = 0; *y = 40; *w = 640; *h = 480; return true;
    case 2: *x = 0; *y = 40; *w = 640; *h = 400; return true;
    case 3: *x = 32; *y = 84; *w = 960; *h = 600; return true;
    default: return false;
  }
}

void present_frame(const uint8_t *picture) {
  int px, py, pw, ph;
  if (!picture_placement(video_mode, &px, &py, &pw, &ph)) return;
  if (keep_presented_frame) {
    memcpy(presented_frame, picture, PICTURE_SIZE);
    frame_presented = true;
  }
  if (!screen_surface) return;
  if (screen_surface->format->BitsPerPixel != 8 && picture != staged_picture) {
    memcpy(staged_picture, picture, PICTURE_SIZE);
    picture_staged = true;
  }
  draw_picture(picture);
  display_changed = true;
}

void refresh_display() {
  if (!screen_surface) return;
  bool own_palette = screen_surface->format->BitsPerPixel == 8;
  if (!own_palette && colors_changed && picture_staged) draw_picture(staged_picture);
  if (display_changed) SDL_Flip(screen_surface);
  display_changed = false;
}

void close_video() {
  screen_colors_output = nullptr;
  screen_surface = nullptr;
  picture_staged = false;
}

void toggle_full_screen() {
  if (screen_surface) SDL_WM_ToggleFullScreen(screen_surface);
}
