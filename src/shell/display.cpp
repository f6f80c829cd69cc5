// The 320x200 frame buffer every screen draws into, the palette uploads and fades, and
// the presentation of the frame on the display at the size the Video setting chooses.
#include "shell/display.h"

#include <SDL/SDL.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "shell/config.h"
#include "video/scalers.h"
#include "video/screenshot.h"

uint8_t frame_buffer[PICTURE_SIZE];
uint8_t current_palette[768];
uint8_t screen_colors[256][4];

int screen_width = 0;
int screen_height = 0;
uint32_t video_flags = 0;
SDL_Surface *screen_surface = nullptr;
SDL_Surface *scale_surface = nullptr;

bool keep_presented_frame = false;
uint8_t presented_frame[PICTURE_SIZE];
uint8_t presented_colors[256][4];
bool frame_presented = false;

namespace {
bool display_changed = false;  // something was presented or uploaded since the last flip
bool colors_changed = false;   // a palette upload since the last blit to the display
bool picture_staged = false;   // scale_surface holds a presented picture

void blit_staged() {
  int px, py, pw, ph;
  if (!picture_placement(video_mode, &px, &py, &pw, &ph)) return;
  SDL_Rect src = {0, 0, (Uint16)pw, (Uint16)ph};
  SDL_Rect dst = {(Sint16)px, (Sint16)py, (Uint16)pw, (Uint16)ph};
  SDL_BlitSurface(scale_surface, &src, screen_surface, &dst);
  colors_changed = false;
}
}  // namespace

static_assert(sizeof(SDL_Color) == 4, "screen_colors is laid out as SDL_Color");

void build_screen_colors(const uint8_t *palette, int level) {
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c)
      screen_colors[i][c] = (uint8_t)(((uint32_t)palette[3 * i + c] * (uint32_t)level) >> 5);
    screen_colors[i][3] = 4;
  }
}

void upload_screen_colors() {
  SDL_Color *colors = reinterpret_cast<SDL_Color *>(screen_colors);
  if (screen_surface) SDL_SetPalette(screen_surface, SDL_LOGPAL | SDL_PHYSPAL, colors, 0, 256);
  if (scale_surface) SDL_SetPalette(scale_surface, SDL_LOGPAL | SDL_PHYSPAL, colors, 0, 256);
  display_changed = true;
  colors_changed = true;
}

void set_palette(const uint8_t *palette) {
  build_screen_colors(palette, 32);
  upload_screen_colors();
}

void fade_palette(const uint8_t *palette, int level) {
  build_screen_colors(palette, level);
  upload_screen_colors();
}

void copy_picture_1x(uint8_t *dst, const uint8_t *src, unsigned pitch) {
  for (int r = 0; r < PICTURE_HEIGHT; ++r)
    memcpy(dst + (size_t)r * pitch, src + r * PICTURE_WIDTH, PICTURE_WIDTH);
}

void copy_picture_2x(uint8_t *dst, const uint8_t *src, unsigned pitch) {
  for (int r = 0; r < PICTURE_HEIGHT; ++r) {
    const uint8_t *s = src + r * PICTURE_WIDTH;
    uint8_t *d = dst + (size_t)2 * r * pitch;
#if defined(__SSE2__)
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
  if (!scale_surface || !screen_surface) return;
  if (SDL_MUSTLOCK(scale_surface) && SDL_LockSurface(scale_surface) < 0) return;
  uint8_t *pixels = static_cast<uint8_t *>(scale_surface->pixels);
  unsigned pitch = scale_surface->pitch;
  switch (video_mode) {
    case 0: copy_picture_1x(pixels, picture, pitch); break;
    case 1: copy_picture_2x(pixels, picture, pitch); break;
    case 2: scale_picture(2, pixels, pitch, picture, 320, 1, 320, 200); break;
    case 3: scale_picture(3, pixels, pitch, picture, 320, 1, 320, 200); break;
  }
  if (SDL_MUSTLOCK(scale_surface)) SDL_UnlockSurface(scale_surface);
  blit_staged();
  picture_staged = true;
  display_changed = true;
}

void refresh_display() {
  if (!screen_surface) return;
  bool own_palette = screen_surface->format->BitsPerPixel == 8;
  if (!own_palette && colors_changed && picture_staged) blit_staged();
  if (display_changed) SDL_Flip(screen_surface);
  display_changed = false;
}

void close_video() {
  if (scale_surface) SDL_FreeSurface(scale_surface);
  scale_surface = nullptr;
  screen_surface = nullptr;
  picture_staged = false;
}

// F9 saves the picture with the colours the display shows. The menu and the levels upload
// palettes of their own that current_palette does not follow, so a picture saved with
// current_palette came out in another screen's colours; the colour table last uploaded is
// what the player sees (also half way through a fade).
void save_shown_screenshot() {
  uint8_t shown[768];
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) shown[3 * i + c] = screen_colors[i][c];
  save_screenshot(frame_buffer, shown);
}

void toggle_full_screen() {
  if (screen_surface) SDL_WM_ToggleFullScreen(screen_surface);
}
