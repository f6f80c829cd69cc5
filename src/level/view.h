// The playfield view: the level geometry used every frame, the 256 x 200 parallax view
// with the panel beside it, the water drawn into the background layer, scrolling and
// the shrunken overview shown before play.
#pragma once
#include <cstdint>

#include "level/water.h"

constexpr int VIEW_WIDTH = 256;
constexpr int VIEW_HEIGHT = 200;
constexpr int MAX_LEVEL_ROWS = 1024;
// The row tables cover map rows 0..1024: a drop on the last row looks one row below it.
constexpr int ROW_TABLE_SIZE = MAX_LEVEL_ROWS + 1;
constexpr int DECOR_TOP_MARGIN = 33;     // rows above picture row 0 in sdecor, mask, schoc
constexpr int DECOR_BOTTOM_MARGIN = 32;  // rows below the last picture row
constexpr int DECOR_SIDE_MARGIN = 32;    // spare columns at the end of every decor row
constexpr int SCHOC_SIDE_MARGIN = 16;    // solid cells at the end of every collision row
constexpr int UNDER_MARGIN = 32;         // spare columns and rows of the background buffers
constexpr int DECOR_LAYER_ROWS = MAX_LEVEL_ROWS + DECOR_TOP_MARGIN + DECOR_BOTTOM_MARGIN;

// View origin: the level pixel shown at the top-left of the view.
extern int view_x;
extern int view_y;

// Level geometry, recorded by setup_view_geometry and valid until the next level.
extern int level_w, level_h;   // W, H: decor picture size in pixels
extern int under_w, under_h;   // UW, UH: background picture size in pixels
extern int decor_stride;       // W + 32
extern int under_stride;       // UW + 32
extern int schoc_stride;       // W/2 + 16
extern int park_x;             // W/2 + 10: column of the parking cell (park_x, 10)
extern int32_t view_ratio_x;   // 16.16 background/decor scroll ratio (0 if UW = 256)
extern int32_t view_ratio_y;   // (0 if UH = 200)
extern int32_t schoc_rows[ROW_TABLE_SIZE];  // i * schoc_stride
extern int32_t under_rows[ROW_TABLE_SIZE];  // i * under_stride
extern uint8_t *decor_base;    // picture row 0 inside sdecor
extern uint8_t *mask_base;     // picture row 0 inside sdecor_mask
extern uint8_t *schoc_base;    // map row 0 inside schoc

// The cell code at collision column x, map row y (the margins above and below the map
// included), or solid hard rock for a place outside the map or before a level is set up.
int collision_cell(int x, int y);

// Records the geometry of a W x H decor and a UW x UH background for the buffers of
// level_setup.h (under, under_grey, under_work, sdecor, sdecor_mask, schoc, desktop),
// resets the view to (0, 0), empties the water restore list and the save stack.
void setup_view_geometry(int w, int h, int uw, int uh);

// What the view knows of each 32-pixel stretch of a decor row: whether it holds pixels of
// colour 0 (shown as background where the mask is 0xFF), pixels of other colours (shown as
// decor where the mask is 0x00), and pixels whose mask is not the one their colour gives
// (anything else, such as an opaque pixel of colour 0). compose_view reads only the
// background where a stretch holds nothing but colour 0, only the decor where it holds
// none, and the mask only where a pixel has an odd mask. What it knows may say more than
// the layers hold (that only costs time), never less: whoever writes the layers (sdecor and
// sdecor_mask) reports the kinds of pixel it wrote with mark_decor_written, `rows` rows of
// `width` pixels from mask_at (in sdecor_mask; the same place in sdecor), rows
// decor_stride apart. Putting back pixels that were there before needs no report.
// scan_decor_rows learns the whole layers anew (level set-up does it; so must whoever fills
// the layers another way); decor_kinds_cover_layers tells whether what the view knows
// still covers what the layers hold.
constexpr uint8_t DECOR_HAS_CLEAR = 1;     // a pixel of colour 0
constexpr uint8_t DECOR_HAS_OPAQUE = 2;    // a pixel of another colour
constexpr uint8_t DECOR_HAS_ODD_MASK = 4;  // a mask other than 0xFF over 0, 0x00 over others
constexpr uint8_t DECOR_HAS_ANY = 7;
inline uint8_t decor_pixel_kind(uint8_t colour, uint8_t mask) {
  const uint8_t own_mask = colour == 0 ? 0xFF : 0x00;
  return uint8_t((colour == 0 ? DECOR_HAS_CLEAR : DECOR_HAS_OPAQUE) | (mask != own_mask ? DECOR_HAS_ODD_MASK : 0));
}
void mark_decor_written(const uint8_t *mask_at, int rows, int width, uint8_t kinds);
void scan_decor_rows();
bool decor_kinds_cover_layers();

// Background origin that goes with a view origin.
int background_x(int vx);
int background_y(int vy);

// Writes 200 rows of 320 pixels: the view at (vx, vy) in columns 0..255 and the panel
// (desktop columns 256..319) beside it. A view origin outside 0..W-256, 0..H-200 is
// clamped first.
void compose_view(int vx, int vy, uint8_t *dst, int pitch);

// Paints the first `count` drops that lie in or just beside the view into under_work in
// water shades, remembering where; erase_water(count) puts the background back.
void draw_water(const Drop *table, int count, int vx, int vy);
void erase_water(int count);

// One scroll step: arrow keys move 6 pixels (right beats left, down beats up); with no
// arrow key held the pointer at the screen edge (x <= 5, x >= 314, y <= 5, y >= 194)
// scrolls. The view stays within the level. scroll_view reads the key flags of the main
// loop; scroll_view_with takes them as arguments.
void scroll_view(int buttons, int x, int y);
void scroll_view_with(int left, int right, int up, int down, int x, int y);

// The whole level shrunk to w x h pixels at dst inside a 320-pixel-wide picture: the
// background stretched over the rectangle, the decor's non-zero pixels over it.
void draw_overview(uint8_t *dst, int w, int h);

// The whole level shrunk to w x h pixels at dst (rows 320 apart) as the view shows it now:
// the background with the water painted into it (where the view has drawn water) and the
// decor over it.
void draw_level_map(uint8_t *dst, int w, int h);
// Moves the view so that level pixel (x, y) is at its middle, as far as the level allows.
void centre_view_on(int x, int y);

// The same for the part of the level at (ax, ay), aw x ah level pixels (the background's
// matching part stretched under it). The whole level is (0, 0, W, H).
void draw_overview_area(uint8_t *dst, int w, int h, int ax, int ay, int aw, int ah);

// The part of a level the overview shows: the whole level, unless its sources and drains
// (level pixels, `count` points) lie within a part that, shown instead, comes out at least
// twice as large; that part (with a margin round them, at the screen's proportions and at
// least a screen in size) is then shown.
struct LevelArea { int x, y, w, h; };
LevelArea overview_area(int level_width, int level_height, const int (*points)[2], int count);

// Where the overview goes in the 320 x 200 frame picture for a W x H level.
struct OverviewRect { int x, y, w, h; };
OverviewRect overview_rect(int w, int h);
