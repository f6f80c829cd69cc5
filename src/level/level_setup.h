// Level set-up: loads a level file and its pictures, allocates and builds the level
// buffers (palette of play, water shades, masks, collision maps) and the run-time tables.
#pragma once
#include <cstddef>
#include <cstdint>

#include "level/level_file.h"
#include "level/view.h"   // W/H, strides, bases and row tables of the set-up level
#include "level/water.h"

// Fixed-size level buffers.
constexpr size_t LEVEL_SPRITE_BYTES = 327680;   // 320 x 512 pixels, then the mask plane
constexpr size_t LEVEL_SPCHOC_BYTES = 81920;    // 160 cells x 512 rows
constexpr size_t GLOBAL_SPRITE_BYTES = 655360;  // 640 x 512 pixels, then the mask plane
constexpr size_t GLOBAL_SPCHOC_BYTES = 163840;  // 320 cells x 512 rows
constexpr size_t DESKTOP_BYTES = 74240;         // panel picture, 320 x 232
constexpr int DESKTOP_WIDTH = 320;
constexpr int DESKTOP_ROWS = 232;

// Picture sizes a level may use: both pictures at least 256 x 200 (the view), the decor
// wider than 256 unless the background is exactly 256 wide (and the same for 200 rows),
// the decor at most 1024 rows and of even width, no side above MAX_PICTURE_SIDE.
constexpr int MAX_PICTURE_SIDE = 8192;

// The level buffers, null while no level is set up. Sizes: under, under_grey, under_work
// (UW+32)*(UH+32); sdecor, sdecor_mask (W+32)*(H+65); schoc (W/2+16)*(H+65); the rest
// fixed above.
extern uint8_t *under;
extern uint8_t *under_grey;
extern uint8_t *under_work;
extern uint8_t *sdecor;
extern uint8_t *sdecor_mask;
extern uint8_t *schoc;
extern uint8_t *level_sprite;
extern uint8_t *level_spchoc;
extern uint8_t *global_sprite;
extern uint8_t *global_spchoc;
extern uint8_t *desktop;

// Stocks, made by start_level from level_data.
extern int32_t bombs_left;
extern int32_t bars_left;
extern int32_t brick_halves_left;  // 2 x brick_stock
extern int32_t required_percent;
extern int32_t time_limit_ticks;   // 72 x time_limit

// The three tool stocks, as play spends them and bonuses raise them.
enum ToolStock { STOCK_BOMBS, STOCK_BARS, STOCK_BRICK_HALVES };
// One fewer (the caller has seen that the stock is not empty).
void spend_stock(ToolStock stock);
// `add` more, up to `cap`; a stock already at or above the cap is left as it is.
void raise_stock(ToolStock stock, int32_t add, int32_t cap);

// Run-time tables made by start_level (each count equals the file's count).
struct Lift { int32_t x, y, load_height, state; };
struct Door { int32_t x, y, axis, frame, step, spare[4]; };  // axis -1: plug
struct Bonus { int32_t x, y, kind, state; };
struct Arrow { int32_t x, y, side; };
// entry_y is the row above the entry cell: where a drop stands on it.
struct TeleportPair { int32_t entry_x, entry_y, exit_x, exit_y; };
constexpr int MAX_TELEPORT_PAIRS = 500;

extern Lift lifts[MAX_LIFTS];
extern int lift_count;
extern Door doors[MAX_DOORS];
extern int door_count;
extern int32_t door_spare_values[2];  // door_spare_a, door_spare_b: copied, never read
extern Bonus bonuses[MAX_BONUSES];
extern int bonus_count;
extern Arrow arrows[MAX_ARROWS];
extern int arrow_count;
extern TeleportPair teleport_pairs[MAX_TELEPORT_PAIRS];
extern int teleport_pair_count;

enum LevelSetupResult {
  SETUP_OK = 0,
  SETUP_FILE_MISSING,     // "Erreur de fichier: NAME" printed on stderr: the game must end, non-zero
  SETUP_FILE_INVALID,     // the level file was refused (message printed)
  SETUP_PICTURE_INVALID,  // a picture is missing or has a size the view cannot show
  SETUP_NO_MEMORY,        // a buffer could not be allocated (reported, buffers released)
};

// Sets up the level of file `path` ("Graphics\\Nivo%d.qmx"). On anything but SETUP_OK
// the level is released again and nothing of it may be used.
// The object values owned by the game objects (anim_clock, anim_frame, button_was_up,
// level_ticks, current_tool, placed_tool_count, the bonus values, the brick line) are
// not touched here: the level flow resets them after a successful set-up.
LevelSetupResult setup_level(const char *path);
// Frees the drop table and the eleven level buffers; does nothing when already released.
void release_level();

// Test seam: when n > 0, the n-th level allocation counted from the start of the latest
// setup_level (or allocate_level_buffers) fails as if memory had run out.
extern int level_alloc_fail_at;

// Allocates the eleven level buffers for a W x H decor and a UW x UH background (sizes
// already checked), filled with the margin values the game expects, and records the
// geometry. A failure is reported through fatal_error with the buffer's message.
bool allocate_level_buffers(int w, int h, int uw, int uh);

// Checks picture sizes; on refusal writes a message naming `what` into `msg`.
bool level_sizes_ok(int w, int h, int uw, int uh, char *msg, size_t msg_size);

// Builders.
// The palette of play from the level pictures' palette and the level's water colour
// (no upload); build_game_palette also uploads it to the display.
void make_game_palette(uint8_t *play_palette, const uint8_t *level_pal, const LevelData &level);
void build_game_palette(uint8_t *play_palette, const uint8_t *level_pal);
void build_water_shade(uint8_t *dst, const uint8_t *src, const uint8_t *palette, size_t count);
void build_mask(uint8_t *mask, const uint8_t *picture, size_t count);
void build_collision(uint8_t *cells, const uint8_t *mask, size_t cell_count, uint8_t both_opaque,
                     uint8_t one_opaque);
// Hardens the inclusive cell rectangle of the current map (rows wrap into the next row).
void harden_zone(int x1, int y1, int x2, int y2);

// Level start: stocks, panel numbers, drop table, collision marks, run-time tables.
// Returns false when the drop table cannot be allocated.
bool start_level();
