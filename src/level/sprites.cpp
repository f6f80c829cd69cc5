// Save-under sprites: 32 x 32 sprites and collision shapes drawn into the level's layers,
// with what they cover kept on one stack and put back in reverse order.
#include "level/sprites.h"

#include <cstring>

#include "level/level_setup.h"
#include "level/view.h"

namespace {

alignas(16) uint8_t save_stack[SAVE_STACK_BYTES];

// CELL_SHAPE in each of eight cells.
constexpr uint64_t SHAPE_BITS = 0x0101010101010101ull * CELL_SHAPE;
size_t save_top = 0;

// Reserves `size` bytes at the top of the stack; null when they do not fit.
void *push_record(size_t size) {
  if (size > SAVE_STACK_BYTES - save_top) return nullptr;
  void *at = save_stack + save_top;
  save_top += size;
  return at;
}

void pop_to(const void *record) {
  const uint8_t *at = static_cast<const uint8_t *>(record);
  if (at >= save_stack && at < save_stack + SAVE_STACK_BYTES) save_top = size_t(at - save_stack);
}

// True when a block of `rows` rows of `width` bytes, rows `stride` apart, starting at
// `at` lies inside [buffer, buffer + size).
bool block_inside(const uint8_t *buffer, size_t size, const uint8_t *at, int stride, int rows,
                  int width) {
  if (buffer == nullptr || at < buffer) return false;
  const size_t start = size_t(at - buffer);
  return start + size_t(rows - 1) * stride + width <= size;
}

size_t decor_bytes() { return size_t(decor_stride) * (level_h + DECOR_TOP_MARGIN + DECOR_BOTTOM_MARGIN); }
size_t schoc_bytes() { return size_t(schoc_stride) * (level_h + DECOR_TOP_MARGIN + DECOR_BOTTOM_MARGIN); }

// Address of level pixel (x, y) in a decor layer, or null when the 32 x 32 block from
// there would leave the layer.
uint8_t *decor_block(uint8_t *layer, uint8_t *base, int x, int y) {
  if (base == nullptr || layer == nullptr) return nullptr;
  // Offsets are checked as integers, so that no pointer ever leaves the buffer.
  const ptrdiff_t offset = (base - layer) + ptrdiff_t(y) * decor_stride + x;
  if (offset < 0 ||
      !block_inside(layer, decor_bytes(), layer + offset, decor_stride, SPRITE_SIZE, SPRITE_SIZE))
    return nullptr;
  return layer + offset;
}

uint8_t *cell_block(int x, int y) {
  if (schoc_base == nullptr || schoc == nullptr) return nullptr;
  const ptrdiff_t offset = (schoc_base - schoc) + ptrdiff_t(y) * schoc_stride + x / 2;
  if (offset < 0 ||
      !block_inside(schoc, schoc_bytes(), schoc + offset, schoc_stride, SPRITE_SIZE, SPRITE_SIZE / 2))
    return nullptr;
  return schoc + offset;
}

// mask := mask AND sprite-mask; decor := (decor AND sprite-mask) OR sprite-pixel, sixteen
// pixels at a time, optionally saving what was there. Returns the kinds of pixel it may
// have left on the level (decor_pixel_kind): a sprite transparent exactly where its colour
// is 0 leaves only opaque pixels of other colours; any other sprite may leave anything.
uint8_t paint_block(uint8_t *mask, uint8_t *decor, int stride, const uint8_t *pixels,
                    const uint8_t *smask, int sheet_width, uint8_t *save_mask, uint8_t *save_decor) {
  typedef uint8_t Vec __attribute__((vector_size(16)));
  Vec odd{};  // sprite pixels whose mask is not the one their colour gives
  for (int j = 0; j < SPRITE_SIZE; j++) {
    for (int i = 0; i < SPRITE_SIZE; i += int(sizeof(Vec))) {
      Vec m, d, sm, sp;
      memcpy(&m, mask + i, sizeof m);
      memcpy(&d, decor + i, sizeof d);
      memcpy(&sm, smask + i, sizeof sm);
      memcpy(&sp, pixels + i, sizeof sp);
      if (save_mask) {
        memcpy(save_mask + j * SPRITE_SIZE + i, &m, sizeof m);
        memcpy(save_decor + j * SPRITE_SIZE + i, &d, sizeof d);
      }
      odd |= sm ^ Vec(sp == 0);
      m &= sm;
      d = (d & sm) | sp;
      memcpy(mask + i, &m, sizeof m);
      memcpy(decor + i, &d, sizeof d);
    }
    mask += stride;
    decor += stride;
    pixels += sheet_width;
    smask += sheet_width;
  }
  uint64_t half[2];
  memcpy(half, &odd, sizeof half);
  return (half[0] | half[1]) == 0 ? DECOR_HAS_OPAQUE : DECOR_HAS_ANY;
}

// True when `sprite` is a 32 x 32 block of the sheet of that width (pixels and mask).
bool sprite_in_sheet(const uint8_t *sprite, int sheet_width) {
  const uint8_t *sheet = sheet_width == GLOBAL_SHEET_WIDTH ? global_sprite : level_sprite;
  const size_t plane = sheet_width == GLOBAL_SHEET_WIDTH ? GLOBAL_MASK_OFFSET : LEVEL_MASK_OFFSET;
  if (sheet_width != GLOBAL_SHEET_WIDTH && sheet_width != LEVEL_SHEET_WIDTH) return false;
  return block_inside(sheet, plane, sprite, sheet_width, SPRITE_SIZE, SPRITE_SIZE);
}

size_t mask_offset(int sheet_width) {
  return sheet_width == GLOBAL_SHEET_WIDTH ? GLOBAL_MASK_OFFSET : LEVEL_MASK_OFFSET;
}

}  // namespace

void reset_save_stack() { save_top = 0; }
size_t save_stack_used() { return save_top; }

const uint8_t *global_sprite_cell(int column, int row) {
  if (global_sprite == nullptr || column < 0 || column >= GLOBAL_SHEET_WIDTH / SPRITE_SIZE ||
      row < 0 || row >= 16)
    return nullptr;
  return global_sprite + row * SPRITE_SIZE * GLOBAL_SHEET_WIDTH + column * SPRITE_SIZE;
}

const uint8_t *level_sprite_cell(int column, int row) {
  if (level_sprite == nullptr || column < 0 || column >= LEVEL_SHEET_WIDTH / SPRITE_SIZE ||
      row < 0 || row >= 16)
    return nullptr;
  return level_sprite + row * SPRITE_SIZE * LEVEL_SHEET_WIDTH + column * SPRITE_SIZE;
}

const uint8_t *level_shape_cell(int column, int row) {
  if (level_spchoc == nullptr || column < 0 || column >= LEVEL_SHEET_WIDTH / SPRITE_SIZE ||
      row < 0 || row >= 16)
    return nullptr;
  return level_spchoc + row * SPRITE_SIZE * SHAPE_SHEET_WIDTH + column * (SPRITE_SIZE / 2);
}

namespace {

// Paints a 32 x 32 block (`pixels` and its mask `smask`, `stride` bytes a row) onto the
// level at (x, y), keeping what it covered in a save record.
DecorSave *paint_decor(const uint8_t *pixels, const uint8_t *smask, int stride, int x, int y) {
  uint8_t *mask = decor_block(sdecor_mask, mask_base, x, y);
  uint8_t *decor = decor_block(sdecor, decor_base, x, y);
  if (mask == nullptr || decor == nullptr) return nullptr;
  DecorSave *rec = static_cast<DecorSave *>(push_record(sizeof(DecorSave)));
  if (rec == nullptr) return nullptr;
  rec->mask_at = mask;
  rec->decor_at = decor;
  rec->stride = decor_stride;
  mark_decor_written(mask, SPRITE_SIZE, SPRITE_SIZE,
                     paint_block(mask, decor, decor_stride, pixels, smask, stride, rec->mask, rec->decor));
  return rec;
}

}  // namespace

DecorSave *draw_decor_sprite(const uint8_t *sprite, int x, int y, int sheet_width) {
  if (!sprite_in_sheet(sprite, sheet_width)) return nullptr;
  return paint_decor(sprite, sprite + mask_offset(sheet_width), sheet_width, x, y);
}

DecorSave *draw_decor_block(const uint8_t *pixels, const uint8_t *smask, int x, int y) {
  if (pixels == nullptr || smask == nullptr) return nullptr;
  return paint_decor(pixels, smask, SPRITE_SIZE, x, y);
}

void restore_decor_sprite(DecorSave *record) {
  if (record == nullptr) return;
  for (int j = 0; j < SPRITE_SIZE; j++) {
    memcpy(record->mask_at + j * record->stride, record->mask + j * SPRITE_SIZE, SPRITE_SIZE);
    memcpy(record->decor_at + j * record->stride, record->decor + j * SPRITE_SIZE, SPRITE_SIZE);
  }
  // The pixels put back were on the level before: the view already knows their kinds.
  pop_to(record);
}

PanelSave *draw_panel_sprite(const uint8_t *sprite, int x, int y) {
  if (!sprite_in_sheet(sprite, LEVEL_SHEET_WIDTH) || desktop == nullptr) return nullptr;
  const ptrdiff_t offset = ptrdiff_t(y) * DESKTOP_WIDTH + x;
  if (offset < 0 ||
      !block_inside(desktop, DESKTOP_BYTES, desktop + offset, DESKTOP_WIDTH, SPRITE_SIZE, SPRITE_SIZE))
    return nullptr;
  PanelSave *rec = static_cast<PanelSave *>(push_record(sizeof(PanelSave)));
  if (rec == nullptr) return nullptr;
  uint8_t *panel = desktop + offset;
  rec->panel_at = panel;
  const uint8_t *smask = sprite + LEVEL_MASK_OFFSET;
  for (int j = 0; j < SPRITE_SIZE; j++) {
    uint8_t *row = panel + j * DESKTOP_WIDTH;
    memcpy(rec->pixels + j * SPRITE_SIZE, row, SPRITE_SIZE);
    for (int i = 0; i < SPRITE_SIZE; i++)
      row[i] = uint8_t((row[i] & smask[j * LEVEL_SHEET_WIDTH + i]) | sprite[j * LEVEL_SHEET_WIDTH + i]);
  }
  return rec;
}

void restore_panel_sprite(PanelSave *record) {
  if (record == nullptr) return;
  for (int j = 0; j < SPRITE_SIZE; j++)
    memcpy(record->panel_at + j * DESKTOP_WIDTH, record->pixels + j * SPRITE_SIZE, SPRITE_SIZE);
  pop_to(record);
}

ShapeRecord *add_shape(const uint8_t *shape, int x, int y, int shape_width) {
  const bool in_level_shapes =
      shape_width == SHAPE_SHEET_WIDTH &&
      block_inside(level_spchoc, LEVEL_SPCHOC_BYTES, shape, shape_width, SPRITE_SIZE, SPRITE_SIZE / 2);
  const bool in_global_shapes =
      shape_width == GLOBAL_SHEET_WIDTH / 2 &&
      block_inside(global_spchoc, GLOBAL_SPCHOC_BYTES, shape, shape_width, SPRITE_SIZE, SPRITE_SIZE / 2);
  if (!in_level_shapes && !in_global_shapes) return nullptr;
  uint8_t *cells = cell_block(x, y);
  if (cells == nullptr) return nullptr;
  ShapeRecord *rec = static_cast<ShapeRecord *>(push_record(sizeof(ShapeRecord)));
  if (rec == nullptr) return nullptr;
  rec->cells_at = cells;
  rec->shape_at = shape;
  rec->map_width = schoc_stride;
  rec->shape_width = shape_width;
  // Sixteen cells a row, eight at a time, without a branch.
  for (int j = 0; j < SPRITE_SIZE; j++) {
    uint8_t *row = cells + j * schoc_stride;
    const uint8_t *from = shape + j * shape_width;
    for (int i = 0; i < SPRITE_SIZE / 2; i += 8) {
      uint64_t c, s;
      memcpy(&c, row + i, 8);
      memcpy(&s, from + i, 8);
      c |= s;
      memcpy(row + i, &c, 8);
    }
  }
  return rec;
}

void remove_shape(ShapeRecord *record) {
  if (record == nullptr) return;
  for (int j = 0; j < SPRITE_SIZE; j++) {
    uint8_t *row = record->cells_at + j * record->map_width;
    const uint8_t *shape = record->shape_at + j * record->shape_width;
    // A cell loses the shape bit where the shape has it, eight cells at a time.
    for (int i = 0; i < SPRITE_SIZE / 2; i += 8) {
      uint64_t c, s;
      memcpy(&c, row + i, 8);
      memcpy(&s, shape + i, 8);
      c &= ~(s & SHAPE_BITS);
      memcpy(row + i, &c, 8);
    }
  }
  pop_to(record);
}

void stamp_decor_sprite(const uint8_t *sprite, int x, int y) {
  if (!sprite_in_sheet(sprite, GLOBAL_SHEET_WIDTH)) return;
  uint8_t *mask = decor_block(sdecor_mask, mask_base, x, y);
  uint8_t *decor = decor_block(sdecor, decor_base, x, y);
  if (mask == nullptr || decor == nullptr) return;
  mark_decor_written(mask, SPRITE_SIZE, SPRITE_SIZE,
                     paint_block(mask, decor, decor_stride, sprite, sprite + GLOBAL_MASK_OFFSET,
                                 GLOBAL_SHEET_WIDTH, nullptr, nullptr));
}

void blast_decor(const uint8_t *crater, int x, int y) {
  if (!sprite_in_sheet(crater, LEVEL_SHEET_WIDTH)) return;
  uint8_t *mask = decor_block(sdecor_mask, mask_base, x, y);
  uint8_t *decor = decor_block(sdecor, decor_base, x, y);
  uint8_t *cells = cell_block(x, y);
  if (mask == nullptr || decor == nullptr || cells == nullptr) return;
  const uint8_t *cmask = crater + LEVEL_MASK_OFFSET;
  for (int j = 0; j < SPRITE_SIZE; j++) {
    for (int i = 0; i < SPRITE_SIZE / 2; i++) {
      uint8_t &cell = cells[j * schoc_stride + i];
      const uint8_t m0 = cmask[j * LEVEL_SHEET_WIDTH + 2 * i];
      const uint8_t m1 = cmask[j * LEVEL_SHEET_WIDTH + 2 * i + 1];
      if ((cell & CELL_UNBLASTABLE) != 0 || (m0 == 0xFF && m1 == 0xFF)) continue;
      cell &= 0x3E;
      const int at = j * decor_stride + 2 * i;
      if (m0 != 0xFF) {
        decor[at] = 0;
        mask[at] = 0xFF;
      }
      if (m1 != 0xFF) {
        decor[at + 1] = 0;
        mask[at + 1] = 0xFF;
      }
    }
  }
  mark_decor_written(mask, SPRITE_SIZE, SPRITE_SIZE, DECOR_HAS_CLEAR);  // colour 0, mask 0xFF
}
