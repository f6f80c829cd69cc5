// Page screens: the three page buffers shared by the about page, the records page and name
// entry, the scrolling page frame with its drop shadow, and the about page itself.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int PAGE_WIDTH = 320;
constexpr int PAGE_HEIGHT = 200;
constexpr size_t PAGE_BYTES = static_cast<size_t>(PAGE_WIDTH) * PAGE_HEIGHT;  // 64000
constexpr int PAGE_TOP_ROWS = 10;      // zero rows above the about picture: the shadow's look-back
constexpr int ABOUT_MIN_HEIGHT = 210;  // shortest about picture that fills a screen
constexpr int ABOUT_MAX_HEIGHT = 65536;  // tallest picture a PCX header can describe
constexpr int PAGE_SCROLL_MIN = 10;
constexpr int SHADOW_LOOK_BACK = 6 * PAGE_WIDTH + 6;  // 1926: the shadow falls 6 right, 6 down

// What a page opener reports.
enum PageOpenResult {
  PAGE_OPEN_FAILED = -1,  // the page cannot be shown (message on stderr): go back to the menu
  PAGE_OPEN_RETRY = 0,    // allocation failure (message box shown): try again next frame
  PAGE_OPEN_OK = 1,
};

extern uint8_t *page_background;  // 320 x 200, the screen's background
extern uint8_t *page_shade;       // 320 x 200, the background moved to the shade colours
extern uint8_t *page_content;     // the tall page, the glyphs of name entry
extern size_t page_content_bytes;
extern int page_scroll_limit;  // upper scroll limit of the open page

// Releases the three page buffers; harmless when they are already released.
void free_page_buffers();

// Opens the about page: background_path (colours 0..31) behind content_path, a picture 320
// wide and at least 210 rows high (colours 64..255). PAGE_OPEN_FAILED when that picture is
// missing, too short or of another width.
int about_page_open(const char *background_path, const char *content_path);
// One frame of the about page into dst; returns the scroll position after clamping.
float about_page_draw(uint8_t *dst, float fade, float scroll);

// ---- shared by the page screens ----
// The scroll clamped to PAGE_SCROLL_MIN .. upper by its integer part: below 10 gives 10.0,
// beyond upper gives upper; a value in range comes back unchanged.
float clamp_page_scroll(float scroll, int upper);
// The scrolling page frame: fades current_palette when 0 <= fade <= 32, clamps scroll to
// upper, lays the background, the shadow and the content from the clamped row.
float draw_scrolling_page(uint8_t *dst, float fade, float scroll, int upper);
// The composition alone: background, then the shade wherever the content 6 rows up and 6
// columns left is not 0, then the content from `row` with 0 transparent. content must hold
// rows from row - 7 to row + 199 (row >= 7).
void compose_page(uint8_t *dst, const uint8_t *background, const uint8_t *shade,
                  const uint8_t *content, int row);
// shade[i] = background[i] + 32 (modulo 256) over count bytes.
void make_shade(uint8_t *shade, const uint8_t *background, size_t count);
// Colours 32..63 of current_palette become colours 0..31 at half brightness, the colours
// make_shade moves the background to.
void set_shaded_colours();
// Loads a picture of the given width and at most max_rows rows into dst (and its palette),
// refusing with a message on stderr one of another width or taller, which would not fit.
// Returns 1 when loaded, 0 when the file is missing (dst and palette untouched), -1 when
// refused.
int load_picture_checked(const char *path, uint8_t *dst, uint8_t *palette, int width, int max_rows);
// The allocation failure of a page or the menu: the "ERROR" box "allocation menu impossible".
void report_menu_allocation_failure();
