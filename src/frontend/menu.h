// Main menu: four items stacked in horizontal bands that light up and die down over a few
// frames, and the menu's own pointer following the mouse.
#pragma once

#include <cstdint>

constexpr int MENU_ITEMS = 4;        // 0 play, 1 records, 2 about, 3 quit
constexpr int MENU_GLOW_LEVELS = 8;  // pictures "news1.pcx" (unlit) .. "news8.pcx" (fully lit)
constexpr int MENU_GLOW_MAX = 15;    // item_glow runs 0..15; the band shows picture glow / 2
constexpr int MENU_BAND_TOP = 20;    // rows 0..19 and 180..199 always come from the unlit picture
constexpr int MENU_BAND_HEIGHT = 40;
constexpr int MENU_CURSOR_SIZE = 32;

extern uint8_t *menu_frames[MENU_GLOW_LEVELS];  // 320 x 200 each, glow levels 0..7
extern uint8_t *menu_cursor;                    // 32 x 32, colour 0 transparent
extern uint8_t menu_palette[768];
extern int item_glow[MENU_ITEMS];
extern int menu_item;  // the highlighted item

// Allocates and loads the menu pictures, the pointer and menu_palette. 0 after an allocation
// failure (message box shown, nothing kept), 1 otherwise.
int menu_load();
// Clears the glow, blackens the screen palette with menu_palette at level 0 and returns the
// unlit picture: null exactly when the menu is not loaded.
const uint8_t *menu_reset();
// Highlights item (0..3).
void menu_select(int item);
// One menu frame into dst: fades menu_palette when 0 <= fade <= 32, steps the glow, lays the
// bands and draws the pointer at the mouse.
void menu_draw(uint8_t *dst, float fade);

// ---- pure parts ----
// One glow step: the lit item gains 1 up to 15, every other item loses 1 down to 0.
void menu_glow_step(int glow[MENU_ITEMS], int lit);
// Lays the bands of the four items at their glow and the pointer with its top-left corner at
// (x, y) clamped to the screen.
void menu_compose(uint8_t *dst, uint8_t *const frames[MENU_GLOW_LEVELS], const int glow[MENU_ITEMS],
                  const uint8_t *cursor, int x, int y);
// The item whose band holds the centre of a pointer picture at row y.
int menu_item_at(int y);
