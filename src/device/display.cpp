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
  } else {
    static uint8_t band[BAND_ROWS * 3][BAND_WIDTH];
    for (int y0 = 0; y0 < PICTURE_HEIGHT && y0 * factor < visible_h; y0 += BAND_ROWS) {
      const int n = y0 + BAND_ROWS <= PICTURE_HEIGHT ? BAND_ROWS : PICTURE_HEIGHT - y0;
      stage_rows(video_mode, picture, y0, n, band[0], BAND_WIDTH);
      for (int k = 0; k < n * factor && y0 * factor + k < visible_h; ++k) {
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
