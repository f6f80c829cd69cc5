// The display: the window's surfaces, the palette uploaded to them, and the presentation of
// the frame (shell/frame.h) at the size the Video setting chooses.
#pragma once
#include <cstdint>

#include "shell/frame.h"

struct SDL_Surface;

// Display globals, set by setup_video (device/window.h).
extern int screen_width;
extern int screen_height;
extern uint32_t video_flags;
extern SDL_Surface *screen_surface;
extern SDL_Surface *scale_surface;
// Frees the staging surface and forgets the display (before SDL_Quit, which closes it).
void close_video();

// Hands screen_colors to both surfaces (the display's screen_colors_output while open).
void upload_colors_to_surfaces();

// Stages `picture` (320x200 packed) into scale_surface by video_mode and blits it onto
// screen_surface. Does not flip. Does nothing for a video_mode outside 0..3 or before
// the display exists.
void present_frame(const uint8_t *picture);

// Shows the frame: called by the main loop once per frame in place of a bare flip.
// On a display without a palette of its own (a 32-bit window) a palette upload since the
// last blit is applied by blitting the staged picture again, so palette-only fades show.
// The flip is skipped when nothing was presented or uploaded since the last one: the
// picture on the display is then already the right one.
void refresh_display();

// Row r of the 320x200 source to dst + r * pitch.
void copy_picture_1x(uint8_t *dst, const uint8_t *src, unsigned pitch);
// Row r of the source, every pixel doubled across, to dst + 2r * pitch (640 bytes);
// rows 2r + 1 are not written.
void copy_picture_2x(uint8_t *dst, const uint8_t *src, unsigned pitch);

// Picture placement on the display by mode: position of the staged picture and the
// size of the rectangle blitted. Returns false for a mode outside 0..3.
bool picture_placement(int mode, int *x, int *y, int *w, int *h);

// Alt+Return: window <-> full screen.
void toggle_full_screen();
