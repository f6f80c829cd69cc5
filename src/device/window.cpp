// The window and the devices: SDL started and stopped, the display opened with its caption
// and icon, and the hand-overs of the frame's colours, the effects and the message box.
#include "device/window.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>

#include "device/audio.h"
#include "device/display.h"
#include "device/message_box.h"
#include "shell/config.h"
#include "shell/pictures.h"

#ifndef RUNNEL_VERSION
#define RUNNEL_VERSION "0"
#endif

namespace {

constexpr const char *TITLE = "Runnel";

// The window icon: Graphics/icon.pcx (32 x 32, colour 0 transparent) from the data
// folder when present, else a water drop drawn here.
void set_window_icon() {
  static uint8_t pixels[32 * 32];
  static uint8_t palette[768];
  memset(pixels, 0, sizeof pixels);
  memset(palette, 0, sizeof palette);
  int32_t size[2] = {0, 0};
  bool from_file = read_pcx_size("Graphics\\icon.pcx", size) && size[0] == 32 && size[1] == 32 &&
                   load_pcx("Graphics\\icon.pcx", pixels, palette, 0, sizeof pixels);
  if (!from_file) {
    // A drop: a circle at the bottom narrowing to a point at the top, shaded from a light
    // blue at the upper left to a deep blue.
    for (int i = 1; i < 8; ++i) {
      palette[3 * i] = (uint8_t)(20 + 20 * (7 - i));
      palette[3 * i + 1] = (uint8_t)(80 + 20 * (7 - i));
      palette[3 * i + 2] = (uint8_t)(150 + 15 * (7 - i));
    }
    palette[3 * 8] = palette[3 * 8 + 1] = palette[3 * 8 + 2] = 255;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        double dx = x + 0.5 - 16, dy = y + 0.5 - 20;
        bool inside = dx * dx + dy * dy <= 10.5 * 10.5;
        if (!inside && y < 20 && y >= 2) {
          double half = 10.5 * (y - 2) / 18.0;
          inside = dx >= -half && dx <= half;
        }
        if (!inside) continue;
        double shade = (x + y) / 64.0 * 7.0;
        int c = 1 + (int)shade;
        pixels[y * 32 + x] = (uint8_t)(c > 7 ? 7 : c);
      }
    }
    for (int y = 17; y < 21; ++y) pixels[y * 32 + 11] = pixels[y * 32 + 12] = 8;
  }
  SDL_Surface *icon = SDL_CreateRGBSurfaceFrom(pixels, 32, 32, 8, 32, 0, 0, 0, 0);
  if (!icon) return;
  SDL_Color colors[256];
  for (int i = 0; i < 256; ++i)
    colors[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 0};
  SDL_SetColors(icon, colors, 0, 256);
  static uint8_t mask[32 * 4];
  memset(mask, 0, sizeof mask);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (pixels[y * 32 + x]) mask[y * 4 + x / 8] |= (uint8_t)(0x80 >> (x % 8));
  SDL_WM_SetIcon(icon, mask);
  SDL_FreeSurface(icon);
}

}  // namespace

int setup_video() {
  video_flags = SDL_DOUBLEBUF | SDL_ANYFORMAT;
  if (full_screen) video_flags |= SDL_FULLSCREEN;
  if (video_mode == 0) {
    screen_width = 320;
    screen_height = 200;
  } else if (video_mode == 1 || video_mode == 2) {
    screen_width = 640;
    screen_height = 480;
  } else {
    screen_width = 1024;
    screen_height = 768;
  }
  char caption[64];
  snprintf(caption, sizeof caption, "%s %s", TITLE, RUNNEL_VERSION);
  SDL_WM_SetCaption(caption, TITLE);
  set_window_icon();  // must come before the video mode is set
  screen_surface = SDL_SetVideoMode(screen_width, screen_height, 8, video_flags);
  if (!screen_surface) {
    char text[256];
    snprintf(text, sizeof text, "cannot open a %dx%d display: %s\n", screen_width, screen_height,
             SDL_GetError());
    show_message_box("Error", text);
    return 0;
  }
  SDL_ShowCursor(SDL_DISABLE);
  SDL_EnableUNICODE(1);
  set_screen_colors_output(upload_colors_to_surfaces);
  set_message_box_window(show_message_box_in_window);
  upload_colors_to_surfaces();  // the colours of the frame so far
  return 1;
}

bool start_platform(bool want_audio, bool *audio_open) {
  *audio_open = false;
  bool with_audio = want_audio;
  if (!with_audio || SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) < 0) {
    with_audio = false;
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
      printf("impossible d'initialiser SDL !!\n");
      fprintf(stderr, "runnel: %s\n", SDL_GetError());
      return false;
    }
  }
  *audio_open = with_audio && open_audio();
  return true;
}

void stop_platform() {
  shutdown_audio();
  set_message_box_window(nullptr);
  close_video();
  SDL_Quit();
}
