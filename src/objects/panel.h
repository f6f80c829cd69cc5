// The panel beside the playfield: its digit fonts (the rest of the panel follows with the
// game objects).
#pragma once

// Writes `text` into the panel picture in the small 6 x 8 digits, top-left at (x, y): a
// blank shows as "0", "P" as the percent sign; other characters leave their place empty.
void draw_small_digits(int x, int y, const char *text);
// The same with the large 12 x 16 digits ("P" is the large percent sign).
void draw_big_digits(int x, int y, const char *text);
