// Save-under sprites: objects are drawn straight into the decor, its mask, the panel
// picture and the collision map, saving what they cover on one stack to be undone.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int SPRITE_SIZE = 32;
constexpr int GLOBAL_SHEET_WIDTH = 640;
constexpr int LEVEL_SHEET_WIDTH = 320;
constexpr int SHAPE_SHEET_WIDTH = 160;
constexpr size_t GLOBAL_MASK_OFFSET = 0x50000;  // mask plane after the global sheet pixels
constexpr size_t LEVEL_MASK_OFFSET = 0x28000;   // mask plane after the level sheet pixels

// Save records. A push that does not fit the stack, or a sprite whose 32 x 32 block would
// leave its layer, is refused: nothing is drawn and the routine returns null. Every
// restore accepts null and then does nothing.
struct DecorSave {
  uint8_t *mask_at;
  uint8_t *decor_at;
  int32_t stride;
  uint8_t mask[SPRITE_SIZE * SPRITE_SIZE];
  uint8_t decor[SPRITE_SIZE * SPRITE_SIZE];
};
struct PanelSave {
  uint8_t *panel_at;
  uint8_t pixels[SPRITE_SIZE * SPRITE_SIZE];
};
struct ShapeRecord {
  uint8_t *cells_at;
  const uint8_t *shape_at;
  int32_t map_width;
  int32_t shape_width;
};

// Room for the most a frame can push: the pointer (decor and panel), 16 placed tools,
// 16 plugs bursting in four copies, 8 lifts, 8 bonuses in four copies, every door and
// lift shape, with room to spare.
constexpr size_t SAVE_STACK_BYTES = 160 * sizeof(DecorSave) + 4 * sizeof(PanelSave) +
                                    64 * sizeof(ShapeRecord);

// Empties the save stack (level set-up does it through setup_view_geometry).
void reset_save_stack();
// Bytes in use; 0 after a complete restore pass.
size_t save_stack_used();

// Sprite addresses: the top-left pixel of a sheet cell, or of a cell's collision shape.
const uint8_t *global_sprite_cell(int column, int row);
const uint8_t *level_sprite_cell(int column, int row);
const uint8_t *level_shape_cell(int column, int row);

// Draws a 32 x 32 sprite (from a sheet of `sheet_width` 640 or 320) into the decor and
// its mask with its top-left corner at level pixel (x, y).
DecorSave *draw_decor_sprite(const uint8_t *sprite, int x, int y, int sheet_width);
void restore_decor_sprite(DecorSave *record);
// The same for a 32 x 32 block given as its own pixels and mask (32 bytes a row each).
DecorSave *draw_decor_block(const uint8_t *pixels, const uint8_t *mask, int x, int y);
// Draws a level-sheet sprite into the panel picture at screen pixel (x, y).
PanelSave *draw_panel_sprite(const uint8_t *sprite, int x, int y);
void restore_panel_sprite(PanelSave *record);
// ORs a 16 x 32-cell shape into the collision map, first cell at level pixel (x, y).
ShapeRecord *add_shape(const uint8_t *shape, int x, int y, int shape_width);
void remove_shape(ShapeRecord *record);

// Permanent changes, made outside the draw/restore window: a global-sheet sprite drawn
// into the terrain, and a crater (the mask of a level-sheet cell) cut into the decor,
// its mask and the collision map (x even).
void stamp_decor_sprite(const uint8_t *sprite, int x, int y);
void blast_decor(const uint8_t *crater, int x, int y);
