// Playfield view: geometry, the composed view against a pixel-by-pixel reference, water
// drawn and erased, scrolling, and the overview with its rectangle.
#include <gtest/gtest.h>

#include <random>

#include "level/level_setup.h"
#include "level/sprites.h"
#include "level/view.h"
#include "level_fixtures.h"
#include "shell/input.h"

namespace {

// A level of W x H over a UW x UH background with pseudo-random pictures: decor pixels
// are 0 (transparent) a third of the time; with `banded`, the decor is clear or opaque
// over wide bands instead, with speckled bands between.
void random_level(int w, int h, int uw, int uh, unsigned seed, bool banded = false) {
  ASSERT_TRUE(allocate_level_buffers(w, h, uw, uh));
  std::mt19937 rng(seed);
  for (int y = 0; y < uh; y++)
    for (int x = 0; x < uw; x++) under[y * under_stride + x] = uint8_t(1 + rng() % 190);
  memcpy(under_work, under, size_t(under_stride) * (uh + UNDER_MARGIN));
  for (size_t i = 0; i < size_t(under_stride) * (uh + UNDER_MARGIN); i++) under_grey[i] = uint8_t(192 + under[i] % 32);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      const int band = banded ? (x / 45 + y / 23) % 3 : 2;
      const bool clear = band == 0 || (band == 2 && rng() % 3 == 0);
      decor_base[y * decor_stride + x] = clear ? 0 : uint8_t(1 + rng() % 190);
    }
  build_mask(sdecor_mask, sdecor, size_t(decor_stride) * (h + 65));
  scan_decor_rows();
  for (size_t i = 0; i < DESKTOP_BYTES; i++) desktop[i] = uint8_t(i * 7);
}

uint8_t reference_pixel(int vx, int vy, int c, int r) {
  const int px = int((int64_t(vx) * view_ratio_x) >> 16), py = int((int64_t(vy) * view_ratio_y) >> 16);
  if (c >= 256) return desktop[r * 320 + c];
  const size_t at = size_t(vy + r) * decor_stride + vx + c;
  return uint8_t((under_work[(py + r) * under_stride + px + c] & mask_base[at]) | decor_base[at]);
}

// Every pixel of the views at (0, 0), the far corner, an odd place and a place a quarter
// in equals the pixel rule.
void expect_views_match(const char *what) {
  std::vector<uint8_t> out(320 * 200);
  const int views[][2] = {{0, 0}, {level_w - 256, level_h - 200}, {(level_w - 256) / 2 | 1, (level_h - 200) / 3},
                          {(level_w - 256) / 4, (level_h - 200) / 4}};
  for (const auto &v : views) {
    const int vx = std::min(v[0], level_w - 256), vy = std::min(v[1], level_h - 200);
    compose_view(vx, vy, out.data(), 320);
    for (int r = 0; r < 200; r++)
      for (int c = 0; c < 320; c++)
        ASSERT_EQ(out[r * 320 + c], reference_pixel(vx, vy, c, r))
            << what << ": view " << vx << "," << vy << " pixel " << c << "," << r;
  }
}

}  // namespace

TEST(ViewGeometry, BuffersRatiosAndTables) {
  ASSERT_TRUE(allocate_level_buffers(320, 240, 320, 240));
  EXPECT_EQ(decor_stride, 352);
  EXPECT_EQ(schoc_stride, 176);
  EXPECT_EQ(decor_base - sdecor, 33 * 352);
  EXPECT_EQ(schoc_base - schoc, 33 * 176);
  EXPECT_EQ(park_x, 170);
  EXPECT_EQ(schoc_rows[5], 5 * 176);
  EXPECT_EQ(under_rows[1024], 1024 * 352);

  struct Row {
    int w, h, uw, uh;
    int32_t ratio_x, ratio_y;
    int vx, vy, px, py;
  };
  const Row rows[] = {
      {512, 400, 384, 300, 32768, 32768, 256, 200, 128, 100},
      {512, 400, 256, 200, 0, 0, 256, 200, 0, 0},
      {1000, 600, 640, 400, (384 << 16) / 744, (200 << 16) / 400, 744, 400, 383, 200},
      {256, 200, 256, 200, 0, 0, 0, 0, 0, 0},
      {300, 1024, 1000, 1024, (744 << 16) / 44, 65536, 44, 824, 743, 824},
  };
  for (const Row &r : rows) {
    ASSERT_TRUE(allocate_level_buffers(r.w, r.h, r.uw, r.uh));
    EXPECT_EQ(view_ratio_x, r.ratio_x) << r.w;
    EXPECT_EQ(view_ratio_y, r.ratio_y) << r.w;
    EXPECT_EQ(background_x(r.vx), r.px) << r.w;
    EXPECT_EQ(background_y(r.vy), r.py) << r.w;
    // The background's far edge comes into view with the decor's.
    EXPECT_LE(background_x(r.w - 256), r.uw - 256);
    EXPECT_LE(background_y(r.h - 200), r.uh - 200);
  }
  release_level();
}

TEST(ComposeView, MatchesThePixelRuleEverywhere) {
  struct Row {
    int w, h, uw, uh;
  };
  const Row levels[] = {{512, 400, 384, 300}, {256, 200, 256, 200}, {640, 210, 256, 200}, {1026, 1024, 300, 700}};
  for (const Row &l : levels)
    for (const bool banded : {false, true}) {
      random_level(l.w, l.h, l.uw, l.uh, unsigned(l.w * 7 + l.h), banded);
      expect_views_match(banded ? "banded" : "speckled");
    }
  release_level();
}

// The view reads the background alone where a stretch of decor is clear and the decor
// alone where it is opaque; every writer of the layers must keep that knowledge current,
// including the pixels the colour alone does not explain (opaque colour 0, other masks).
TEST(ComposeView, EveryWriterOfTheLayersKeepsTheViewTrue) {
  // A 32 x 32 block: opaque colour 0 at the top, masks other than 0x00/0xFF in the middle,
  // a clear bottom and an opaque right side.
  static uint8_t pixels[32 * 32], mask[32 * 32];
  for (int j = 0; j < 32; j++)
    for (int i = 0; i < 32; i++) {
      const int k = j * 32 + i;
      pixels[k] = j < 8 ? 0 : i >= 24 ? uint8_t(100 + j) : j < 16 ? uint8_t(i) : 0;
      mask[k] = j < 8 || i >= 24 ? 0x00 : j < 16 ? uint8_t(0x0F << (i % 4)) : 0xFF;
    }
  struct Row {
    const char *what;
    void (*write)();
  };
  static DecorSave *saved = nullptr;
  const Row rows[] = {
      {"a block at an odd place", [] { saved = draw_decor_block(pixels, mask, 301, 57); }},
      {"the block taken off again", [] { restore_decor_sprite(saved); }},
      {"a block over the end of a layer row", [] { saved = draw_decor_block(pixels, mask, 640 + 20, 100); }},
      {"and taken off", [] { restore_decor_sprite(saved); }},
      {"a block left of the picture", [] { saved = draw_decor_block(pixels, mask, -20, 150); }},
      {"two blocks, the first kept", [] {
         draw_decor_block(pixels, mask, 260, 180);
         draw_decor_block(pixels, mask, 270, 190);
       }},
      {"a block in the top margin", [] { draw_decor_block(pixels, mask, 100, -30); }},
      // Sprites of the sheets (transparent exactly where their colour is 0) into all-clear
      // decor, and a blast into all-opaque decor.
      {"a level sprite on clear sky", [] { draw_decor_sprite(level_sprite_cell(1, 0), 410, 230, LEVEL_SHEET_WIDTH); }},
      {"a global sprite stamped on clear sky", [] { stamp_decor_sprite(global_sprite_cell(2, 0), 470, 250); }},
      {"a blast into solid rock", [] { blast_decor(level_sprite_cell(0, 0), 420, 320); }},
  };
  random_level(640, 400, 384, 300, 5, true);
  // Clear sky over 400..559 x 220..299, solid rock over 400..559 x 300..379 whose map cells
  // a blast may open; sheet cells with a pattern of colours and colour 0.
  for (int y = 220; y < 380; y++)
    for (int x = 400; x < 560; x++) decor_base[y * decor_stride + x] = y < 300 ? 0 : uint8_t(1 + (x + y) % 150);
  build_mask(sdecor_mask, sdecor, size_t(decor_stride) * (400 + 65));
  for (int y = 300; y < 380; y++)
    for (int x = 200; x < 280; x++) schoc_base[y * schoc_stride + x] = CELL_SOLID;
  for (size_t i = 0; i < LEVEL_MASK_OFFSET; i++) level_sprite[i] = uint8_t(i % 5 ? 30 + i % 7 : 0);
  build_mask(level_sprite + LEVEL_MASK_OFFSET, level_sprite, LEVEL_MASK_OFFSET);
  for (size_t i = 0; i < GLOBAL_MASK_OFFSET; i++) global_sprite[i] = uint8_t(i % 3 ? 60 + i % 11 : 0);
  build_mask(global_sprite + GLOBAL_MASK_OFFSET, global_sprite, GLOBAL_MASK_OFFSET);
  scan_decor_rows();
  for (const Row &r : rows) {
    r.write();
    EXPECT_TRUE(decor_kinds_cover_layers()) << r.what;
    expect_views_match(r.what);
  }
  reset_save_stack();
  release_level();
}

TEST(ComposeView, AWriteTheViewWasNotToldOfIsFoundAndAScanMendsIt) {
  random_level(512, 400, 384, 300, 9, true);
  ASSERT_TRUE(decor_kinds_cover_layers());
  // An opaque pixel of colour 0 in a clear band, written behind the view's back.
  mask_base[0] = 0x00;
  ASSERT_EQ(decor_base[0], 0);
  EXPECT_FALSE(decor_kinds_cover_layers());
  scan_decor_rows();
  EXPECT_TRUE(decor_kinds_cover_layers());
  expect_views_match("after the scan");
  release_level();
}

TEST(ComposeView, OutOfRangeViewIsHeldInsideTheLevel) {
  random_level(512, 400, 384, 300, 3);
  std::vector<uint8_t> a(64000), b(64000);
  compose_view(100000, -50, a.data(), 320);
  compose_view(256, 0, b.data(), 320);
  EXPECT_EQ(a, b);
  release_level();
}

TEST(DrawWater, DropsShowInWaterShadeAndAreErased) {
  random_level(512, 400, 384, 300, 11);
  // Transparent decor where the first drop lands, opaque where the second does.
  decor_base[7 * decor_stride + 10] = decor_base[7 * decor_stride + 11] = 0;
  mask_base[7 * decor_stride + 10] = mask_base[7 * decor_stride + 11] = 0xFF;
  decor_base[8 * decor_stride + 20] = 55;
  mask_base[8 * decor_stride + 20] = 0;
  const std::vector<uint8_t> clean(under_work, under_work + size_t(under_stride) * 332);
  struct Row {
    Drop drop;
    bool drawn;
  };
  const Row rows[] = {
      {{5, 7}, true},     {{10, 8}, true},     {{128, 0}, true},   // just right of the view
      {{0, 200}, true},   // just below the view
      {{129, 0}, false},  {{0, 201}, false},   {{522, 10}, false},  // the parking cell
  };
  std::vector<Drop> table;
  for (const Row &r : rows) table.push_back(r.drop);
  std::vector<uint8_t> out(64000);
  draw_water(table.data(), int(table.size()), 0, 0);
  for (const Row &r : rows) {
    const size_t at = size_t(r.drop.y) * under_stride + 2 * r.drop.x;
    EXPECT_EQ(under_work[at] == under_grey[at] && under_work[at + 1] == under_grey[at + 1], r.drawn)
        << r.drop.x << "," << r.drop.y;
  }
  compose_view(0, 0, out.data(), 320);
  EXPECT_EQ(out[7 * 320 + 10], under_grey[7 * under_stride + 10]);
  EXPECT_EQ(out[7 * 320 + 11], under_grey[7 * under_stride + 11]);
  EXPECT_EQ(out[8 * 320 + 20], 55);  // the decor hides the water
  erase_water(int(table.size()));
  EXPECT_TRUE(std::equal(clean.begin(), clean.end(), under_work));

  // With the view moved, drops land where the view shows them.
  view_x = 256;
  view_y = 100;
  Drop d[1] = {{128 + 3, 100 + 4}};
  draw_water(d, 1, view_x, view_y);
  compose_view(view_x, view_y, out.data(), 320);
  const size_t bg = size_t(background_y(100) + 4) * under_stride + background_x(256) + 6;
  if (decor_base[104 * decor_stride + 262] == 0) {
    EXPECT_EQ(out[4 * 320 + 6], under_grey[bg]);
  }
  EXPECT_EQ(under_work[bg], under_grey[bg]);
  erase_water(1);
  EXPECT_TRUE(std::equal(clean.begin(), clean.end(), under_work));
  // Nothing drawn, nothing erased.
  draw_water(d, 0, view_x, view_y);
  erase_water(0);
  EXPECT_TRUE(std::equal(clean.begin(), clean.end(), under_work));
  release_level();
}

TEST(ScrollView, KeysEdgesAndClamps) {
  struct Row {
    const char *what;
    int w, h;
    int left, right, up, down, mx, my;
    int vx0, vy0, vx, vy;
  };
  const Row rows[] = {
      {"right arrow", 640, 400, 0, 1, 0, 0, 100, 100, 0, 0, 6, 0},
      {"left and right: right wins", 640, 400, 1, 1, 0, 0, 100, 100, 60, 60, 66, 60},
      {"up and down: down wins", 640, 400, 0, 0, 1, 1, 100, 100, 60, 60, 60, 66},
      {"arrow disables edge scrolling on both axes", 640, 400, 0, 1, 0, 0, 100, 0, 60, 60, 66, 60},
      {"pointer at the bottom-right corner", 640, 400, 0, 0, 0, 0, 319, 199, 60, 60, 66, 66},
      {"pointer at the top-left edge", 640, 400, 0, 0, 0, 0, 5, 5, 60, 60, 54, 54},
      {"pointer just inside", 640, 400, 0, 0, 0, 0, 6, 193, 60, 60, 60, 60},
      {"panel edge counts", 640, 400, 0, 0, 0, 0, 314, 100, 0, 0, 6, 0},
      {"held at the left", 640, 400, 1, 0, 1, 0, 100, 100, 3, 2, 0, 0},
      {"held at the right when less than a step is left", 260, 203, 0, 1, 0, 1, 100, 100, 2, 1, 4, 3},
      {"a level as large as the view never moves", 256, 200, 0, 0, 0, 0, 319, 199, 0, 0, 0, 0},
  };
  for (const Row &r : rows) {
    ASSERT_TRUE(allocate_level_buffers(r.w, r.h, 256, 200));
    view_x = r.vx0;
    view_y = r.vy0;
    scroll_view_with(r.left, r.right, r.up, r.down, r.mx, r.my);
    EXPECT_EQ(view_x, r.vx) << r.what;
    EXPECT_EQ(view_y, r.vy) << r.what;
  }
  release_level();
}

TEST(ScrollView, ReadsTheArrowKeysOfTheMainLoop) {
  ASSERT_TRUE(allocate_level_buffers(640, 400, 256, 200));
  view_x = view_y = 60;
  key_left = 1;
  key_down = 1;
  scroll_view(0, 0, 0);  // the pointer in the corner is ignored while a key is held
  key_left = key_down = 0;
  EXPECT_EQ(view_x, 54);
  EXPECT_EQ(view_y, 66);
  scroll_view(1, 0, 100);
  EXPECT_EQ(view_x, 48);
  EXPECT_EQ(view_y, 66);
  release_level();
}

TEST(Overview, RectangleFitsTheFrame) {
  struct Row {
    int w, h;
    OverviewRect r;
  };
  const Row rows[] = {
      {640, 400, {0, 0, 320, 200}},
      {512, 600, {75, 0, 170, 200}},
      {1000, 300, {0, 52, 320, 96}},
      {600, 210, {0, 44, 320, 112}},   // the whole-number test alone would give 571 x 200
      {641, 400, {0, 0, 320, 200}},    // fits as the rule gives it: kept
      {256, 200, {32, 0, 256, 200}},
      {256, 1024, {135, 0, 50, 200}},
      {8192, 200, {0, 96, 320, 7}},
  };
  for (const Row &r : rows) {
    const OverviewRect o = overview_rect(r.w, r.h);
    EXPECT_EQ(o.x, r.r.x) << r.w << "x" << r.h;
    EXPECT_EQ(o.y, r.r.y) << r.w << "x" << r.h;
    EXPECT_EQ(o.w, r.r.w) << r.w << "x" << r.h;
    EXPECT_EQ(o.h, r.r.h) << r.w << "x" << r.h;
    EXPECT_LE(o.x + o.w, 320);
    EXPECT_LE(o.y + o.h, 200);
  }
  // Every size a level may have fits.
  for (int w = 256; w <= 4000; w += 37)
    for (int h = 200; h <= 1024; h += 29) {
      const OverviewRect o = overview_rect(w, h);
      ASSERT_TRUE(o.x >= 0 && o.y >= 0 && o.x + o.w <= 320 && o.y + o.h <= 200) << w << "x" << h;
    }
}

TEST(Overview, SamplesBothPicturesWithHalfStepOffsets) {
  random_level(700, 450, 300, 260, 5);
  std::vector<uint8_t> frame(320 * 200, 0xEE);
  const OverviewRect o = overview_rect(700, 450);
  draw_overview(frame.data() + o.y * 320 + o.x, o.w, o.h);
  const int64_t xs = (700 << 16) / o.w, ys = (450 << 16) / o.h;
  const int64_t uxs = (300 << 16) / o.w, uys = (260 << 16) / o.h;
  for (int j = 0; j < o.h; j++)
    for (int k = 0; k < o.w; k++) {
      const int sx = k == 0 ? 0 : int((xs / 2 + k * xs) >> 16), sy = j == 0 ? 0 : int((ys / 2 + j * ys) >> 16);
      const int ux = k == 0 ? 0 : int((uxs / 2 + k * uxs) >> 16), uy = j == 0 ? 0 : int((uys / 2 + j * uys) >> 16);
      const uint8_t d = decor_base[sy * decor_stride + sx];
      const uint8_t expected = d != 0 ? d : under[uy * under_stride + ux];
      ASSERT_EQ(frame[(o.y + j) * 320 + o.x + k], expected) << k << "," << j;
    }
  // Outside the rectangle nothing is touched.
  for (int j = 0; j < 200; j++)
    for (int k = 0; k < 320; k++)
      if (j < o.y || j >= o.y + o.h || k < o.x || k >= o.x + o.w) {
        ASSERT_EQ(frame[j * 320 + k], 0xEE);
      }
  release_level();
}

// On a level much larger than the screen the overview shows the part where its sources and
// drains lie (48 pixels round them, at the screen's proportions, at least a screen), when
// that part comes out at least twice as large as the whole level would; else the whole.
TEST(Overview, AreaOfSourcesAndDrainsOnLargeLevels) {
  struct Row {
    const char *what;
    int w, h;
    std::vector<std::array<int, 2>> points;
    LevelArea area;
  } rows[] = {
      {"a screen-sized level: the whole", 320, 240, {{10, 10}, {20, 20}}, {0, 0, 320, 240}},
      {"marks spread over a large level: the whole", 2000, 1024, {{40, 40}, {1960, 1000}}, {0, 0, 2000, 1024}},
      {"marks in a corner of a large level", 2000, 1024, {{100, 100}, {300, 200}}, {40, 50, 320, 200}},
      {"a wider group, kept at 16:10", 2000, 1024, {{500, 500}, {1100, 600}}, {452, 333, 696, 435}},
      {"no marks: the whole", 2000, 1024, {}, {0, 0, 2000, 1024}},
      {"marks at the far edge: held inside", 2000, 1024, {{1990, 1020}}, {1680, 824, 320, 200}},
  };
  for (const Row &r : rows) {
    int points[8][2];
    for (size_t i = 0; i < r.points.size(); ++i) points[i][0] = r.points[i][0], points[i][1] = r.points[i][1];
    const LevelArea a = overview_area(r.w, r.h, points, int(r.points.size()));
    EXPECT_EQ(a.x, r.area.x) << r.what;
    EXPECT_EQ(a.y, r.area.y) << r.what;
    EXPECT_EQ(a.w, r.area.w) << r.what;
    EXPECT_EQ(a.h, r.area.h) << r.what;
  }
}

// The overview of a part samples that part of the decor and the matching part of the
// background; of the whole level it is the plain overview.
TEST(Overview, AnAreaSamplesItsPartOfBothPictures) {
  random_level(700, 450, 350, 225, 7);
  std::vector<uint8_t> whole(320 * 200, 0xEE), same(320 * 200, 0xEE), part(320 * 200, 0xEE);
  const OverviewRect o = overview_rect(700, 450);
  draw_overview(whole.data() + o.y * 320 + o.x, o.w, o.h);
  draw_overview_area(same.data() + o.y * 320 + o.x, o.w, o.h, 0, 0, 700, 450);
  EXPECT_EQ(whole, same);
  // The part at (100, 50), 320 x 200: one level pixel per picture pixel.
  draw_overview_area(part.data(), 320, 200, 100, 50, 320, 200);
  for (int j = 0; j < 200; j += 7)
    for (int k = 0; k < 320; k += 5) {
      const uint8_t d = decor_base[(50 + j) * decor_stride + 100 + k];
      const uint8_t u = under[(25 + j / 2) * under_stride + 50 + k / 2];
      ASSERT_EQ(part[j * 320 + k], d != 0 ? d : u) << k << "," << j;
    }
  release_level();
}
