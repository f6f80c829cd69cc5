// The 320x200 frame buffer every screen draws into, the palette uploads and fades, and
// the presentation of the frame on the display at the size the Video setting chooses.
#pragma once
#include <cstdint>

struct SDL_Surface;

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;
constexpr int PICTURE_SIZE = PICTURE_WIDTH * PICTURE_HEIGHT;

extern uint8_t frame_buffer[PICTURE_SIZE];  // one palette index per pixel, 320 per row
extern uint8_t current_palette[768];        // 256 x (red, green, blue), 0..255
// The colour table last handed to SDL: {r, g, b, 4} per entry (the layout of SDL_Color).
// Level code may write it directly and call upload_screen_colors().
extern uint8_t screen_colors[256][4];

// Display globals, set by setup_video (shell/startup.h).
extern int screen_width;
extern int screen_height;
extern uint32_t video_flags;
extern SDL_Surface *screen_surface;
// Forgets the display (before SDL_Quit, which closes it).
void close_video();

// Uploads `palette` (768 bytes) to the display (and keeps the colours for drawing the
// picture on a display without a palette).
void set_palette(const uint8_t *palette);
// Uploads `palette` scaled by level/32 (0 = black, 32 = unchanged): c * level >> 5.
void fade_palette(const uint8_t *palette, int level);
// Uploads screen_colors as it stands.
void upload_screen_colors();
// Fills screen_colors from `palette` scaled by level (no upload); used by the two above.
void build_screen_colors(const uint8_t *palette, int level);

// Draws `picture` (320x200 packed) onto screen_surface at the place and size video_mode
// gives: on an 8-bit display the enlarged picture is written straight into its pixels, on
// a display of 16, 24 or 32 bits the palette look-up is done with the enlargement, a band
// of rows at a time. Does not flip. Does nothing for a video_mode outside 0..3 or before
// the display exists.
void present_frame(const uint8_t *picture);

// The copy of the last presented picture, kept for replays that save or hash frames
// (only while keep_presented_frame is set, decided once at start-up).
extern bool keep_presented_frame;
extern uint8_t presented_frame[PICTURE_SIZE];
extern uint8_t presented_colors[256][4];  // screen_colors at the time of the last flip
extern bool frame_presented;              // a picture was presented since start-up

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

// Set by tests and benchmarks to convert 4-byte pixels the plain way on a processor that
// has AVX-512 byte permutes (the game never sets it).
extern bool display_force_plain;

// Picture placement on the display by mode: position of the picture and the size of the
// rectangle drawn. Returns false for a mode outside 0..3.
bool picture_placement(int mode, int *x, int *y, int *w, int *h);

// F9: saves the picture as shown, with the colours last uploaded (also half way through a
// fade), as the next free shotN.bmp.
void save_shown_screenshot();
// Alt+Return: window <-> full screen.
void toggle_full_screen();
