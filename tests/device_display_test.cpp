#include "device/display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(Palette, FadeScalesEveryComponent) {
  uint8_t palette[768];
  for (int i = 0; i < 768; ++i) palette[i] = (uint8_t)(i % 256);
  palette[0] = 255;
  struct Row {
    int level;
    int index;  // component index into the palette
    uint8_t expected;
  } rows[] = {{0, 0, 0}, {0, 700, 0}, {32, 0, 255}, {32, 700, 700 % 256}, {1, 0, 7},
              {16, 0, 127}, {16, 301, 45 / 2}, {31, 0, 247}};
  for (const Row &r : rows) {
    build_screen_colors(palette, r.level);
    EXPECT_EQ(screen_colors[r.index / 3][r.index % 3], r.expected) << r.level << " " << r.index;
    EXPECT_EQ(screen_colors[r.index / 3][3], 4);
  }
}

TEST(Copies, OneToOneAndDoubled) {
  std::vector<uint8_t> src(64000);
  for (int i = 0; i < 64000; ++i) src[i] = (uint8_t)(i * 31 + i / 320);
  const unsigned pitch = 640;
  std::vector<uint8_t> one(pitch * 200, 0x77), two(pitch * 480, 0);
  copy_picture_1x(one.data(), src.data(), pitch);
  copy_picture_2x(two.data(), src.data(), pitch);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(one[y * pitch + x], src[y * 320 + x]);
      ASSERT_EQ(one[y * pitch + 320 + x], 0x77);  // beyond the picture untouched
      ASSERT_EQ(two[2 * y * pitch + 2 * x], src[y * 320 + x]);
      ASSERT_EQ(two[2 * y * pitch + 2 * x + 1], src[y * 320 + x]);
      ASSERT_EQ(two[(2 * y + 1) * pitch + 2 * x], 0);  // blank line kept
    }
}

TEST(Placement, PictureSitsWhereThePointerMappingExpects) {
  struct Row {
    int mode;
    bool ok;
    int x, y, w, h;
  } rows[] = {{0, true, 0, 0, 320, 200}, {1, true, 0, 40, 640, 480}, {2, true, 0, 40, 640, 400},
              {3, true, 32, 84, 960, 600}, {4, false, 0, 0, 0, 0}, {-1, false, 0, 0, 0, 0}};
  for (const Row &r : rows) {
    int x = 0, y = 0, w = 0, h = 0;
    EXPECT_EQ(picture_placement(r.mode, &x, &y, &w, &h), r.ok);
    if (r.ok) {
      EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{r.x, r.y, r.w, r.h}));
    }
  }
}

}  // namespace

#include <SDL/SDL.h>

#include <cstdlib>
#include <random>

#include "device/window.h"
#include "shell/config.h"

namespace {

// Opens a dummy display of the size of `mode` (or w x h) with `bits` per pixel, as
// setup_video does.
bool open_display(int mode, int bits, int w = 0, int h = 0) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_Init(SDL_INIT_VIDEO) < 0) return false;
  static const int mode_w[] = {320, 640, 640, 1024}, mode_h[] = {200, 480, 480, 768};
  video_mode = mode;
  screen_width = w > 0 ? w : mode_w[mode];
  screen_height = h > 0 ? h : mode_h[mode];
  screen_surface = SDL_SetVideoMode(screen_width, screen_height, bits, SDL_DOUBLEBUF);
  if (!screen_surface) return false;
  screen_colors_output = upload_colors_to_surfaces;  // as setup_video hands them over
  // A palette of distinct colours, so every index shows as its own colour.
  uint8_t palette[768];
  for (int i = 0; i < 256; ++i) {
    palette[3 * i] = (uint8_t)i;
    palette[3 * i + 1] = (uint8_t)(255 - i);
    palette[3 * i + 2] = (uint8_t)(i ^ 0x5A);
  }
  set_palette(palette);
  SDL_FillRect(screen_surface, nullptr, SDL_MapRGB(screen_surface->format, 1, 2, 3));
  return true;
}

void close_display() {
  screen_colors_output = nullptr;
  screen_surface = nullptr;
  video_mode = 0;
}

uint32_t pixel(int x, int y) {
  SDL_Surface *s = screen_surface;
  const uint8_t *p = static_cast<const uint8_t *>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  uint32_t v = 0;
  memcpy(&v, p, s->format->BytesPerPixel);
  return v;
}

TEST(Present, PictureLandsWhereEachModePlacesIt) {
  for (int i = 0; i < 64000; ++i) frame_buffer[i] = (uint8_t)(1 + (i % 320) % 100);
  frame_buffer[0] = 200;
  struct Row {
    int mode;
    int x, y;        // display point
    uint32_t index;  // expected palette index there
  } rows[] = {
      {0, 0, 0, 200},   {0, 319, 199, 1 + 319 % 100},
      {1, 0, 40, 200},  {1, 1, 40, 200}, {1, 0, 41, 0}, {1, 2 * 5, 40 + 2 * 7, 6}, {1, 2 * 5, 41 + 2 * 7, 0},
      {2, 0, 40, 200},  {2, 1, 41, 200}, {2, 639, 439, 1 + 319 % 100},
      {3, 32, 84, 200}, {3, 34, 86, 200}, {3, 35, 84, 2}, {3, 991, 683, 1 + 319 % 100},
  };
  for (const Row &r : rows) {
    ASSERT_TRUE(open_display(r.mode, 8)) << SDL_GetError();
    present_frame(frame_buffer);
    EXPECT_EQ(pixel(r.x, r.y), r.index) << "mode " << r.mode << " at " << r.x << "," << r.y;
    close_display();
  }
  // Outside the picture the display is never drawn; mode 4 draws nothing at all.
  ASSERT_TRUE(open_display(3, 8));
  uint32_t border = pixel(0, 0);
  present_frame(frame_buffer);
  EXPECT_EQ(pixel(0, 0), border);
  EXPECT_EQ(pixel(31, 100), border);
  video_mode = 4;
  SDL_FillRect(screen_surface, nullptr, 7);
  present_frame(frame_buffer);
  EXPECT_EQ(pixel(500, 400), 7u);
  close_display();
}

// On a display of 16, 24 or 32 bits, every mode shows at every point the colour of the
// index the 8-bit display shows there (the look-up done with the enlargement gives the
// same picture), and leaves the rest of the display as it was. 4-byte pixels are drawn
// every way a processor may take, on displays of the mode's size and on displays that cut
// the picture off at the right and mid-way through a source row at the bottom.
TEST(Present, TrueColourDisplaysShowTheColoursOfThe8BitPicture) {
  struct Way {
    const char *name;
    int bits;
    bool plain, no_avx2;
  } ways[] = {{"16 bits", 16, false, false},
              {"24 bits", 24, false, false},
              {"32 bits, fastest way", 32, false, false},
              {"32 bits, AVX2 colour picking", 32, true, false},
              {"32 bits, one pixel pair at a time", 32, true, true}};
  struct Display {
    int mode, w, h;  // 0 x 0: the mode's own size
  } displays[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {2, 630, 437}, {3, 900, 610}};
  std::mt19937 rng(11);
  std::vector<uint8_t> art(64000), noise(64000);
  for (int i = 0; i < 64000; ++i) {
    art[(size_t)i] = (uint8_t)(i % 7 == 0 ? rng() : (i / 320 / 9 * 37 + i % 320 / 13));
    noise[(size_t)i] = (uint8_t)(rng() % 2 ? 40 : 41);  // the enlargers' rules fire everywhere
  }
  for (const std::vector<uint8_t> *picture : {&art, &noise}) {
    memcpy(frame_buffer, picture->data(), 64000);
    for (const Display &d : displays) {
      ASSERT_TRUE(open_display(d.mode, 8)) << SDL_GetError();
      present_frame(frame_buffer);
      const int full_w = screen_width;
      std::vector<uint32_t> indices((size_t)screen_width * screen_height);
      for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) indices[(size_t)y * screen_width + x] = pixel(x, y);
      close_display();
      for (const Way &way : ways) {
        display_force_plain = way.plain;
        display_force_no_avx2 = way.no_avx2;
        ASSERT_TRUE(open_display(d.mode, way.bits, d.w, d.h)) << SDL_GetError();
        ASSERT_EQ(screen_surface->format->BitsPerPixel, way.bits);
        const uint32_t border = SDL_MapRGB(screen_surface->format, 1, 2, 3);
        int px, py, pw, ph;
        ASSERT_TRUE(picture_placement(d.mode, &px, &py, &pw, &ph));
        present_frame(frame_buffer);
        for (int y = 0; y < screen_height; ++y)
          for (int x = 0; x < screen_width; ++x) {
            const uint32_t index = indices[(size_t)y * full_w + x];
            const bool inside = x >= px && x < px + pw && y >= py && y < py + ph;
            const uint32_t want = inside ? SDL_MapRGB(screen_surface->format, screen_colors[index][0],
                                                      screen_colors[index][1], screen_colors[index][2])
                                         : border;
            ASSERT_EQ(pixel(x, y), want) << "mode " << d.mode << " on " << screen_width << " x " << screen_height
                                         << ", " << way.name << ", at " << x << "," << y;
          }
        close_display();
      }
    }
  }
  display_force_plain = false;
  display_force_no_avx2 = false;
}

// On a display without a palette (32 bits per pixel, as an X window usually is) the
// colours are taken at the blit: a palette-only fade must blit the picture again.
TEST(Present, PaletteOnlyFadeShowsOnADisplayWithoutAPalette) {
  ASSERT_TRUE(open_display(0, 32)) << SDL_GetError();
  ASSERT_EQ(screen_surface->format->BytesPerPixel, 4);
  memset(frame_buffer, 9, sizeof frame_buffer);
  uint8_t palette[768] = {};
  palette[27] = 255, palette[28] = 128, palette[29] = 64;
  fade_palette(palette, 0);
  present_frame(frame_buffer);
  refresh_display();
  EXPECT_EQ(pixel(10, 10), SDL_MapRGB(screen_surface->format, 0, 0, 0));
  fade_palette(palette, 32);  // no new present: only the colours change
  refresh_display();
  EXPECT_EQ(pixel(10, 10), SDL_MapRGB(screen_surface->format, 255, 128, 64));
  close_display();
}

}  // namespace
