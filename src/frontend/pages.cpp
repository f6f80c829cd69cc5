// Page screens: the page buffers, the scrolling page frame with its soft drop shadow, and the
// about page, a tall picture scrolled over the about background.
#include "frontend/pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/pictures.h"
#include "device/display.h"
#include "shell/message_box.h"
#include "video/raster.h"

// Shows a 320 x 200 window onto a taller picture, built from three heap buffers held in globals.
// Opening the about page fills them and the palette: the background is meant for colours 0..31,
// its shade copy for 32..63, and the picture for 64..255. Each frame then clamps the scroll, takes
// a row from it and layers background, shade and content. Opening has to come first; without
// buffers a frame still fades and clamps but writes no pixels.
uint8_t *page_background = nullptr;
uint8_t *page_shade = nullptr;
uint8_t *page_content = nullptr;
size_t page_content_bytes = 0;
int page_scroll_limit = PAGE_SCROLL_MIN;

void free_page_buffers() {
  std::free(page_background);
  std::free(page_shade);
  std::free(page_content);
  // Null pointers make a second release harmless and make draw_scrolling_page skip the
  // composition.
  page_background = nullptr;
  page_shade = nullptr;
  page_content = nullptr;
  page_content_bytes = 0;
}

void report_menu_allocation_failure() { show_message_box("ERROR", "allocation menu impossible"); }

int load_picture_checked(const char *path, uint8_t *dst, uint8_t *palette, int width,
                         int max_rows) {
  int32_t size[2] = {-1, -1};
  read_pcx_size(path, size);
  if (size[0] == -1 && size[1] == -1) return 0;  // missing: the buffer keeps what it held
  if (size[0] != width || size[1] < 1 || size[1] > max_rows) {
    std::fprintf(stderr,
                 "picture %s is %d x %d; it must be %d wide and at most %d high: not loaded\n",
                 path, static_cast<int>(size[0]), static_cast<int>(size[1]), width, max_rows);
    return -1;
  }
  // A load that fails after the size check gives -1 too, like a refused size.
  return load_pcx(path, dst, palette, 0, static_cast<size_t>(width) * max_rows) ? 1 : -1;
}

void make_shade(uint8_t *shade, const uint8_t *background, size_t count) {
  // Background colour 5 becomes 37 and 31 becomes 63; a value of 32 or more would land outside the
  // shade block.
  for (size_t i = 0; i < count; i++) shade[i] = static_cast<uint8_t>(background[i] + 32);
}

float clamp_page_scroll(float scroll, int upper) {
  // By the integer part: anything below 10 (NaN included) is 10; from upper + 1 on, upper.
  if (!(scroll >= static_cast<float>(PAGE_SCROLL_MIN))) return static_cast<float>(PAGE_SCROLL_MIN);
  // With upper 300, 300.7 comes back unchanged because its row is still 300, while 301.0 becomes
  // 300.
  if (scroll >= static_cast<float>(upper) + 1.0f) return static_cast<float>(upper);
  return scroll;
}

void compose_page(uint8_t *dst, const uint8_t *background, const uint8_t *shade,
                  const uint8_t *content, int row) {
  copy_picture_1x(dst, background, PAGE_WIDTH);
  const uint8_t *top = content + static_cast<size_t>(row) * PAGE_WIDTH;
  // The shade goes down before the content, so glyphs cover their own shadow. At row 10 the mask
  // starts 3200 - 1926 = 1274 bytes in, at row 3, column 314: the six leftmost screen columns take
  // their mask from the right end of the row before.
  blit_masked(dst, shade, top - SHADOW_LOOK_BACK, PAGE_WIDTH, PAGE_HEIGHT);
  blit_transparent(dst, top, PAGE_WIDTH, PAGE_HEIGHT);
}

float draw_scrolling_page(uint8_t *dst, float fade, float scroll, int upper) {
  if (fade >= 0.0f && fade <= 32.0f) fade_palette(current_palette, static_cast<int>(fade));
  scroll = clamp_page_scroll(scroll, upper);
  // Only the row loses the fraction; the returned scroll keeps it, so a caller passing it back can
  // move less than a row per frame.
  int row = static_cast<int>(scroll);
  // Drawn only when the open page holds every row the frame reads.
  if (page_background && page_shade && page_content &&
      static_cast<size_t>(row + PAGE_HEIGHT) * PAGE_WIDTH <= page_content_bytes)
    compose_page(dst, page_background, page_shade, page_content, row);
  return scroll;
}

int about_page_open(const char *background_path, const char *content_path) {
  free_page_buffers();
  int32_t size[2] = {-1, -1};
  read_pcx_size(content_path, size);
  // A missing, short or odd-sized about picture cannot be shown as a page (its scroll range
  // and shadow would reach outside it): the page is refused instead of retried for ever.
  if (size[0] == -1 && size[1] == -1) {
    std::fprintf(stderr, "about page: the picture %s is missing\n", content_path);
    return PAGE_OPEN_FAILED;
  }
  if (size[0] != PAGE_WIDTH || size[1] < ABOUT_MIN_HEIGHT || size[1] > ABOUT_MAX_HEIGHT) {
    std::fprintf(stderr,
                 "about page: the picture %s is %d x %d; it must be %d wide and at least %d "
                 "rows high\n",
                 content_path, static_cast<int>(size[0]), static_cast<int>(size[1]), PAGE_WIDTH,
                 ABOUT_MIN_HEIGHT);
    return PAGE_OPEN_FAILED;
  }
  int height = size[1];
  size_t content_bytes = static_cast<size_t>(PAGE_WIDTH) * (height + PAGE_TOP_ROWS);
  page_background = static_cast<uint8_t *>(std::calloc(PAGE_BYTES, 1));
  page_shade = static_cast<uint8_t *>(std::calloc(PAGE_BYTES, 1));
  page_content = static_cast<uint8_t *>(std::calloc(content_bytes, 1));
  if (!page_background || !page_shade || !page_content) {
    report_menu_allocation_failure();
    free_page_buffers();
    return PAGE_OPEN_RETRY;
  }
  page_content_bytes = content_bytes;
  // The shortest picture, 210 rows, gives 10, equal to PAGE_SCROLL_MIN, so the range never turns
  // inside out.
  page_scroll_limit = height - PAGE_HEIGHT;

  // Must precede make_shade and set_shaded_colours, which read the pixels and colours loaded here.
  // If the file is missing, the page still opens over the zeroed buffer.
  load_picture_checked(background_path, page_background, current_palette, PAGE_WIDTH, PAGE_HEIGHT);
  uint8_t about_palette[768] = {};
  load_pcx(content_path, page_content + PAGE_TOP_ROWS * PAGE_WIDTH, about_palette, 0,
           content_bytes - PAGE_TOP_ROWS * PAGE_WIDTH);
  make_shade(page_shade, page_background, PAGE_BYTES);
  set_shaded_colours();
  // The picture's palette is loaded apart so that only its colours from 64 up are taken, leaving
  // 0..63 to the background and shade.
  set_palette_colours(64, about_palette + 64 * 3, 256 - 64);
  return PAGE_OPEN_OK;
}

void set_shaded_colours() {
  uint8_t shade[32 * 3];
  // Halving rounds down: a component of 63 becomes 31.
  for (int i = 0; i < 32 * 3; i++) shade[i] = static_cast<uint8_t>(current_palette[i] >> 1);
  set_palette_colours(32, shade, 32);
}

float about_page_draw(uint8_t *dst, float fade, float scroll) {
  return draw_scrolling_page(dst, fade, scroll, page_scroll_limit);
}
