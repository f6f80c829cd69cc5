// Records page and name entry: the two screens written with the big bitmap font, the records
// page listing the best result of every level and the screen where the player types a name.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int GLYPH_SIZE = 24;                        // glyphs are 24 x 24
constexpr int GLYPH_BYTES = GLYPH_SIZE * GLYPH_SIZE;  // 576, packed
constexpr int GLYPH_COUNT = 104;                      // 8 rows of 13 in "polices.pcx"
constexpr int GLYPHS_PER_ROW = 13;
constexpr int TEXT_ADVANCE = 16;  // neighbouring glyphs overlap by 8
constexpr int GLYPH_SETS = 4;     // colour sets of the records page
constexpr int RECORDS_PAGE_ROWS = 2860;
constexpr int RECORDS_SCROLL_LIMIT = RECORDS_PAGE_ROWS - 200;  // 2660
constexpr int NAME_TEXT_Y = 100;

// Opens the records page over background_path, built from the records table.
// 1 when ready, 0 after an allocation failure (message box shown, buffers released).
int records_page_open(const char *background_path);
// One frame of the records page; returns the scroll clamped to 10..2660.
float records_page_draw(uint8_t *dst, float fade, float scroll);
// Opens the name-entry screen. 1 when ready, 0 after an allocation failure.
int name_entry_open();
// One frame of name entry with text centred on row 100 over its shadow. Returns 0.
int name_entry_draw(const char *text, float fade, uint8_t *dst);
// ---- pure parts ----
// The glyph of a character: code - 31 (space 1, '0' 17, 'A' 34), or -1 for a character the
// font has no glyph for.
int glyph_of(unsigned char c);
// Cuts the 104 glyphs of a 320 x 200 font sheet, in glyph order, into glyphs (104 x 576
// bytes), every non-zero pixel v stored as v + add.
void cut_glyphs(uint8_t *glyphs, const uint8_t *sheet, int add);
// Writes text with one glyph set into a page 320 wide and `rows` high, character j at
// (x + 16 j, y), stopping at the zero byte or after max_chars characters. capitals turns a..z
// into A..Z. A glyph that would run past the right or bottom edge is not drawn.
void draw_page_text(uint8_t *page, int rows, const uint8_t *glyphs, const char *text,
                    size_t max_chars, int x, int y, bool capitals);
// Lays the title and the 50 records on a zeroed 2860-row page from the four glyph sets
// (each 104 x 576 bytes, set k holding pixel values + 32 k), then adds 64 to every non-zero
// byte.
void build_records_page(uint8_t *content, const uint8_t *glyph_sets, const char *title,
                        const char *label);
// Colours 64..191 of palette from the font's colours 0..31, one block of 32 per colour set.
void make_records_palette(uint8_t *palette, const uint8_t *font_palette);
// Left edge of a centred name of n characters.
int name_text_x(int n);
