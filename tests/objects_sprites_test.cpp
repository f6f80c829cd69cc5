// Save-under sprites: drawing then restoring in reverse leaves every layer as it was;
// shapes, craters and stamps follow their cell rules; nothing is written past a layer
// or past the save stack.
#include <gtest/gtest.h>

#include <random>

#include "level/level_setup.h"
#include "level_fixtures.h"
#include "level/sprites.h"
#include "objects/visible.h"

namespace {

const int W = 320, H = 240;

// A level with random layers and random sprite sheets (a quarter of the sheet pixels
// transparent), masks and shapes built from them as set-up does.
void random_layers(unsigned seed) {
  ASSERT_TRUE(allocate_level_buffers(W, H, 256, 200));
  std::mt19937 rng(seed);
  // The buffers hold 65 rows more than the level: 33 above its row 0 and 32 below its last row, so
  // a 32-row sprite can hang over either end.
  const size_t decor_bytes = size_t(decor_stride) * (H + 65);
  for (size_t i = 0; i < decor_bytes; i++) sdecor[i] = uint8_t(rng());
  build_mask(sdecor_mask, sdecor, decor_bytes);
  // Map cells without bit 0x40, so that a shape's removal gives back exactly the cell.
  static const uint8_t codes[] = {0x00, 0x01, 0x10, 0x22, 0x24, 0x80, 0x81, 0x90, 0xA1, 0xA2};
  for (size_t i = 0; i < size_t(schoc_stride) * (H + 65); i++) schoc[i] = codes[rng() % 10];
  for (size_t i = 0; i < DESKTOP_BYTES; i++) desktop[i] = uint8_t(rng());
  for (size_t i = 0; i < GLOBAL_SPRITE_BYTES / 2; i++) global_sprite[i] = rng() % 4 ? uint8_t(rng()) : 0;
  for (size_t i = 0; i < LEVEL_SPRITE_BYTES / 2; i++) level_sprite[i] = rng() % 4 ? uint8_t(rng()) : 0;
  // Each sheet buffer keeps its pixels in the first half and their mask in the second. The masks
  // must be built before the shapes, because build_collision reads the level sheet's mask.
  build_mask(global_sprite + GLOBAL_SPRITE_BYTES / 2, global_sprite, GLOBAL_SPRITE_BYTES / 2);
  build_mask(level_sprite + LEVEL_SPRITE_BYTES / 2, level_sprite, LEVEL_SPRITE_BYTES / 2);
  build_collision(level_spchoc, level_sprite + LEVEL_SPRITE_BYTES / 2, LEVEL_SPCHOC_BYTES, 0x40, 0);
}

// Copies of whole buffers, border rows included, so a comparison also catches a write just outside
// the level.
struct Layers {
  std::vector<uint8_t> decor, mask, cells, panel;
};

Layers snapshot() {
  const size_t d = size_t(decor_stride) * (H + 65), c = size_t(schoc_stride) * (H + 65);
  return {std::vector<uint8_t>(sdecor, sdecor + d), std::vector<uint8_t>(sdecor_mask, sdecor_mask + d),
          std::vector<uint8_t>(schoc, schoc + c), std::vector<uint8_t>(desktop, desktop + DESKTOP_BYTES)};
}

bool operator==(const Layers &a, const Layers &b) {
  return a.decor == b.decor && a.mask == b.mask && a.cells == b.cells && a.panel == b.panel;
}

// schoc_base is the level's cell (0, 0), 33 rows into the schoc buffer, so y counts level rows
// here.
uint8_t &map_cell(int x, int y) { return schoc_base[y * schoc_stride + x]; }

}  // namespace

TEST(SaveStack, DrawThenRestoreInReverseLeavesEveryLayerAsItWas) {
  for (unsigned seed = 1; seed <= 12; seed++) {
    random_layers(seed);
    const Layers before = snapshot();
    std::mt19937 rng(seed * 977);
    enum Kind { DECOR, PANEL, SHAPE };
    // The three record types share one stack, so the kind is kept beside the untyped pointer to
    // pick the matching restore call.
    struct Pushed {
      Kind kind;
      void *record;
    };
    std::vector<Pushed> pushed;
    const int count = 20 + int(rng() % 100);
    for (int i = 0; i < count; i++) {
      const int kind = int(rng() % 3);
      if (kind == DECOR) {
        const bool global = rng() & 1;
        const uint8_t *sprite = global ? global_sprite_cell(int(rng() % 20), int(rng() % 16))
                                       : level_sprite_cell(int(rng() % 10), int(rng() % 16));
        // x runs from -31 to W - 1 and y from -31 to H - 1, so at least one pixel column and one
        // row of the sprite lie on the level.
        const int x = int(rng() % (W + 31)) - 31, y = int(rng() % (H + 31)) - 31;
        DecorSave *rec = draw_decor_sprite(sprite, x, y, global ? 640 : 320);
        ASSERT_NE(rec, nullptr);
        pushed.push_back({DECOR, rec});
      } else if (kind == PANEL) {
        PanelSave *rec = draw_panel_sprite(level_sprite_cell(int(rng() % 10), int(rng() % 16)),
                                           int(rng() % 320), int(rng() % 200));
        ASSERT_NE(rec, nullptr);
        pushed.push_back({PANEL, rec});
      } else {
        // Shapes are added at even x because a map cell is two pixels wide.
        const int x = 2 * int(rng() % (W / 2)), y = int(rng() % (H + 31)) - 31;
        ShapeRecord *rec = add_shape(level_shape_cell(int(rng() % 10), int(rng() % 16)), x, y, 160);
        ASSERT_NE(rec, nullptr);
        pushed.push_back({SHAPE, rec});
      }
    }
    EXPECT_FALSE(snapshot() == before) << seed;
    // Where two sprites overlap, the later record holds pixels of the earlier sprite. Undoing the
    // earlier one first would let the later restore paint those pixels back, so the order must be
    // last in, first out.
    for (auto it = pushed.rbegin(); it != pushed.rend(); ++it) {
      if (it->kind == DECOR) restore_decor_sprite(static_cast<DecorSave *>(it->record));
      if (it->kind == PANEL) restore_panel_sprite(static_cast<PanelSave *>(it->record));
      if (it->kind == SHAPE) remove_shape(static_cast<ShapeRecord *>(it->record));
    }
    EXPECT_TRUE(snapshot() == before) << "seed " << seed;
    EXPECT_EQ(save_stack_used(), 0u);
  }
  release_level();
}

TEST(SaveStack, DrawingPaintsOpaquePixelsOnly) {
  random_layers(40);
  const uint8_t *sprite = global_sprite_cell(3, 2);
  const Layers before = snapshot();
  ASSERT_NE(draw_decor_sprite(sprite, 100, 50, 640), nullptr);
  for (int j = 0; j < 32; j++)
    for (int i = 0; i < 32; i++) {
      const size_t at = size_t(50 + j + 33) * decor_stride + 100 + i;
      const uint8_t px = sprite[j * 640 + i];
      EXPECT_EQ(sdecor[at], px ? px : before.decor[at]);
      EXPECT_EQ(sdecor_mask[at], px ? 0x00 : before.mask[at]);
    }
  // The sprite stays on the layer, so its record is dropped by clearing the stack, not by a
  // restore.
  reset_save_stack();
  release_level();
}

TEST(SaveStack, ShapesKeepTheWaterBitAndTakeOnlyTheirOwnBit) {
  struct Row {
    const char *what;
    uint8_t cell_before;
    uint8_t water_toggle;  // XOR applied while the shape is in (the water step)
    int shapes;            // how many identical shapes cover the cell
    uint8_t cell_during, cell_after;
  };
  // Adding a shape sets bit 0x40, and removing it clears that bit in the cell as it then stands,
  // rather than writing a saved cell back. First row: 0x80 becomes 0xC0, the water step flips 0x80
  // and leaves 0x40, removal leaves 0x00. The brick already has 0x40, so it comes out as 0x01.
  const Row rows[] = {
      {"drop under a shape moves away", 0x80, 0x80, 1, 0xC0, 0x00},
      {"empty cell", 0x00, 0, 1, 0x40, 0x00},
      {"brick loses its solid bit", 0x41, 0, 1, 0x41, 0x01},
      {"two overlapping shapes", 0x00, 0, 2, 0x40, 0x00},
      {"hard solid", 0xA1, 0, 1, 0xE1, 0xA1},
      {"goal", 0x22, 0, 1, 0x62, 0x22},
  };
  for (const Row &r : rows) {
    random_layers(7);
    memset(level_spchoc, 0, LEVEL_SPCHOC_BYTES);
    const uint8_t *shape = level_shape_cell(2, 3);
    // A shape is 16 cells wide and 32 rows high, in a sheet of 160 cells a row; this is sheet
    // column 2, row 3. Added at pixel x 120, which is cell 60, its cell (4, 5) falls on map cell
    // (64, 85).
    level_spchoc[(3 * 32 + 5) * 160 + 2 * 16 + 4] = 0x40;  // the shape's cell (4, 5)
    map_cell(60 + 4, 80 + 5) = r.cell_before;
    ShapeRecord *recs[2] = {};
    for (int s = 0; s < r.shapes; s++) recs[s] = add_shape(shape, 120, 80, 160);
    EXPECT_EQ(map_cell(64, 85), r.cell_during) << r.what;
    map_cell(64, 85) ^= r.water_toggle;
    for (int s = r.shapes - 1; s >= 0; s--) remove_shape(recs[s]);
    EXPECT_EQ(map_cell(64, 85), r.cell_after) << r.what;
    EXPECT_EQ(save_stack_used(), 0u);
  }
  release_level();
}

TEST(Blast, CutsCratersExceptInHardCells) {
  struct Row {
    const char *what;
    uint8_t cell;
    uint8_t m0, m1;  // crater mask of the pair
    uint8_t cell_after;
    bool pixel0_cut, pixel1_cut;
  };
  // A crater mask byte of 0x00 cuts its pixel and 0xFF spares it. One cut pixel of the pair is
  // enough to empty the whole cell, as 0x81 with 0x00 and 0xFF shows. Cells with bit 0x10 or 0x20,
  // here 0x10, 0x22, 0x24, 0xA1 and 0xA2, keep both their code and their pixels.
  const Row rows[] = {
      {"solid", 0x81, 0x00, 0x00, 0x00, true, true},
      {"half filled", 0x01, 0x00, 0x00, 0x00, true, true},
      {"drop in open ground loses its mark", 0x80, 0x00, 0x00, 0x00, true, true},
      {"brick", 0x41, 0x00, 0x00, 0x00, true, true},
      {"only the left pixel in the crater", 0x81, 0x00, 0xFF, 0x00, true, false},
      {"only the right pixel in the crater", 0x81, 0xFF, 0x00, 0x00, false, true},
      {"outside the crater", 0x81, 0xFF, 0xFF, 0x81, false, false},
      {"goal", 0x22, 0x00, 0x00, 0x22, false, false},
      {"teleport entry", 0x24, 0x00, 0x00, 0x24, false, false},
      {"hard half filled", 0x10, 0x00, 0x00, 0x10, false, false},
      {"hard solid", 0xA1, 0x00, 0x00, 0xA1, false, false},
      {"drop standing in a goal", 0xA2, 0x00, 0x00, 0xA2, false, false},
  };
  for (const Row &r : rows) {
    random_layers(9);
    // Values run from 1 to 200, never 0, so a pixel that reads 0 afterwards can only have been
    // cut.
    for (size_t i = 0; i < size_t(decor_stride) * (H + 65); i++) sdecor[i] = uint8_t(1 + i % 200);
    build_mask(sdecor_mask, sdecor, size_t(decor_stride) * (H + 65));
    // With the whole mask at 0xFF the crater cuts nothing; the two bytes set below are then its
    // only possible holes.
    memset(level_sprite + LEVEL_SPRITE_BYTES / 2, 0xFF, LEVEL_SPRITE_BYTES / 2);
    const uint8_t *crater = level_sprite_cell(1, 2);
    // Sprite cell (1, 2) starts at pixel column 32, row 64 of the sheet. The pair sits 10 pixels
    // right and 3 rows down from there, which puts it at level pixel 50, row 33, that is cell 25.
    uint8_t *cmask = level_sprite + LEVEL_SPRITE_BYTES / 2 + (2 * 32 + 3) * 320 + 32 + 2 * 5;
    cmask[0] = r.m0;
    cmask[1] = r.m1;
    const int x = 40, y = 30;  // the pair is cell (x/2 + 5, y + 3)
    map_cell(25, 33) = r.cell;
    const Layers before = snapshot();
    blast_decor(crater, x, y);
    EXPECT_EQ(map_cell(25, 33), r.cell_after) << r.what;
    const size_t at = size_t(33 + 33) * decor_stride + 50;
    EXPECT_EQ(sdecor[at] == 0 && sdecor_mask[at] == 0xFF, r.pixel0_cut) << r.what;
    EXPECT_EQ(sdecor[at + 1] == 0 && sdecor_mask[at + 1] == 0xFF, r.pixel1_cut) << r.what;
    // Nothing else changed.
    Layers after = snapshot();
    // The bytes allowed to change are put back to their old values, so one comparison covers the
    // rest of every layer.
    after.decor[at] = before.decor[at];
    after.decor[at + 1] = before.decor[at + 1];
    after.mask[at] = before.mask[at];
    after.mask[at + 1] = before.mask[at + 1];
    after.cells[size_t(33 + 33) * schoc_stride + 25] = before.cells[size_t(33 + 33) * schoc_stride + 25];
    EXPECT_TRUE(after == before) << r.what;
  }
  release_level();
}

TEST(Stamp, DrawsForGoodAndPushesNothing) {
  random_layers(3);
  const uint8_t *sprite = global_sprite_cell(19, 0);
  const Layers before = snapshot();
  stamp_decor_sprite(sprite, 64, 64);
  // With no record there is nothing to restore from: a stamp stays, and it leaves the map cells
  // alone.
  EXPECT_EQ(save_stack_used(), 0u);
  const Layers after = snapshot();
  EXPECT_EQ(after.cells, before.cells);
  for (int j = 0; j < 32; j++)
    for (int i = 0; i < 32; i++) {
      const size_t at = size_t(64 + 33 + j) * decor_stride + 64 + i;
      const uint8_t px = sprite[j * 640 + i];
      ASSERT_EQ(after.decor[at], px ? px : before.decor[at]);
    }
  release_level();
}

TEST(SaveStack, PanelSpriteRunsIntoTheNextRowsAndComesBack) {
  random_layers(21);
  const Layers before = snapshot();
  const uint8_t *sprite = level_sprite_cell(0, 0);
  memset(level_sprite, 0, 32 * 320);  // an opaque 32 x 32 sprite of colour 77
  for (int j = 0; j < 32; j++) memset(level_sprite + j * 320, 77, 32);
  build_mask(level_sprite + LEVEL_SPRITE_BYTES / 2, level_sprite, LEVEL_SPRITE_BYTES / 2);
  PanelSave *rec = draw_panel_sprite(sprite, 300, 10);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(desktop[10 * 320 + 319], 77);
  EXPECT_EQ(desktop[11 * 320 + 11], 77);   // column 331 of row 10
  // The 32 pixels of row 10 span columns 300 to 331, and 331 - 320 = 11, so column 12 is the first
  // one past the run.
  EXPECT_EQ(desktop[11 * 320 + 12], before.panel[11 * 320 + 12]);
  restore_panel_sprite(rec);
  EXPECT_TRUE(snapshot().panel == before.panel);
  release_level();
}

TEST(SaveStack, RefusesWhatWouldLeaveALayerOrTheStack) {
  random_layers(5);
  const uint8_t *sprite = global_sprite_cell(0, 0);
  struct Place {
    int x, y;
    bool ok;
  };
  // With 33 border rows above and 32 below, y = -33 starts on buffer row 0 and y = H ends on the
  // last one, row 240 + 33 + 31 = 304. One row further either way is refused.
  const Place decor_places[] = {{-31, -31, true}, {W - 1, H - 1, true}, {-31, H - 1, true},
                                {0, H, true},     {0, -33, true},       {0, H + 1, false},
                                {0, -34, false},  {-100000, 0, false},  {0, 1 << 20, false}};
  for (const Place &p : decor_places) {
    DecorSave *rec = draw_decor_sprite(sprite, p.x, p.y, 640);
    EXPECT_EQ(rec != nullptr, p.ok) << p.x << "," << p.y;
    // Refused places pass null here, so restore_decor_sprite has to accept it.
    restore_decor_sprite(rec);
  }
  EXPECT_EQ(draw_panel_sprite(level_sprite_cell(0, 0), 319, 199) != nullptr, true);
  reset_save_stack();
  EXPECT_EQ(draw_panel_sprite(level_sprite_cell(0, 0), 0, 201), nullptr);
  EXPECT_EQ(draw_panel_sprite(level_sprite_cell(0, 0), -1, 0), nullptr);
  EXPECT_EQ(draw_decor_sprite(level_sprite_cell(0, 0), 0, 0, 640), nullptr);  // wrong sheet width
  EXPECT_EQ(draw_decor_sprite(global_sprite_cell(20, 0), 0, 0, 640), nullptr);
  EXPECT_EQ(add_shape(level_shape_cell(0, 0), 0, -40, 160), nullptr);
  EXPECT_EQ(save_stack_used(), 0u);

  // Fill the stack: every frame's worst case fits, then pushes are refused and write nothing.
  const Layers before = snapshot();
  std::vector<DecorSave *> recs;
  // Every position is inside the level, so a null can only come from a full stack.
  for (int i = 0; i < 400; i++) recs.push_back(draw_decor_sprite(sprite, (i * 37) % 280, (i * 53) % 200, 640));
  int drawn = 0;
  while (drawn < 400 && recs[drawn] != nullptr) drawn++;
  EXPECT_GE(drawn, 121);  // pointer, 16 tools, 64 plug copies, 8 lifts, 32 bonus copies
  // The same sprite is drawn each time, so once one push is refused for lack of room, none of the
  // later ones can fit.
  for (int i = drawn; i < 400; i++) EXPECT_EQ(recs[i], nullptr);
  EXPECT_LE(save_stack_used(), SAVE_STACK_BYTES);
  for (int i = 399; i >= 0; i--) restore_decor_sprite(recs[i]);
  EXPECT_TRUE(snapshot() == before);
  EXPECT_EQ(save_stack_used(), 0u);
  release_level();
}

// An object's 32 x 32 sprite is drawn while any of it can overlap the 256 x 200 view: the
// window's four bounds are exclusive, 32 before the view and at its far edges.
TEST(VisibleWindow, BoundsAreExclusiveOnAllFourSides) {
  struct Row {
    int x, y;
    bool visible;
  } rows[] = {
      {100, 60, true},  {69, 60, true},   {68, 60, false},  {355, 60, true},  {356, 60, false},
      {200, 29, true},  {200, 28, false}, {200, 259, true}, {200, 260, false}, {69, 29, true},
      {355, 259, true}, {356, 260, false},
  };
  // The limits are 100 - 32 = 68 and 100 + 256 = 356 for x, 60 - 32 = 28 and 60 + 200 = 260 for y.
  // A sprite at x 69 still shows its last column, 100; at 68 it ends on column 99, just outside.
  view_x = 100;
  view_y = 60;
  for (const Row &r : rows) EXPECT_EQ(sprite_in_view(r.x, r.y), r.visible) << r.x << "," << r.y;
  view_x = view_y = 0;
}
