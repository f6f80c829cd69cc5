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
// Forgets the display (before SDL_Quit, which closes it).
void close_video();

// Hands screen_colors to the display (its screen_colors_output while open), and keeps the
// colours for drawing the picture on a display without a palette.
void upload_colors_to_surfaces();

// Draws `picture` (320x200 packed) onto screen_surface at the place and size video_mode
// gives: on an 8-bit display the enlarged picture is written straight into its pixels, on
// a display of 16, 24 or 32 bits the palette look-up is done with the enlargement, a band
// of rows at a time. Does not flip. Does nothing for a video_mode outside 0..3 or before
// the display exists.
void present_frame(const uint8_t *picture);

// Shows the frame: called by the main loop once per frame in place of a bare flip.
// On a display without a palette of its own (a 32-bit window) a palette upload since the
// picture was last drawn is applied by drawing the last presented picture again with the
// new colours, so palette-only fades show.
// The flip is skipped when nothing was presented or uploaded since the last one: the
// picture on the display is then already the right one.
void refresh_display();

// Row r of the 320x200 source to dst + r * pitch.
void copy_picture_1x(uint8_t *dst, const uint8_t *src, unsigned pitch);
// Row r of the source, every pixel doubled across, to dst + 2r * pitch (640 bytes);
// rows 2r + 1 are not written.
void copy_picture_2x(uint8_t *dst, const uint8_t *src, unsigned pitch);
// The same for the first `rows` rows of src.
void copy_picture_2x_rows(uint8_t *dst, const uint8_t *src, unsigned pitch, int rows);

// Set by tests and benchmarks to draw 4-byte pixels without the AVX-512 byte permutes on
// a processor that has them (the game never sets it).
extern bool display_force_plain;
// Set by tests and benchmarks to draw them without AVX2 as well (one pixel pair at a time)
// on a processor that has it, together with display_force_plain (the game never sets it).
extern bool display_force_no_avx2;

// Picture placement on the display by mode: position of the picture and the size of the
// rectangle drawn. Returns false for a mode outside 0..3.
bool picture_placement(int mode, int *x, int *y, int *w, int *h);

// Alt+Return: window <-> full screen.
void toggle_full_screen();
