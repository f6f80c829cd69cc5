// Drawing toolkit of the data generator: palette pictures in memory with the
// primitives the art is painted with (ramps, dithered gradients, shapes,
// outlines, bitmap text).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
  int r, g, b;
};

// A picture: palette indices row-major, top row first, and its palette.
struct Picture {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> px;
  uint8_t pal[768] = {};
};

Picture make_picture(int w, int h, uint8_t fill = 0);
void set_color(Picture &p, int index, Rgb c);
Rgb get_color(const Picture &p, int index);
// Fills count entries from first with a smooth blend a -> b (both included).
void set_ramp(Picture &p, int first, int count, Rgb a, Rgb b);
// Three-point ramp: a -> m at the middle -> b.
void set_ramp3(Picture &p, int first, int count, Rgb a, Rgb m, Rgb b);
Rgb mix(Rgb a, Rgb b, float t);

void put(Picture &p, int x, int y, int c);
int get(const Picture &p, int x, int y);  // -1 outside
void fill_rect(Picture &p, int x, int y, int w, int h, int c);
void frame_rect(Picture &p, int x, int y, int w, int h, int c);
void line(Picture &p, int x0, int y0, int x1, int y1, int c);
void fill_circle(Picture &p, float cx, float cy, float r, int c);
void fill_ellipse(Picture &p, float cx, float cy, float rx, float ry, int c);
// Ordered 4x4 dithering threshold, 0..15.
int bayer(int x, int y);
// Picks index first + t*(count-1) with ordered dithering between neighbours.
int dither_index(int first, int count, float t, int x, int y);
// Vertical dithered gradient over a rectangle: top uses t0, bottom t1.
void gradient_rect(Picture &p, int x, int y, int w, int h, int first, int count,
                   float t0, float t1);
// Shaded ball: lit from the top left, colours first..first+count-1 dark to light.
void shaded_ball(Picture &p, float cx, float cy, float r, int first, int count);
// Copies a rectangle of src into dst; with transparent set, index 0 is skipped.
void blit(Picture &dst, int dx, int dy, const Picture &src, int sx, int sy, int w,
          int h, bool transparent);
// Pixels equal to 0 that touch (8 ways) a non-zero pixel inside the rectangle
// become colour c.
void outline_rect(Picture &p, int x, int y, int w, int h, int c);
// Every pixel in the rectangle whose value is in [lo, hi] gets value + delta.
void shift_range(Picture &p, int x, int y, int w, int h, int lo, int hi, int delta);

// 1-bit masks used for text and shapes.
struct Mask {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> on;
};
Mask make_mask(int w, int h);
bool mask_at(const Mask &m, int x, int y);
Mask scale_mask(const Mask &m, int factor);  // smooth 2x/3x/4x/6x pixel-art scaling
Mask dilate(const Mask &m, int radius);      // grows a mask by radius pixels (square)

// Text. Strings are UTF-8; the font covers printable ASCII and the accented
// letters of French. Glyphs are 5 pixels wide and 8 rows tall (row 6 the base
// line, row 7 the descender), advance 6 at scale 1.
const uint8_t *glyph_rows(uint32_t codepoint);  // 8 rows of 5 bits, bit 4 left
bool has_glyph(uint32_t codepoint);  // false: the text would show '?' there
std::vector<uint32_t> utf8_codepoints(const std::string &text);
Mask text_mask(const std::string &text, int scale, int spacing = 1);
int text_width(const std::string &text, int scale, int spacing = 1);

// How a text is painted: vertical gradient over its height, outline, shadow.
struct TextStyle {
  int scale = 1;
  int body_first = 0;  // gradient colours (top uses body_first)
  int body_count = 1;
  int outline = -1;    // colour of the 1-pixel outline, -1 none
  int outline_width = 1;
  int shadow = -1;     // colour of the drop shadow, -1 none
  int shadow_dx = 1;
  int shadow_dy = 1;
  int highlight = -1;  // colour of the top edge of every stroke, -1 none
  int spacing = 1;
};
// Draws text with its top-left corner at (x, y); returns its width.
int draw_text(Picture &p, int x, int y, const std::string &text, const TextStyle &s);
int draw_text_centered(Picture &p, int cx, int y, const std::string &text,
                       const TextStyle &s);
