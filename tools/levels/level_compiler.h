// The level compiler of the data generator: every level source levels/nivoN.txt becomes
// "Graphics\\NivoN.qmx" with its decor, background and level sprite sheet pictures.
#pragma once

// Compiles levels/nivo1.txt, nivo2.txt, ... under `src_root` (up to the first missing
// number) into `out_dir`/Graphics, with the levels' names in "Graphics/levels.ini" (a
// section "Level N" for each, keys "name" and, when the source gives one, "name_fr"). Prints one line per refused source ("file:line:
// reason") on standard error. Returns the number of levels that failed (0 = all good).
int compile_levels(const char *src_root, const char *out_dir);
