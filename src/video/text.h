// The small bitmap font the game writes its own words with over pictures: labels on the
// playfield and the panel, the figures of a result, the level's card on the overview.
// Glyphs are 5 x 8 pixels (row 6 the base line, row 7 the descender), 6 pixels apart.
// Texts are UTF-8; the font covers printable ASCII and the accented letters of French,
// small and capital (an accented capital keeps a capital's shape: the letter is one row
// shorter and the accent sits on its top row); any other character shows as '?'.
#pragma once
#include <cstdint>

constexpr int TEXT_GLYPH_W = 5;
constexpr int TEXT_GLYPH_H = 8;
constexpr int TEXT_STEP = 6;

// The 8 rows of the glyph of a code point (5 bits a row, bit 4 the left column).
const uint8_t *small_glyph_rows(uint32_t codepoint);
bool small_font_has(uint32_t codepoint);
// Number of characters of a UTF-8 text (malformed bytes count one each).
int text_length(const char *utf8);
// Width in pixels of a text written at `scale` (1 or 2).
int small_text_width(const char *utf8, int scale);
// Writes a text into a picture of `width` x `height` pixels (`pitch` bytes a row) with its
// top-left at (x, y), each glyph pixel a scale x scale block of colour `ink`; with
// `outline` >= 0 the pixels around the letters (8 ways) get that colour, so the words
// stand out on any picture. Pixels outside the picture are left out.
void draw_small_text(uint8_t *dst, int pitch, int width, int height, int x, int y,
                     const char *utf8, int scale, uint8_t ink, int outline);
// The same, centred on column cx.
void draw_small_text_centred(uint8_t *dst, int pitch, int width, int height, int cx, int y,
                             const char *utf8, int scale, uint8_t ink, int outline);
// The palette entry nearest to (r, g, b) among entries first..last of a 768-byte palette.
int nearest_colour(const uint8_t *palette, int first, int last, int r, int g, int b);
