// The 320x200 frame buffer every screen draws into and its colour table: the palette
// uploads and fades, and the copy of the presented frame that tests hash or save. The
// display (device/display.h) shows them; without one they are plain memory.
#pragma once
#include <cstdint>

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;
constexpr int PICTURE_SIZE = PICTURE_WIDTH * PICTURE_HEIGHT;

extern uint8_t frame_buffer[PICTURE_SIZE];  // one palette index per pixel, 320 per row; 64-byte aligned
extern uint8_t current_palette[768];        // 256 x (red, green, blue), 0..255
// The colour table last handed to the display: {r, g, b, 4} per entry (the layout of
// SDL_Color). Level code may write it directly and call upload_screen_colors().
extern uint8_t screen_colors[256][4];
// Where uploads go: set by the display while it is open, else null (nothing to show on).
extern void (*screen_colors_output)();

// Sets `count` colours of current_palette from `first` on to `rgb` (3 x count bytes),
// without an upload.
void set_palette_colours(int first, const uint8_t *rgb, int count);
// The display hands its upload over while it is open and takes it back (null) on closing.
void set_screen_colors_output(void (*output)());
// Uploads `palette` (768 bytes) to the display.
void set_palette(const uint8_t *palette);
// Uploads `palette` scaled by level/32 (0 = black, 32 = unchanged): c * level >> 5.
void fade_palette(const uint8_t *palette, int level);
// Uploads screen_colors as it stands.
void upload_screen_colors();
// Fills screen_colors from `palette` scaled by level (no upload); used by the two above.
void build_screen_colors(const uint8_t *palette, int level);

// The copy of the last presented picture, kept for replays that save or hash frames
// (only while keep_presented_frame is set, decided once at start-up).
extern bool keep_presented_frame;
extern uint8_t presented_frame[PICTURE_SIZE];
extern uint8_t presented_colors[256][4];  // screen_colors at the time of the last flip
extern bool frame_presented;              // a picture was presented since start-up
// Whether presented pictures are kept from now on.
void keep_presented_frames(bool keep);
// The display shows `picture` (320 x 200): kept as presented_frame when pictures are kept.
void note_presented_frame(const uint8_t *picture);

// F9: saves the picture as shown, with the colours last uploaded (also half way through a
// fade), as the next free shotN.bmp.
void save_shown_screenshot();
