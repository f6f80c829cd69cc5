// Full-screen pictures: the intro, the menu frames and pointer, the level
// frame, the page background and about page, the big font, the name-entry
// screen and the three result pictures.
#include <cmath>
#include <sstream>

#include "art.h"
#include "sheet_template.h"

namespace {

// Turns a pair of integers into a repeatable pseudo-random number, so the pictures come out the
// same on each run. The casts to unsigned make negative inputs and overflowing products wrap in a
// defined way.
uint32_t hash2(int a, int b) {
  uint32_t h = static_cast<uint32_t>(a) * 73856093u ^ static_cast<uint32_t>(b) * 19349663u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Smooth value noise in 0..1.
float noise(float x, float y) {
  // Floor, unlike a plain cast, rounds negative values down: x = -0.5 gives cell -1 and fraction
  // 0.5, which keeps the fraction in 0..1 on both sides of zero.
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - xi, fy = y - yi;
  auto v = [](int a, int b) { return (hash2(a, b) % 1000) / 1000.f; };
  // The cubic has zero slope at 0 and 1, so neighbouring cells join without a visible crease. At
  // fraction 0.25 it gives 0.156.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = v(xi, yi) + (v(xi + 1, yi) - v(xi, yi)) * sx;
  float b = v(xi, yi + 1) + (v(xi + 1, yi + 1) - v(xi, yi + 1)) * sx;
  return a + (b - a) * sy;
}

// Sums three layers of noise, each finer and weaker than the last. The weights add up to 1, so the
// result stays in 0..1 and callers subtract 0.5 to get a variation in both directions.
float fbm(float x, float y) {
  return noise(x, y) * 0.55f + noise(x * 2.1f, y * 2.1f) * 0.3f + noise(x * 4.3f, y * 4.3f) * 0.15f;
}

// Underwater backdrop shared by the menu and name entry: colours first..first+count-1.
void water_backdrop(Picture &p, int first, int count, float bright) {
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      // The base brightness falls from 0.75 in the top row to about 0.15 in the bottom row; the
      // rays and the shimmer are then added to it.
      float t = 0.75f - 0.6f * y / p.h;
      // light rays slanting from the top right
      float ray = std::sin((x * 0.9f + y * 0.45f) * 0.045f) * std::sin((x * 0.4f + y * 0.2f) * 0.021f);
      // The last factor fades the rays with depth, from full strength at the top to almost nothing
      // at the bottom.
      t += ray * 0.12f * (1.f - static_cast<float>(y) / p.h);
      // caustic shimmer
      float c = fbm(x * 0.05f, y * 0.08f);
      t += (c - 0.5f) * 0.18f;
      t *= bright;
      put(p, x, y, dither_index(first, count, t, x, y));
    }
}

// Scatters n rings whose places and sizes follow from the seed, so the same seed gives the same
// bubbles. ymax must be greater than ymin, since their difference is used as a divisor.
void bubbles(Picture &p, int seed, int n, int ring, int glint, int ymin, int ymax) {
  for (int i = 0; i < n; ++i) {
    uint32_t h = hash2(seed, i);
    int x = static_cast<int>(h % static_cast<uint32_t>(p.w));
    int y = ymin + static_cast<int>((h >> 9) % static_cast<uint32_t>(ymax - ymin));
    // The radius is 1.5, 2.5, 3.5 or 4.5, so the square of 5 pixels each way below holds the
    // largest ring. Position and radius use different bits of one hash.
    float r = 1.5f + ((h >> 20) % 4);
    for (int j = -5; j <= 5; ++j)
      for (int k = -5; k <= 5; ++k) {
        float d = std::sqrt(static_cast<float>(j * j + k * k));
        if (d <= r && d > r - 1.f) put(p, x + k, y + j, ring);
      }
    put(p, x - 1, y - 1, glint);
  }
}

// Standard palette blocks of the screens painted here.
void pal_ink_white(Picture &p, int ink, int white) {
  set_color(p, ink, {6, 8, 22});
  set_color(p, white, {255, 255, 255});
}

// Pointer arrow, tip at (ox, oy), in the given colours. A short arrow leaves out one
// row of the tail's stem: 16 rows instead of 17.
void pointer_arrow(Picture &p, int ox, int oy, int ink, int light, int mid, int dark,
                   bool short_tail = false) {
  static const char *shape[] = {
      "X",         "XX",         "X.X",        "X..X",       "X...X",      "X....X",
      "X.....X",   "X......X",   "X.......X",  "X........X", "X.....XXXXX", "X..X..X",
      "X.X X..X",  "XX  X..X",   "X    X..X",  "      X..X",  "      XXX",
  };
  // row walks the shape table while y counts the rows really drawn. They part when a row is left
  // out, and the rows after it move up to close the gap.
  for (int row = 0, y = 0; row < 17; ++row) {
    if (short_tail && row == 15) continue;
    for (int x = 0; shape[row][x]; ++x) {
      if (shape[row][x] == 'X') put(p, ox + x, oy + y, ink);
      // The fill darkens along the diagonal away from the tip: light while x + y is under 8, mid
      // up to 11, dark from 12.
      if (shape[row][x] == '.') put(p, ox + x, oy + y, x + y < 8 ? light : (x + y < 12 ? mid : dark));
    }
    ++y;
  }
}

// ---- menu ----
// Palette: 1..24 backdrop, 25..40 plates, 41..64 item text from unlit to
// glowing, 65..80 title, 81..88 bubbles, 89..96 gold accents, 97 ink,
// 98 white, 99..100 pointer.
void menu_palette(Picture &p) {
  set_ramp3(p, 1, 24, {2, 6, 24}, {10, 50, 96}, {40, 130, 170});
  set_ramp(p, 25, 16, {12, 22, 46}, {70, 128, 196});
  // The cool ramp runs from light to dark, and so does the warm one after it. A lower first index
  // therefore means brighter text, which the item bands rely on.
  set_ramp3(p, 41, 12, {215, 225, 240}, {130, 146, 176}, {56, 66, 98});
  set_ramp3(p, 41 + 12, 12, {255, 255, 235}, {255, 226, 120}, {230, 150, 40});
  set_ramp3(p, 65, 16, {255, 255, 255}, {110, 200, 255}, {20, 70, 170});
  set_ramp(p, 81, 8, {40, 110, 160}, {210, 245, 255});
  set_ramp(p, 89, 8, {60, 50, 30}, {255, 220, 90});
  pal_ink_white(p, 97, 98);
  set_color(p, 99, {200, 236, 255});
  set_color(p, 100, {90, 170, 240});
}

// Paints one menu item in a band 40 rows high starting at y0. glow runs from 0 to 7 and drives the
// plate's brightness, the text colours, the halo and the drops; a larger value would run past the
// colour blocks.
void menu_item_band(Picture &p, int y0, const std::string &label, int glow) {
  float lit = glow / 7.f;
  // plate
  int x0 = 56, w = 208, h = 30, top = y0 + 5;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      int r = 8;
      // cx and cy measure how far a pixel lies into a corner zone and are 0 elsewhere. At the
      // corner itself 8 * 8 + 8 * 8 exceeds 64 and the pixel is skipped, while the straight edges
      // give at most 64 and are drawn.
      int cx = i < r ? r - i : (i >= w - r ? i - (w - r - 1) : 0);
      int cy = j < r ? r - j : (j >= h - r ? j - (h - r - 1) : 0);
      if (cx * cx + cy * cy > r * r) continue;
      float t = 0.1f + lit * 0.45f + 0.25f * (1.f - static_cast<float>(j) / h);
      put(p, x0 + i, top + j, dither_index(25, 16, t, x0 + i, top + j));
    }
  outline_rect(p, x0 - 1, top - 1, w + 2, h + 2, glow > 0 ? 89 + glow : 97);
  // text with a glow halo as the item lights
  TextStyle s;
  s.scale = 3;
  // unlit items in cool greys (41..52), lit ones turn to warm gold (53..64)
  s.body_first = glow < 4 ? 41 + (3 - glow) * 2 : 53 + (7 - glow);
  // With the first index above, glow 0 uses 47..52 and glow 3 uses 41..46; glow 4 uses 56..63 and
  // glow 7 uses 53..60. No step crosses from the grey ramp into the gold one.
  s.body_count = glow < 4 ? 6 : 8;
  s.outline = 97;
  s.shadow = 97;
  s.shadow_dx = 2;
  s.shadow_dy = 2;
  int tw = text_width(label, 3);
  int tx = 160 - tw / 2, ty = top + 5;
  if (glow >= 2) {
    // The halo is the text's own shape made fatter, so it is drawn before the text, which then
    // covers its middle.
    Mask t = text_mask(label, 3);
    // Three empty pixels on each side leave room for the widest growth: 1 + 7 / 3 is 3 in integer
    // arithmetic. A larger growth needs a larger border here and larger offsets below.
    Mask m = make_mask(t.w + 6, t.h + 6);
    for (int j = 0; j < t.h; ++j)
      for (int i = 0; i < t.w; ++i) m.on[static_cast<size_t>(j + 3) * m.w + i + 3] = t.on[static_cast<size_t>(j) * t.w + i];
    m = dilate(m, 1 + glow / 3);
    // Below glow 6 a checkerboard leaves out half the halo's pixels, which makes it look fainter;
    // from 6 on it is solid. Its colour climbs from 82 to 84.
    for (int j = 0; j < m.h; ++j)
      for (int i = 0; i < m.w; ++i)
        if (mask_at(m, i, j) && ((i + j) % 2 == 0 || glow >= 6))
          put(p, tx + i - 3, ty + j - 3, 81 + glow / 2);
  }
  draw_text(p, tx, ty, label, s);
  // little water drops either side of a lit item
  if (glow >= 4) {
    for (int side = -1; side <= 1; side += 2) {
      // The drops sit 18 pixels beyond the ends of the text, so their place follows the width of
      // the label in each language.
      int cx = 160 + side * (tw / 2 + 18);
      fill_circle(p, cx + 0.5f, top + 16.f, 4.f + (glow - 4) * 0.5f, 97);
      // This radius is one less than that of the ink circle beneath it, which leaves a dark rim
      // round the drop.
      fill_circle(p, cx + 0.5f, top + 16.f, 3.f + (glow - 4) * 0.5f, 68);
      put(p, cx - 1, top + 14, 98);
    }
  }
}

// Paints what doesn't depend on the glow. The bubble seed is fixed, so pictures in one language
// differ only in their item bands and the background stays still from one glow step to the next.
void menu_common(Picture &p, const Lang &lang) {
  water_backdrop(p, 1, 24, 1.f);
  bubbles(p, 7, 40, 83, 87, 0, 200);
  // title strip
  gradient_rect(p, 0, 0, 320, 20, 25, 16, 0.05f, 0.3f);
  for (int x = 0; x < 320; ++x) {
    // The rounded sine moves the water line between rows 18 and 20, with a lighter line just above
    // it.
    int wy = 19 + static_cast<int>(std::lround(std::sin(x * 0.12f)));
    put(p, x, wy, 82);
    put(p, x, wy - 1, 84);
  }
  TextStyle t;
  t.scale = 2;
  t.body_first = 65;
  t.body_count = 10;
  t.outline = 97;
  t.shadow = 97;
  draw_text_centered(p, 160, 2, "RUNNEL", t);
  // bottom strip
  gradient_rect(p, 0, 180, 320, 20, 25, 16, 0.3f, 0.05f);
  for (int x = 0; x < 320; ++x) put(p, x, 180, 82);
  TextStyle b;
  b.body_first = 81 + 4;
  b.body_count = 4;
  b.shadow = 97;
  draw_text_centered(p, 160, 187, lang.menu_hint, b);
}

// ---- font sheet ----
void font_palette(Picture &p) {
  set_color(p, 1, {8, 16, 56});
  set_ramp3(p, 2, 26, {255, 255, 255}, {150, 214, 255}, {36, 96, 210});
  set_ramp(p, 28, 4, {200, 240, 255}, {255, 255, 255});
}

// Draws one 24 x 24 glyph of the big font with its top-left at (x, y).
void big_glyph(Picture &p, int x, int y, uint32_t code) {
  // Eight rows, not seven, because the font keeps parts that hang below the line, such as a
  // cedilla, in the last one.
  Mask m = make_mask(5, 8);
  const uint8_t *rows = glyph_rows(code);
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 5; ++i)
      if (rows[j] & (0x10 >> i)) m.on[j * 5 + i] = 1;
  Mask big = scale_mask(m, 3);  // 15 x 24
  Mask grown = dilate(big, 1);
  // The 15 columns of the glyph start 4 pixels into the cell, and the offset of one row leaves
  // space for the outline above it.
  const int ox = x + 4, oy = y + 1;
  for (int j = -1; j < 25; ++j)
    for (int i = -1; i < 16; ++i) {
      int px = ox + i, py = oy + j;
      // Cuts the glyph and its outline off at the edge of the cell, so nothing spills into the
      // neighbouring glyph of the sheet. The bottom row of the enlarged shape falls outside and is
      // dropped.
      if (px < x || py < y || px >= x + 24 || py >= y + 24) continue;
      if (mask_at(big, i, j)) {
        int c = dither_index(2, 26, j / 22.f, i, j);
        // A pixel with nothing above it or nothing to its left is an edge facing the light and
        // takes a highlight: 31 in the top third, 30 in the middle, 29 below.
        if (!mask_at(big, i, j - 1) || !mask_at(big, i - 1, j)) c = 28 + (j < 8 ? 3 : (j < 16 ? 2 : 1));
        put(p, px, py, c);
      } else if (mask_at(grown, i, j)) {
        put(p, px, py, 1);
      }
    }
}

// Word-wraps text into lines of at most width pixels at scale 1.
std::vector<std::string> wrap(const std::string &text, int width) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string word, cur;
  // Reading by words drops leading blanks and turns each run of blanks into a single space.
  while (in >> word) {
    std::string next = cur.empty() ? word : cur + " " + word;
    // The second test matters for a word wider than the limit: it gets a line to itself and sticks
    // out, instead of an empty line being added before it. With no words at all the result is
    // empty.
    if (text_width(next, 1) > width && !cur.empty()) {
      lines.push_back(cur);
      cur = word;
    } else {
      cur = next;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// Fills the blocks shared by the result pictures: 1..48 background, 49..64 title, 65..72 hint, 89
// ink, 90 white, 91..98 drops. Only the first three change with the outcome.
void result_palette(Picture &p, Rgb top, Rgb mid, Rgb bottom, Rgb text_a, Rgb text_b) {
  set_ramp3(p, 1, 48, top, mid, bottom);
  set_ramp3(p, 49, 16, {255, 255, 255}, text_a, text_b);
  set_ramp(p, 65, 8, mix(mid, {255, 255, 255}, 0.2f), {255, 255, 255});
  pal_ink_white(p, 89, 90);
  set_ramp(p, 91, 8, {40, 90, 160}, {190, 235, 255});
}

}  // namespace

const Lang &lang_en() {
  // The strings are matched to the members of Lang by position alone. Since they are nearly all of
  // one type, a member moved or inserted there shifts the texts without a compile error.
  static const Lang l = {"en",
                         "PLAY",
                         "RECORDS",
                         "ABOUT",
                         "QUIT",
                         "START",
                         "TIME",
                         "GOAL",
                         "LEVEL FAILED",
                         "Not enough water reached the goal. Try again!",
                         "WELL PLAYED",
                         "The water found its way. On to the next level!",
                         "NEW RECORD!",
                         "Your best ever on this level. Bravo!",
                         "ENTER YOUR NAME",
                         "Letters and digits, then RETURN",
                         "HIGH SCORES",
                         "LEVEL",
                         "\xE2\x86\x91 \xE2\x86\x93  CHOOSE    RETURN  CONFIRM",
                         "A PUZZLE OF FLOWING WATER",
                         "2026 THE RUNNEL TEAM"};
  return l;
}

const Lang &lang_fr() {
  // A hex escape takes in as many hex digits as follow it, so the literals are split where an E
  // comes after an accented letter. Joined, the E would become part of the escape.
  static const Lang l = {"fr",
                         "JOUER",
                         "RECORDS",
                         "\xC3\x80 PROPOS",
                         "QUITTER",
                         "JOUER",
                         "TEMPS",
                         "BUT",
                         "PERDU !",
                         "Pas assez d'eau au but. Essayez encore !",
                         "BIEN JOU\xC3\x89",
                         "L'eau a trouv\xC3\xA9 son chemin. Niveau suivant !",
                         "RECORD !",
                         "Votre meilleur score sur ce niveau. Bravo !",
                         "VOTRE NOM",
                         "Lettres et chiffres, puis ENTR\xC3\x89" "E",
                         "RECORDS",
                         "NIVEAU",
                         "\xE2\x86\x91 \xE2\x86\x93  CHOISIR    ENTR\xC3\x89" "E  VALIDER",
                         "UN CASSE-T\xC3\x8ATE D'EAU VIVE",
                         "2026 L'\xC3\x89QUIPE RUNNEL"};
  return l;
}

// The copyright sign, 9 x 9 with its top-left at (x, y): a ring and a C inside it, in
// colour `body` with an `outline` round both.
void copyright_sign(Picture &p, int x, int y, int body, int outline) {
  static const char *const rows[9] = {
      "..#####..", ".#.....#.", "#..###..#", "#.#...#.#", "#.#.....#",
      "#.#...#.#", "#..###..#", ".#.....#.", "..#####..",
  };
  // The loops go one cell beyond the 9 x 9 shape on each side, because the outline lies partly
  // outside it.
  for (int j = -1; j <= 9; ++j)
    for (int i = -1; i <= 9; ++i) {
      bool on = j >= 0 && j < 9 && i >= 0 && i < 9 && rows[j][i] == '#';
      // A cell is near when it or one of its eight neighbours belongs to the sign; the bounds test
      // keeps the lookup inside the table.
      bool near = false;
      for (int b = -1; b <= 1; ++b)
        for (int a = -1; a <= 1; ++a) {
          const int jj = j + b, ii = i + a;
          if (jj >= 0 && jj < 9 && ii >= 0 && ii < 9 && rows[jj][ii] == '#') near = true;
        }
      if (on) put(p, x + i, y + j, body);
      else if (near && outline >= 0 && (i < 0 || j < 0 || i > 8 || j > 8 || rows[j][i] != '#')) {
        // The outline only round the sign, not between its strokes.
        const bool inside = i > 0 && i < 8 && j > 0 && j < 8;
        if (!inside) put(p, x + i, y + j, outline);
      }
    }
}

// Paints the scene from back to front: sky, sun, valley, hills, cliffs, water, foam, then the
// words. Later layers cover earlier ones, so the order decides what hides what.
Picture make_intro_picture(const Lang &lang) {
  Picture p = make_picture(320, 200, 0);
  // 1..32 sky, 33..48 far hills, 49..64 rock, 65..96 water, 97..112 title,
  // 113..120 foam, 121 ink, 122 white, 123..130 sun glow
  set_ramp3(p, 1, 32, {16, 20, 70}, {110, 90, 170}, {255, 190, 140});
  set_ramp(p, 33, 16, {30, 40, 90}, {120, 110, 170});
  set_ramp3(p, 49, 16, {20, 18, 30}, {70, 60, 70}, {160, 130, 120});
  set_ramp3(p, 65, 32, {4, 16, 60}, {30, 100, 170}, {170, 230, 255});
  set_ramp3(p, 97, 16, {255, 255, 240}, {120, 210, 255}, {20, 80, 200});
  set_ramp(p, 113, 8, {140, 200, 240}, {255, 255, 255});
  pal_ink_white(p, 121, 122);
  set_ramp(p, 123, 8, {255, 200, 140}, {255, 250, 220});
  const int horizon = 120;
  for (int y = 0; y < horizon; ++y)
    for (int x = 0; x < 320; ++x) put(p, x, y, dither_index(1, 32, static_cast<float>(y) / horizon, x, y));
  // sun
  for (int y = 60; y < horizon; ++y)
    for (int x = 100; x < 220; ++x) {
      // Stretching the vertical distance by 1.2 makes the sun slightly flat. Its centre is at row
      // 112 and the loop ends at the horizon, so the lower part is cut off.
      float d = std::hypot(x - 160.f, (y - 112.f) * 1.2f);
      if (d < 22) put(p, x, y, dither_index(123, 8, 1.f - d / 30.f, x, y));
    }
  // the valley floor behind the falls
  for (int y = horizon; y < 200; ++y)
    for (int x = 0; x < 320; ++x) put(p, x, y, dither_index(33, 16, 0.35f - (y - horizon) / 300.f, x, y));
  // far hills and near cliffs
  for (int x = 0; x < 320; ++x) {
    // The crest lies between about row 90 and row 126. Where it falls below the horizon the inner
    // loop doesn't run and no hill is drawn.
    float hill = 100 + 10 * std::sin(x * 0.02f) + 8 * fbm(x * 0.03f, 1.f) * 2;
    for (int y = static_cast<int>(hill); y < horizon; ++y)
      put(p, x, y, dither_index(33, 16, 0.3f + (y - hill) / 40.f, x, y));
  }
  for (int x = 0; x < 320; ++x) {
    float edge = std::fabs(x - 160.f);
    // The cliff tops rise away from the middle: with no noise, row 200 at 40 pixels from the
    // centre and row 92 at 160. Noise lifts them by up to 20 rows, and row 70 is the limit.
    float top = 200 - (edge - 40) * 0.9f - fbm(x * 0.08f, 3.f) * 20;
    if (edge < 40) continue;
    for (int y = static_cast<int>(std::max(70.f, top)); y < 200; ++y) {
      float t = 0.2f + fbm(x * 0.1f, y * 0.1f) * 0.6f + (x < 160 ? 0.15f : -0.05f);
      put(p, x, y, dither_index(49, 16, t, x, y));
    }
  }
  // the river falling between the cliffs
  for (int y = 118; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      float edge = std::fabs(x - 160.f);
      // Half the river's width: 40 at the top, about 37 at row 170, then widening to about 75 at
      // the last row as the fall spreads into a pool over the feet of the cliffs.
      float half = 40 - (y - 118) * 0.05f + 40.f * std::max(0.f, (y - 170) / 30.f);
      if (edge > half) continue;
      // The noise changes quickly across and slowly down, which draws it out into vertical streaks
      // like falling water.
      float streak = noise(x * 0.6f, y * 0.05f);
      float t = y < 170 ? 0.45f + streak * 0.5f : 0.3f + 0.3f * std::sin(y * 0.9f + x * 0.05f) * 0.5f + streak * 0.3f;
      put(p, x, y, dither_index(65, 32, t, x, y));
    }
  // About a third of the pixels in rows 166..175 become foam, which covers the change from fall to
  // pool at row 170. The swapped hash arguments pick a colour separately from the choice of pixel.
  for (int x = 110; x < 210; ++x)
    for (int y = 166; y < 176; ++y)
      if (hash2(x, y) % 3 == 0) put(p, x, y, 113 + static_cast<int>(hash2(y, x) % 8));
  // title
  TextStyle s;
  s.scale = 6;
  s.body_first = 97;
  s.body_count = 16;
  s.outline = 121;
  s.outline_width = 2;
  s.shadow = 121;
  s.shadow_dx = 4;
  s.shadow_dy = 4;
  s.highlight = 122;
  draw_text_centered(p, 160, 16, "RUNNEL", s);
  TextStyle sub;
  sub.body_first = 113;
  sub.body_count = 8;
  sub.outline = 121;
  draw_text_centered(p, 160, 68, lang.intro_tagline, sub);
  TextStyle foot;
  foot.body_first = 118;
  foot.body_count = 1;
  foot.outline = 121;
  // The sign and the words as one line, centred: 9 pixels, a gap of 4, then the words.
  const int words = text_width(lang.intro_credit, 1);
  const int left = 160 - (9 + 4 + words) / 2;
  copyright_sign(p, left, 187, 118, 121);
  // 13 is the width of the sign plus the gap. The text starts one row lower so that its 7-row
  // capitals sit in the middle of the 9-row sign.
  draw_text(p, left + 13, 188, lang.intro_credit, foot);
  return p;
}

Picture make_menu_picture(const Lang &lang, int glow) {
  Picture p = make_picture(320, 200, 0);
  menu_palette(p);
  menu_common(p, lang);
  const std::string items[4] = {lang.play, lang.records, lang.about, lang.quit};
  // Four bands of 40 rows fill rows 20..179, exactly between the title strip and the bottom strip.
  // They share one glow, so the picture shows the four items equally lit.
  for (int i = 0; i < 4; ++i) menu_item_band(p, 20 + 40 * i, items[i], glow);
  return p;
}

// The menu chooses the item under the middle row of its 32 x 32 pointer picture, not
// under the picture's corner, so the arrow's tip sits on row 16 of the picture: what the
// player points at is what lights up and what a click chooses.
Picture make_menu_pointer_picture(const Lang &lang) {
  // Starting from the unlit menu gives the pointer the menu's palette, including the entries
  // 97..100 its arrow uses.
  Picture p = make_menu_picture(lang, 0);
  fill_rect(p, 0, 0, 32, 32, 0);
  // The short tail is needed here: 16 rows from row 16 end at row 31, the last of the pointer's
  // square, while the full arrow would reach row 32.
  pointer_arrow(p, 0, MENU_POINTER_TIP_ROW, 97, 98, 99, 100, true);
  return p;
}

// The frame round every level's overview: one picture for all themes, so it keeps to
// a dark, quiet slate blue that sits as well beside a desert as beside a cave, with
// faint ripples like light on deep water, a soft shadow toward the edges and a bevel.
Picture make_frame_picture() {
  Picture p = make_picture(320, 200, 0);
  set_ramp3(p, 0, 32, {4, 6, 12}, {34, 44, 62}, {176, 192, 212});
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const float ex = (x - 159.5f) / 160.f, ey = (y - 99.5f) / 100.f;
      // Dims the picture with distance from the centre: full strength in the middle, about 0.55
      // halfway along an edge and about 0.1 in the corners.
      const float vignette = 1.f - 0.45f * (ex * ex + ey * ey);
      const float c = fbm(x * 0.03f, y * 0.05f);
      // The sine of the noise crosses zero along winding curves, and the narrow band around them,
      // where the value is under 0.12, becomes the bright ripples.
      const float ripple = std::fabs(std::sin(c * 11.f));
      float t = (0.16f + (ripple < 0.12f ? 0.07f : 0.f) + (c - 0.5f) * 0.08f) * vignette;
      put(p, x, y, dither_index(0, 32, t, x, y));
    }
  // a bevel round the whole frame: lit top and left, shaded bottom and right
  for (int k = 0; k < 4; ++k) {
    for (int x = k; x < 320 - k; ++x) {
      put(p, x, k, 24 - k * 4);
      put(p, x, 199 - k, 2 + k);
    }
    // The sides are drawn after the top and bottom and overwrite the shared corners, so the top
    // right corner ends up shaded and the bottom left one lit.
    for (int y = k; y < 200 - k; ++y) {
      put(p, k, y, 24 - k * 4);
      put(p, 319 - k, y, 2 + k);
    }
  }
  return p;
}

Picture make_page_background() {
  Picture p = make_picture(320, 200, 0);
  set_ramp3(p, 0, 32, {2, 8, 28}, {16, 64, 110}, {90, 190, 220});
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      float t = 0.62f - 0.45f * y / 200.f;
      float c = fbm(x * 0.04f, y * 0.07f);
      float caustic = std::fabs(std::sin(c * 9.f));
      t += (caustic < 0.18f ? 0.16f : 0.f) + (c - 0.5f) * 0.12f;
      put(p, x, y, dither_index(0, 32, t, x, y));
    }
  return p;
}

// The pictures a line of the about text may start with, as "[name]".
struct AboutIcon {
  const char *name;
  bool global;  // global sheet, else the level sheet template
  // Both count cells of 32 pixels: the bar's column 19 starts at x = 608 of its sheet.
  int col, row;
};
const AboutIcon kAboutIcons[] = {
    {"bar", true, 19, 0},     {"bomb", true, 17, 4},   {"brick", true, 6, 0},
    {"bonus", true, 4, 2},    {"gate", false, 3, 0},   {"plug", false, 1, 0},
    {"lift", false, 0, 0},    {"arrow", true, 13, 0},  {"blast", true, 18, 9},
};

// Works in three passes: the text is split into items, the items are given rows, and then they are
// drawn. The picture can't be made before the second pass ends, because its height depends on the
// length of the text.
Picture make_about_page(const Lang &lang, const std::string &text) {
  // 64..95 headings, 96..111 body text, 112 ink, 113 white, 114..121 bullets,
  // 224..255 the panel colours (for the pictures of tools and markers).
  (void)lang;
  Picture global = make_global_sheet();
  Picture level = make_level_sheet_template();
  struct Item {
    // Two more kinds are used below: 5 is a bullet dot and 6 closes a bulleted block. Kinds 2 and
    // 6 only move the layout down and are not drawn.
    int kind;  // 0 text line, 1 heading, 2 space, 3 title, 4 icon
    std::string s;
    int x;
    const AboutIcon *icon;
  };
  std::vector<Item> items;
  std::string para;
  int para_x = 16;
  // Wraps the collected paragraph into text items at its left margin, keeping 16 pixels free on
  // the right, then empties it. It must run before another kind of item is added, or the paragraph
  // would land after it.
  auto flush = [&]() {
    if (para.empty()) return;
    for (const std::string &w : wrap(para, 304 - para_x)) items.push_back({0, w, para_x, nullptr});
    para.clear();
    para_x = 16;
  };
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    // Files with Windows line ends leave a carriage return here; without this an empty line would
    // not count as empty and paragraphs would run together.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.rfind("# ", 0) == 0) {
      flush();
      items.push_back({2, "", 0, nullptr});
      items.push_back({1, l.substr(2), 16, nullptr});
    } else if (l.rfind("= ", 0) == 0) {
      flush();
      items.push_back({3, l.substr(2), 0, nullptr});
    } else if (l.rfind("- ", 0) == 0) {
      flush();
      std::string body = l.substr(2);
      const AboutIcon *icon = nullptr;
      if (!body.empty() && body[0] == '[') {
        // For "[bar] Text" the bracket closes at 4, the name is "bar" and the body becomes "Text".
        // With no closing bracket the name is empty and the body stays whole; an unknown name is
        // removed and the line gets a plain bullet.
        size_t close = body.find(']');
        std::string name = body.substr(1, close == std::string::npos ? 0 : close - 1);
        for (const AboutIcon &ic : kAboutIcons)
          if (name == ic.name) icon = &ic;
        body = close == std::string::npos ? body : body.substr(close + 1);
        while (!body.empty() && body[0] == ' ') body.erase(0, 1);
      }
      if (icon) {
        items.push_back({4, "", 16, icon});
        para_x = 56;
      } else {
        items.push_back({5, "", 16, nullptr});  // bullet dot
        para_x = 28;
      }
      // A bulleted entry is a single source line and is flushed at once. A plain line after it
      // starts a new paragraph instead of continuing the entry.
      para = body;
      flush();
      items.push_back({6, "", 0, nullptr});  // end of a bulleted block
    } else if (l.empty()) {
      flush();
      items.push_back({2, "", 0, nullptr});
    } else {
      para += (para.empty() ? "" : " ") + l;
    }
  }
  flush();
  // Lay out: icons reserve 36 rows for their block.
  struct Placed { const Item *it; int y; };
  // Holds pointers into items, so that vector must not grow or be changed from here until the
  // drawing is done.
  std::vector<Placed> placed;
  int y = 20, block_end = 0;
  for (const Item &it : items) {
    switch (it.kind) {
      case 3: placed.push_back({&it, y}); y += 44; break;
      case 1: placed.push_back({&it, y}); y += 28; break;
      case 2: y += 6; break;
      // y stays where it is, so the entry's text starts level with its icon; block_end remembers
      // how far down the icon's block reaches.
      case 4: placed.push_back({&it, y}); block_end = y + 38; break;
      case 5: placed.push_back({&it, y}); block_end = y; break;
      // Moves past whichever is taller, icon or text. With an icon at 100, two lines of text end
      // at 122 and the next item starts at 141; four lines end at 144 and it starts at 147.
      case 6: if (y < block_end) y = block_end; y += 3; break;
      default: placed.push_back({&it, y}); y += 11; break;
    }
  }
  int h = y + 40;
  // Keeps even a short or empty text taller than the 200 rows of a screen.
  if (h < 210) h = 210;
  Picture p = make_picture(320, h, 0);
  set_panel_palette(p);
  set_ramp3(p, 64, 32, {255, 250, 210}, {255, 200, 80}, {200, 100, 20});
  set_ramp(p, 96, 16, {255, 255, 255}, {170, 220, 255});
  set_color(p, 112, {4, 8, 24});
  set_color(p, 113, {255, 255, 255});
  set_ramp(p, 114, 8, {60, 160, 255}, {200, 240, 255});
  for (const Placed &pl : placed) {
    const Item &it = *pl.it;
    int ty = pl.y;
    if (it.kind == 3) {
      TextStyle s;
      s.scale = 4;
      s.body_first = 64;
      s.body_count = 32;
      s.outline = 112;
      s.outline_width = 2;
      s.highlight = 113;
      draw_text_centered(p, 160, ty, it.s, s);
    } else if (it.kind == 1) {
      TextStyle s;
      s.scale = 2;
      s.body_first = 64;
      s.body_count = 32;
      s.outline = 112;
      draw_text(p, 16, ty + 2, it.s, s);
      for (int x = 16; x < 304; ++x) put(p, x, ty + 20, (x / 2) % 2 ? 114 : 118);
    } else if (it.kind == 4) {
      const Picture &sheet = it.icon->global ? global : level;
      // The icon is raised 4 rows against its text and covers columns 14..45, clear of the text at
      // 56.
      blit(p, 14, ty - 4, sheet, it.icon->col * 32, it.icon->row * 32, 32, 32, true);
    } else if (it.kind == 5) {
      fill_circle(p, 18.5f, ty + 3.5f, 2.5f, 112);
      fill_circle(p, 18.5f, ty + 3.5f, 1.6f, 118);
    } else {
      TextStyle s;
      s.body_first = 96;
      s.body_count = 16;
      s.outline = 112;
      draw_text(p, it.x, ty, it.s, s);
    }
  }
  return p;
}

Picture make_font_sheet() {
  Picture p = make_picture(320, 200, 0);
  font_palette(p);
  set_panel_palette(p);
  // Glyph g shows character g + 31: space is glyph 1, '0' glyph 17, 'A' 34.
  // Glyphs 96..103 (beyond '~') hold the accented capitals of French.
  static const uint32_t extra[8] = {0xC9, 0xC8, 0xCA, 0xC0, 0xC7, 0xD4, 0xE9, 0xE8};
  // Thirteen cells of 24 pixels fill 312 of the 320 columns, and glyph 103 falls in the eighth
  // row, which ends at 192 of 200. Glyph 34, the 'A', lands in column 8 of row 2, at (192, 48).
  for (int g = 1; g < 104; ++g) {
    uint32_t code = g + 31;
    if (code == ' ') continue;
    if (g >= 96) code = extra[g - 96];
    big_glyph(p, 24 * (g % 13), 24 * (g / 13), code);
  }
  return p;
}

Picture make_name_entry_picture(const Lang &lang) {
  Picture p = make_picture(320, 200, 0);
  // 0..23 backdrop, 24..39 panel, 40..55 title, 56..63 hint, 64 ink, 65 white
  set_ramp3(p, 0, 24, {2, 6, 24}, {10, 50, 96}, {40, 130, 170});
  set_ramp(p, 24, 16, {8, 16, 40}, {50, 100, 160});
  set_ramp3(p, 40, 16, {255, 255, 255}, {255, 214, 110}, {210, 110, 30});
  set_ramp(p, 56, 8, {150, 190, 220}, {230, 245, 255});
  pal_ink_white(p, 64, 65);
  set_ramp(p, 66, 8, {40, 110, 160}, {210, 245, 255});
  water_backdrop(p, 0, 24, 1.f);
  bubbles(p, 11, 30, 68, 73, 0, 200);
  TextStyle t;
  t.scale = 3;
  t.body_first = 40;
  t.body_count = 16;
  t.outline = 64;
  t.outline_width = 2;
  t.shadow = 64;
  t.shadow_dx = 3;
  t.shadow_dy = 3;
  draw_text_centered(p, 160, 40, lang.enter_name, t);
  // the field the name appears in (glyphs at rows 100..123, shadows to 129)
  for (int j = 0; j < 44; ++j)
    for (int i = 0; i < 288; ++i) {
      int x = 16 + i, y = 92 + j;
      put(p, x, y, dither_index(24, 16, 0.15f + 0.25f * j / 44.f, x, y));
    }
  // The ink frame lies one pixel outside the field and the light one on its border, so they form a
  // double edge.
  frame_rect(p, 15, 91, 290, 46, 64);
  frame_rect(p, 16, 92, 288, 44, 70);
  TextStyle h;
  h.body_first = 56;
  h.body_count = 8;
  h.outline = 64;
  draw_text_centered(p, 160, 160, lang.enter_hint, h);
  return p;
}

Picture make_result_picture(const Lang &lang, int kind) {
  Picture p = make_picture(320, 200, 0);
  // Sets the palette alone; the drawing below uses the same indexes for each outcome. A kind other
  // than 0 or 1 is treated as the new record, here and in the choice of texts.
  if (kind == 0)
    result_palette(p, {30, 6, 20}, {110, 30, 50}, {20, 10, 30}, {255, 150, 120}, {200, 40, 40});
  else if (kind == 1)
    result_palette(p, {4, 30, 60}, {20, 120, 150}, {4, 20, 40}, {160, 255, 200}, {30, 160, 110});
  else
    result_palette(p, {40, 20, 4}, {170, 110, 30}, {30, 10, 4}, {255, 240, 160}, {230, 150, 20});
  // radial rays behind the title
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      float dx = x - 160.f, dy = y - 80.f;
      float a = std::atan2(dy, dx);
      float d = std::sqrt(dx * dx + dy * dy);
      // Twelve waves per full turn make twelve bright rays round the title; a failed level gets
      // none.
      float ray = kind == 0 ? 0.f : 0.1f * std::sin(a * 12.f);
      float t = 0.8f - d / 260.f + ray + (fbm(x * 0.05f, y * 0.05f) - 0.5f) * 0.1f;
      put(p, x, y, dither_index(1, 48, t, x, y));
    }
  // falling or rising drops
  for (int i = 0; i < 26; ++i) {
    // The kind is part of the seed, so each outcome has its own pattern of drops, the same on
    // every run.
    uint32_t hh = hash2(kind * 100 + 5, i);
    int x = static_cast<int>(hh % 320), y = static_cast<int>((hh >> 10) % 200);
    // Skipped drops are not replaced, so fewer than 26 may appear. The limits leave room for a
    // drop's height: one at row 54 ends near row 58, above the title at 66.
    if (y > 54 && y < 136) continue;  // keep the texts clear
    fill_ellipse(p, x + 0.5f, y + 0.5f, 2.5f, 3.5f, 89);
    fill_ellipse(p, x + 0.5f, y + 0.5f, 1.7f, 2.6f, 93 + static_cast<int>((hh >> 20) % 4));
    put(p, x, y - 1, 90);
  }
  TextStyle t;
  t.scale = 4;
  t.body_first = 49;
  t.body_count = 16;
  t.outline = 89;
  t.outline_width = 2;
  t.shadow = 89;
  t.shadow_dx = 3;
  t.shadow_dy = 3;
  t.highlight = 90;
  const std::string &title = kind == 0 ? lang.failed : (kind == 1 ? lang.succeeded : lang.well_done);
  const std::string &hint =
      kind == 0 ? lang.failed_hint : (kind == 1 ? lang.succeeded_hint : lang.well_done_hint);
  // A title wider than 300 pixels is drawn one size smaller, which leaves room at the sides for
  // the outline and the shadow.
  if (text_width(title, 4) > 300) t.scale = 3;
  draw_text_centered(p, 160, 66, title, t);
  TextStyle s;
  s.body_first = 65;
  s.body_count = 8;
  s.outline = 89;
  draw_text_centered(p, 160, 120, hint, s);
  return p;
}
