// Records page and name entry: the font sheet cut into glyphs, the records page built from the
// records table in four colour sets, and the name-entry screen with its centred, shadowed name.
#include "frontend/name_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/pcx.h"
#include "frontend/pages.h"
#include "records/records.h"
#include "shell/config.h"
#include "device/display.h"
#include "video/raster.h"

namespace {

// Cuts the font sheet into glyphs and uses them for two screens that share the page buffers and
// current_palette. The records page is drawn once into page_content when it opens, and
// draw_scrolling_page then shows it. The name-entry screen keeps bare glyphs in page_content
// instead and lays the typed name over its background on every draw. Each opening frees the other
// screen's buffers first, so only the screen opened last may be drawn. Pixel values are shifted
// when loaded so that each picture has its own palette range.
constexpr size_t GLYPH_SET_BYTES = static_cast<size_t>(GLYPH_COUNT) * GLYPH_BYTES;
constexpr int TITLE_X = 80, TITLE_Y = 20;
constexpr int RECORD_TOP = 60, RECORD_STEP = 56;
constexpr int LABEL_X = 20, AMOUNT_X = 200, AMOUNT_DY = 10, NAME_X = 30, NAME_DY = 20;
constexpr int SHADOW_SHIFT = 6;

void font_path(char *out, size_t size, const char *file) {
  std::snprintf(out, size, "%s%s", menu_path, file);
}

}  // namespace

// Space (32) is glyph 1 and 'A' (65) is glyph 34. Glyph 0 is never returned, and codes below 32 or
// past the sheet give -1, which callers must test before indexing.
int glyph_of(unsigned char c) {
  int g = static_cast<int>(c) - 31;
  return g >= 1 && g < GLYPH_COUNT ? g : -1;
}

// Glyph g is read from its cell in the sheet, counted row by row, and stored as one contiguous
// block.
void cut_glyphs(uint8_t *glyphs, const uint8_t *sheet, int add) {
  for (int g = 0; g < GLYPH_COUNT; g++) {
    const uint8_t *src =
        sheet + (g / GLYPHS_PER_ROW) * GLYPH_SIZE * PAGE_WIDTH + (g % GLYPHS_PER_ROW) * GLYPH_SIZE;
    uint8_t *dst = glyphs + static_cast<size_t>(g) * GLYPH_BYTES;
    for (int y = 0; y < GLYPH_SIZE; y++)
      for (int x = 0; x < GLYPH_SIZE; x++) {
        uint8_t v = src[y * PAGE_WIDTH + x];
        // Colour 0 must stay 0 whatever the shift, because the blits treat it as transparent.
        dst[y * GLYPH_SIZE + x] = v ? static_cast<uint8_t>(v + add) : 0;
      }
  }
}

void draw_page_text(uint8_t *page, int rows, const uint8_t *glyphs, const char *text,
                    size_t max_chars, int x, int y, bool capitals) {
  if (y < 0 || y + GLYPH_SIZE > rows) return;
  // The count is tested before the character is read, so a name that fills its field without a
  // terminator is not read past its end.
  for (size_t j = 0; j < max_chars && text[j]; j++) {
    int gx = x + TEXT_ADVANCE * static_cast<int>(j);
    // Text too long for the page is cut at the right edge rather than spilling onto the
    // rows below.
    if (gx < 0 || gx + GLYPH_SIZE > PAGE_WIDTH) break;
    unsigned char c = static_cast<unsigned char>(text[j]);
    if (capitals && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    int g = glyph_of(c);
    if (g < 0) continue;  // no glyph: left blank
    blit_transparent(page + static_cast<size_t>(y) * PAGE_WIDTH + gx,
                     glyphs + static_cast<size_t>(g) * GLYPH_BYTES, GLYPH_SIZE, GLYPH_SIZE);
  }
}

// Needs zeroed content, as only glyph pixels are written. Each kind of text takes its own colour
// set: labels 0, title 1, names 2, amounts 3. Level 1 has its label at row 60, amount at 70 and
// name at 80; level 2 starts at 116.
void build_records_page(uint8_t *content, const uint8_t *glyph_sets, const char *title,
                        const char *label) {
  const uint8_t *set[GLYPH_SETS];
  for (int k = 0; k < GLYPH_SETS; k++) set[k] = glyph_sets + GLYPH_SET_BYTES * k;
  draw_page_text(content, RECORDS_PAGE_ROWS, set[1], title, 64, TITLE_X, TITLE_Y, false);
  for (int i = 0; i < RECORD_LEVELS; i++) {
    int y0 = RECORD_TOP + RECORD_STEP * i;
    char text[96];
    std::snprintf(text, sizeof text, "%s %2d", label, i + 1);
    draw_page_text(content, RECORDS_PAGE_ROWS, set[0], text, sizeof text, LABEL_X, y0, false);
    draw_page_text(content, RECORDS_PAGE_ROWS, set[2], records[i].name, RECORD_NAME_SIZE, NAME_X,
                   y0 + NAME_DY, true);
    // A record without a positive amount shows no number; 250 is written as 0250.
    if (records[i].amount > 0) {
      std::snprintf(text, sizeof text, "%04d", static_cast<int>(records[i].amount));
      draw_page_text(content, RECORDS_PAGE_ROWS, set[3], text, sizeof text, AMOUNT_X,
                     y0 + AMOUNT_DY, false);
    }
  }
  size_t bytes = static_cast<size_t>(RECORDS_PAGE_ROWS) * PAGE_WIDTH;
  // Moves the text to palette entries 64 and up, where make_records_palette puts its colours. Font
  // colour 5 in set 2 was cut as 69 and becomes 133, which is 64 + 32 * 2 + 5. This must run once
  // only, after the last text is drawn.
  for (size_t i = 0; i < bytes; i++)
    if (content[i]) content[i] = static_cast<uint8_t>(content[i] + 64);
}

void make_records_palette(uint8_t *palette, const uint8_t *font_palette) {
  for (int c = 0; c < 32; c++) {
    int r = font_palette[3 * c], g = font_palette[3 * c + 1], b = font_palette[3 * c + 2];
    // The sets are the font's colours unchanged, without red, with blue replaced by the mean of
    // red and green, and with green halved. For (60, 40, 20) they give (60, 40, 20), (0, 40, 20),
    // (60, 40, 50) and (60, 20, 20).
    const int sets[GLYPH_SETS][3] = {{r, g, b}, {0, g, b}, {r, g, (r + g) / 2}, {r, g / 2, b}};
    for (int k = 0; k < GLYPH_SETS; k++)
      for (int n = 0; n < 3; n++)
        palette[3 * (64 + 32 * k + c) + n] = static_cast<uint8_t>(sets[k][n]);
  }
}

int records_page_open(const char *background_path) {
  free_page_buffers();
  size_t content_bytes = static_cast<size_t>(RECORDS_PAGE_ROWS) * PAGE_WIDTH;
  page_background = static_cast<uint8_t *>(std::calloc(PAGE_BYTES, 1));
  page_shade = static_cast<uint8_t *>(std::calloc(PAGE_BYTES, 1));
  page_content = static_cast<uint8_t *>(std::calloc(content_bytes, 1));
  uint8_t *sheet = static_cast<uint8_t *>(std::calloc(PAGE_BYTES, 1));
  uint8_t *glyph_sets = static_cast<uint8_t *>(std::malloc(GLYPH_SET_BYTES * GLYPH_SETS));
  if (!page_background || !page_shade || !page_content || !sheet || !glyph_sets) {
    // These two are local, so free_page_buffers cannot release them.
    std::free(sheet);
    std::free(glyph_sets);
    report_menu_allocation_failure();
    free_page_buffers();
    return 0;
  }
  page_content_bytes = content_bytes;
  page_scroll_limit = RECORDS_SCROLL_LIMIT;

  load_picture_checked(background_path, page_background, current_palette, PAGE_WIDTH, PAGE_HEIGHT);
  make_shade(page_shade, page_background, PAGE_BYTES);
  set_shaded_colours();

  char path[256];
  font_path(path, sizeof path, "polices.pcx");
  uint8_t font_palette[768] = {};
  load_picture_checked(path, sheet, font_palette, PAGE_WIDTH, PAGE_HEIGHT);
  for (int k = 0; k < GLYPH_SETS; k++) cut_glyphs(glyph_sets + GLYPH_SET_BYTES * k, sheet, 32 * k);
  // Comes after the background's load, which is also given current_palette, so that entries
  // 64..191 end up holding the four font sets.
  make_records_palette(current_palette, font_palette);
  build_records_page(page_content, glyph_sets, highscore_text, level_text);
  std::free(sheet);
  std::free(glyph_sets);
  return 1;
}

float records_page_draw(uint8_t *dst, float fade, float scroll) {
  return draw_scrolling_page(dst, fade, scroll, RECORDS_SCROLL_LIMIT);
}

// The buffers get other uses here than on the records page: page_content holds the glyphs,
// page_shade the picture seen through the shadows, and page_background the screen itself. The
// palette is split to match: the font from 0, the shadows at 32..63 and the background at 64..223.
int name_entry_open() {
  free_page_buffers();
  page_background = static_cast<uint8_t *>(std::calloc(PAGE_BYTES, 1));
  page_shade = static_cast<uint8_t *>(std::calloc(PAGE_BYTES, 1));
  page_content = static_cast<uint8_t *>(std::calloc(PAGE_BYTES, 1));
  uint8_t *sheet = static_cast<uint8_t *>(std::calloc(PAGE_BYTES, 1));
  if (!page_background || !page_shade || !page_content || !sheet) {
    std::free(sheet);
    report_menu_allocation_failure();
    free_page_buffers();
    return 0;
  }
  page_content_bytes = PAGE_BYTES;

  char path[256];
  font_path(path, sizeof path, "polices.pcx");
  load_picture_checked(path, sheet, current_palette, PAGE_WIDTH, PAGE_HEIGHT);
  cut_glyphs(page_content, sheet, 0);

  // A separate palette for the next two pictures keeps the font's colours in current_palette from
  // being overwritten.
  uint8_t palette[768] = {};
  font_path(path, sizeof path, "fond.pcx");
  load_picture_checked(path, page_shade, palette, PAGE_WIDTH, PAGE_HEIGHT);
  for (size_t i = 0; i < PAGE_BYTES; i++) page_shade[i] = static_cast<uint8_t>(page_shade[i] + 32);
  uint8_t shade[32 * 3];
  // Shadow colours are a third as bright, 60 becoming 20. They must be taken before entername.pcx
  // is read into the same array.
  for (int i = 0; i < 32 * 3; i++) shade[i] = static_cast<uint8_t>(palette[i] / 3);
  set_palette_colours(32, shade, 32);

  font_path(path, sizeof path, "entername.pcx");
  load_picture_checked(path, page_background, palette, PAGE_WIDTH, PAGE_HEIGHT);
  for (size_t i = 0; i < PAGE_BYTES; i++)
    page_background[i] = static_cast<uint8_t>(page_background[i] + 64);
  set_palette_colours(64, palette, 160);
  std::free(sheet);
  return 1;
}

// Centres n advances, not the exact width of the last glyph. A name wider than the page gives a
// negative start, and name_entry_draw skips the glyphs that fall outside.
int name_text_x(int n) { return (PAGE_WIDTH - TEXT_ADVANCE * n) / 2; }

int name_entry_draw(const char *text, float fade, uint8_t *dst) {
  if (fade >= 0.0f && fade <= 32.0f) fade_palette(current_palette, static_cast<int>(fade));
  if (!page_background || !page_shade || !page_content) return 0;
  copy_picture_1x(dst, page_background, PAGE_WIDTH);
  // Reads at most 32 characters, so a longer name is cut there.
  int n = static_cast<int>(strnlen(text, 32));
  if (n == 0) return 0;
  int x0 = name_text_x(n);
  // Right to left, shadows first: each glyph covers the 8 overlapping columns of its right
  // neighbour. A glyph or shadow that would leave the screen is not drawn.
  for (int i = n - 1; i >= 0; i--) {
    int g = glyph_of(static_cast<unsigned char>(text[i]));
    int x = x0 + TEXT_ADVANCE * i + SHADOW_SHIFT;
    if (g < 0 || x < 0 || x + GLYPH_SIZE > PAGE_WIDTH) continue;
    // The same offset serves the screen and page_shade, so a shadow shows the part of the dark
    // picture lying at that very place, with the glyph as its mask.
    size_t at = static_cast<size_t>(NAME_TEXT_Y + SHADOW_SHIFT) * PAGE_WIDTH + x;
    blit_masked(dst + at, page_shade + at, page_content + static_cast<size_t>(g) * GLYPH_BYTES,
                GLYPH_SIZE, GLYPH_SIZE);
  }
  // A second pass, so that no shadow falls on a letter already drawn. The edge test uses the
  // glyph's own position, 6 columns left of its shadow, so near the right edge a letter can appear
  // without one.
  for (int i = n - 1; i >= 0; i--) {
    int g = glyph_of(static_cast<unsigned char>(text[i]));
    int x = x0 + TEXT_ADVANCE * i;
    if (g < 0 || x < 0 || x + GLYPH_SIZE > PAGE_WIDTH) continue;
    blit_transparent(dst + static_cast<size_t>(NAME_TEXT_Y) * PAGE_WIDTH + x,
                     page_content + static_cast<size_t>(g) * GLYPH_BYTES, GLYPH_SIZE, GLYPH_SIZE);
  }
  return 0;
}
