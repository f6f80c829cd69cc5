// The 320x200 frame buffer every screen draws into and its colour table: the palette
// uploads and fades, and the copy of the presented frame that tests hash or save.
#include "shell/frame.h"

#include <cstring>

#include "video/screenshot.h"

alignas(64) uint8_t frame_buffer[PICTURE_SIZE];
uint8_t current_palette[768];
uint8_t screen_colors[256][4];
void (*screen_colors_output)() = nullptr;

bool keep_presented_frame = false;
uint8_t presented_frame[PICTURE_SIZE];
uint8_t presented_colors[256][4];
bool frame_presented = false;

void build_screen_colors(const uint8_t *palette, int level) {
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c)
      screen_colors[i][c] = (uint8_t)(((uint32_t)palette[3 * i + c] * (uint32_t)level) >> 5);
    screen_colors[i][3] = 4;
  }
}

void upload_screen_colors() {
  if (screen_colors_output) screen_colors_output();
}

void set_palette_colours(int first, const uint8_t *rgb, int count) {
  std::memcpy(current_palette + first * 3, rgb, static_cast<size_t>(count) * 3);
}

void set_screen_colors_output(void (*output)()) { screen_colors_output = output; }

void keep_presented_frames(bool keep) { keep_presented_frame = keep; }

void note_presented_frame(const uint8_t *picture) {
  if (!keep_presented_frame) return;
  std::memcpy(presented_frame, picture, PICTURE_SIZE);
  frame_presented = true;
}

void set_palette(const uint8_t *palette) {
  build_screen_colors(palette, 32);
  upload_screen_colors();
}

void fade_palette(const uint8_t *palette, int level) {
  build_screen_colors(palette, level);
  upload_screen_colors();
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

