// Rectangle copies onto a 320-pixel-wide picture: plain, with colour 0 transparent, and
// through a mask (drop shadows). They never clip: callers keep rectangles inside.
#pragma once
#include <cstdint>

// Copies a width x height rectangle; both pictures have rows 320 bytes apart.
void copy_rect(uint8_t *dst, const uint8_t *src, unsigned width, unsigned height);
// Fills a width x height rectangle of a pitch-320 picture with one colour.
void fill_rect(uint8_t *dst, unsigned width, unsigned height, uint8_t colour);
// Draws a packed width x height sprite (rows `width` bytes apart) onto a pitch-320
// picture; source pixels of value 0 leave the destination as it is.
void blit_transparent(uint8_t *dst, const uint8_t *src, unsigned width, unsigned height);
// Where the packed mask is non-zero, the destination takes the alternate picture's pixel
// at the same position (both pictures pitch 320); elsewhere it is kept.
void blit_masked(uint8_t *dst, const uint8_t *alternate, const uint8_t *mask, unsigned width,
                 unsigned height);
