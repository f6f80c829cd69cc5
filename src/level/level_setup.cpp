// Level set-up: loads a level file and its pictures, allocates and builds the level
// buffers (palette of play, water shades, masks, collision maps) and the run-time tables.
#include "level/level_setup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/pictures.h"
#include "level/sprites.h"
#include "shell/config.h"
#include "shell/frame.h"
#include "shell/startup.h"

// Turns a level file and its pictures into the buffers and tables that play runs on. setup_level
// reads the file and the picture sizes, refuses what cannot fit, and only then allocates, loads
// the pictures and derives palette, water shades, masks and collision cells from them. start_level
// comes last, because it marks the finished collision map and fills the stocks, the drop table and
// the object tables from level_data. The state is global: the buffers and base pointers here are
// null while no level is held, and release_level returns them to that.
uint8_t *under = nullptr;
uint8_t *under_grey = nullptr;
uint8_t *under_work = nullptr;
uint8_t *sdecor = nullptr;
uint8_t *sdecor_mask = nullptr;
uint8_t *schoc = nullptr;
uint8_t *level_sprite = nullptr;
uint8_t *level_spchoc = nullptr;
uint8_t *global_sprite = nullptr;
uint8_t *global_spchoc = nullptr;
uint8_t *desktop = nullptr;

int32_t bombs_left = 0;
int32_t bars_left = 0;
int32_t brick_halves_left = 0;
int32_t required_percent = 0;
int32_t time_limit_ticks = 0;

Lift lifts[MAX_LIFTS];
int lift_count = 0;
Door doors[MAX_DOORS];
int door_count = 0;
int32_t door_spare_values[2];
Bonus bonuses[MAX_BONUSES];
int bonus_count = 0;
Arrow arrows[MAX_ARROWS];
int arrow_count = 0;
TeleportPair teleport_pairs[MAX_TELEPORT_PAIRS];
int teleport_pair_count = 0;

int level_alloc_fail_at = 0;

namespace {

// allocate_level_buffers resets this and makes eleven allocations, so the drop table of the first
// start_level is number 12. A further start_level on the same buffers goes on counting from there.
int alloc_counter = 0;  // level allocations since the last set-up began

// One level allocation; on failure the buffer's message goes through fatal_error.
uint8_t *level_alloc(size_t size, const char *message) {
  // The count rises before the test, so the first allocation is number 1 and a level_alloc_fail_at
  // of 0 or less makes none fail.
  alloc_counter++;
  uint8_t *p = nullptr;
  if (level_alloc_fail_at <= 0 || alloc_counter != level_alloc_fail_at)
    p = static_cast<uint8_t *>(malloc(size > 0 ? size : 1));
  // The null still goes back to the caller, which must stop there if fatal_error returns.
  if (p == nullptr) fatal_error(message);
  return p;
}

// Takes the pointer by reference so that the global itself becomes null. A second release then
// only frees null, which does nothing.
void release(uint8_t *&buffer) {
  free(buffer);
  buffer = nullptr;
}

// Must describe the same layout as schoc_layer_bytes: one cell covers two pixels, so the side
// margin here is twice the one there. A decor of 320 x 200 takes 352 * 265 = 93280 bytes and its
// map 176 * 265 = 46640, exactly half.
size_t decor_layer_bytes(int w, int h) {
  return size_t(w + DECOR_SIDE_MARGIN) * size_t(h + DECOR_TOP_MARGIN + DECOR_BOTTOM_MARGIN);
}
size_t schoc_layer_bytes(int w, int h) {
  return size_t(w / 2 + SCHOC_SIDE_MARGIN) * size_t(h + DECOR_TOP_MARGIN + DECOR_BOTTOM_MARGIN);
}
size_t under_layer_bytes(int uw, int uh) {
  return size_t(uw + UNDER_MARGIN) * size_t(uh + UNDER_MARGIN);
}

// The map rows above and below the level are made solid and unblastable, so that no drop
// and no crater can ever leave the map, whatever the picture's border looks like.
void seal_map_margins() {
  memset(schoc, CELL_SOLID_HARD, size_t(DECOR_TOP_MARGIN) * schoc_stride);
  memset(schoc_base + size_t(level_h) * schoc_stride, CELL_SOLID_HARD,
         size_t(DECOR_BOTTOM_MARGIN) * schoc_stride);
}

// x counts collision cells, two pixels each, while y counts pixel rows. A decor 320 wide therefore
// accepts x from 0 to 159.
bool in_map(int32_t x, int32_t y) { return x >= 0 && x < level_w / 2 && y >= 0 && y < level_h; }

// Every object of the level must stand inside the map: the water, the goals, the
// teleports and the objects all address map cells from these positions.
bool positions_ok(const LevelData &d, const char *path) {
  // Describes one array of records as plain int32 values, so that one loop can check them all.
  // Each record must start with x and y, and record_ints must equal its full length in int32
  // values; a field added to a record needs the number changed here.
  struct Table {
    const char *name;
    int count;
    const int32_t *first;
    int record_ints;
  };
  const Table tables[] = {
      {"sources", d.source_count, &d.sources[0].x, 3},
      {"goals", d.goal_count, &d.goals[0].x, 2},
      {"lifts", d.lift_count, &d.lifts[0].x, 3},
      {"doors", d.door_count, &d.doors[0].x, 7},
      {"teleports", d.teleport_count, &d.teleports[0].x, 3},
      {"bonuses", d.bonus_count, &d.bonuses[0].x, 4},
      {"arrows", d.arrow_count, &d.arrows[0].x, 3},
  };
  for (const Table &t : tables) {
    for (int i = 0; i < t.count; i++) {
      // Record i starts at i * record_ints. For doors, with 7 values each, record 2 has x at index
      // 14 and y at 15.
      const int32_t x = t.first[i * t.record_ints], y = t.first[i * t.record_ints + 1];
      if (!in_map(x, y)) {
        snprintf(level_file_error, sizeof level_file_error,
                 "%s: %s[%d] at (%d, %d) lies outside the %d x %d cell map", path, t.name, i,
                 int(x), int(y), level_w / 2, level_h);
        fprintf(stderr, "Level file %s\n", level_file_error);
        return false;
      }
    }
  }
  // A lift watches the rows above it; they must not reach above the map's margin.
  for (int i = 0; i < d.lift_count; i++) {
    // The same formula as in copy_run_time_tables, in 64 bits so that a huge load_code cannot
    // overflow. A code of 5 watches 40 rows, which a lift at y = 10 may do only if the top margin
    // has at least 30.
    const int64_t height = 20 + 4 * int64_t(d.lifts[i].load_code);
    if (height > int64_t(d.lifts[i].y) + DECOR_TOP_MARGIN) {
      snprintf(level_file_error, sizeof level_file_error,
               "%s: lifts[%d].load_code %d watches rows above the level", path, i,
               int(d.lifts[i].load_code));
      fprintf(stderr, "Level file %s\n", level_file_error);
      return false;
    }
  }
  return true;
}

// Reads a picture's size; false (reported) when the picture is missing or unreadable.
bool picture_size(const char *name, const char *role, const char *path, int32_t size[2]) {
  size[0] = size[1] = 0;
  if (read_pcx_size(name, size)) return true;
  fprintf(stderr, "Level %s: the %s picture %s is missing or unreadable\n", path, role, name);
  return false;
}

// A sprite sheet or the panel picture must have the layout its buffer expects. A missing
// one is allowed (its buffer stays blank), as for every picture of the game.
bool sheet_ok(const char *name, const char *role, int width, int max_rows) {
  int32_t size[2] = {0, 0};
  // No size could be read, which counts as a missing sheet and is accepted; only a readable
  // picture with the wrong layout is refused.
  if (!read_pcx_size(name, size)) return true;
  if (size[0] == width && size[1] >= 1 && size[1] <= max_rows) return true;
  fprintf(stderr, "Picture %s (%s) is %d x %d; it must be %d wide and 1 to %d rows high\n", name,
          role, int(size[0]), int(size[1]), width, max_rows);
  return false;
}

// Copies the objects out of level_data into the tables that play changes, with the state of lifts
// and bonuses back at 0. The counts must already fit the fixed arrays, and door kinds must lie in
// 0 to 4 because they index the tables below.
void copy_run_time_tables() {
  const LevelData &d = level_data;
  lift_count = d.lift_count;
  for (int i = 0; i < lift_count; i++) {
    // A load height of 0 or less starts the lift at once; very negative codes stay there.
    int64_t height = 20 + 4 * int64_t(d.lifts[i].load_code);
    if (height < 0) height = 0;
    // A load_code of 0 gives a height of 20 and 5 gives 40, while -5 and anything below give 0.
    lifts[i] = Lift{d.lifts[i].x, d.lifts[i].y, int32_t(height), 0};
  }
  door_count = d.door_count;
  for (int i = 0; i < door_count; i++) {
    // The three tables are read together by door kind. Kind 0 is a plug with no step; kinds 1 and
    // 2 share axis 0, and 3 and 4 axis 1. In each pair the first counts up from frame 0 and the
    // second down from frame 31.
    static const int32_t axis[5] = {-1, 0, 0, 1, 1};
    static const int32_t frame[5] = {0, 0, 31, 0, 31};
    static const int32_t step[5] = {0, 1, -1, 1, -1};
    const DoorRecord &r = d.doors[i];
    doors[i] = Door{r.x, r.y, axis[r.kind], frame[r.kind], step[r.kind],
                    {r.spare[0], r.spare[1], r.spare[2], r.spare[3]}};
  }
  door_spare_values[0] = d.door_spare_a;
  door_spare_values[1] = d.door_spare_b;
  bonus_count = d.bonus_count;
  for (int i = 0; i < bonus_count; i++)
    bonuses[i] = Bonus{d.bonuses[i].x, d.bonuses[i].y, d.bonuses[i].kind, 0};
  arrow_count = d.arrow_count;
  for (int i = 0; i < arrow_count; i++)
    arrows[i] = Arrow{d.arrows[i].x, d.arrows[i].y, d.arrows[i].side};
}

// Returns a reference so that start_level can write marks through it. There is no range test here;
// positions_ok has refused positions outside the map before the buffers exist.
uint8_t &cell(int x, int y) { return schoc_base[ptrdiff_t(y) * schoc_stride + x]; }

}  // namespace

// The tests run from too small to too large, then compare the two pictures, then the width's
// parity, and the first that fails writes the message. The caller relies on this before sizes are
// multiplied into byte counts.
bool level_sizes_ok(int w, int h, int uw, int uh, char *msg, size_t msg_size) {
  if (w < VIEW_WIDTH || h < VIEW_HEIGHT || uw < VIEW_WIDTH || uh < VIEW_HEIGHT) {
    snprintf(msg, msg_size, "decor %d x %d and background %d x %d must both be at least 256 x 200",
             w, h, uw, uh);
    return false;
  }
  if (w > MAX_PICTURE_SIDE || h > MAX_LEVEL_ROWS || uw > MAX_PICTURE_SIDE || uh > MAX_PICTURE_SIDE) {
    snprintf(msg, msg_size,
             "decor %d x %d or background %d x %d is too large (decor at most %d x %d, "
             "background at most %d x %d)",
             w, h, uw, uh, MAX_PICTURE_SIDE, MAX_LEVEL_ROWS, MAX_PICTURE_SIDE, MAX_PICTURE_SIDE);
    return false;
  }
  // Each direction is tested by itself: a decor of 256 x 300 with a background of 320 x 300 is
  // refused for its width, though the heights would do.
  if ((w == VIEW_WIDTH && uw != VIEW_WIDTH) || (h == VIEW_HEIGHT && uh != VIEW_HEIGHT)) {
    snprintf(msg, msg_size,
             "a decor as wide (high) as the view needs a background of the same width "
             "(height): decor %d x %d, background %d x %d",
             w, h, uw, uh);
    return false;
  }
  if (w % 2 != 0) {
    snprintf(msg, msg_size, "decor width %d is odd; collision cells cover two pixels", w);
    return false;
  }
  return true;
}

// Drops the level held before, then allocates all buffers or none. Everything gets a defined
// value, since pictures do not cover the margins and a missing sheet loads nothing.
bool allocate_level_buffers(int w, int h, int uw, int uh) {
  release_level();
  alloc_counter = 0;
  const size_t under_bytes = under_layer_bytes(uw, uh);
  const size_t decor_bytes = decor_layer_bytes(w, h);
  struct Allocation {
    uint8_t **buffer;
    size_t size;
    const char *message;
  };
  const Allocation allocations[] = {
      {&under, under_bytes, "erreur allocation under\n"},
      {&under_grey, under_bytes, "erreur allocation under_grey\n"},
      {&under_work, under_bytes, "erreur allocation under_work\n"},
      {&sdecor, decor_bytes, "erreur allocation sdecor\n"},
      {&sdecor_mask, decor_bytes, "erreur allocation sdecor_mask\n"},
      {&schoc, schoc_layer_bytes(w, h), "erreur allocation schoc\n"},
      {&level_sprite, LEVEL_SPRITE_BYTES, "erreur allocation level_sprite\n"},
      {&level_spchoc, LEVEL_SPCHOC_BYTES, "erreur allocation level_spchoc\n"},
      {&global_sprite, GLOBAL_SPRITE_BYTES, "erreur allocation global_sprite\n"},
      {&global_spchoc, GLOBAL_SPCHOC_BYTES, "erreur allocation global_spchoc\n"},
      {&desktop, DESKTOP_BYTES, "erreur allocation desktop\n"},
  };
  for (const Allocation &a : allocations) {
    *a.buffer = level_alloc(a.size, a.message);
    if (*a.buffer == nullptr) {
      release_level();  // fatal_error has released everything already; this is harmless
      return false;
    }
  }
  // Margins take fixed values: the background's spare rows and the decor's margins are
  // opaque colour 255, as the picture loader leaves the row ends.
  memset(under, 255, under_bytes);
  memset(sdecor, 255, decor_bytes);
  // In a mask 0 means opaque, which agrees with the decor's fill of 255: build_mask gives 0 for
  // every colour but 0.
  memset(sdecor_mask, 0, decor_bytes);
  memset(schoc, CELL_SOLID_HARD, schoc_layer_bytes(w, h));
  memset(level_sprite, 0, LEVEL_SPRITE_BYTES);
  memset(level_spchoc, 0, LEVEL_SPCHOC_BYTES);
  memset(global_sprite, 0, GLOBAL_SPRITE_BYTES);
  memset(global_spchoc, 0, GLOBAL_SPCHOC_BYTES);
  memset(desktop, 0, DESKTOP_BYTES);
  // Has to follow the allocations, because the base pointers into sdecor, sdecor_mask and schoc
  // were cleared by release_level and the loading in setup_level needs them.
  setup_view_geometry(w, h, uw, uh);
  memcpy(under_work, under, under_bytes);
  memcpy(under_grey, under, under_bytes);
  return true;
}

// Can be called at any point, even on a half-allocated level, since each pointer is either null or
// owned here.
void release_level() {
  free(drops);
  drops = nullptr;
  active_drops = 0;
  release(under);
  release(under_grey);
  release(under_work);
  release(sdecor);
  release(sdecor_mask);
  release(schoc);
  release(level_sprite);
  release(level_spchoc);
  release(global_sprite);
  release(global_spchoc);
  release(desktop);
  // These point inside buffers just freed. Clearing schoc_base also makes harden_zone and
  // start_level refuse to work without a level.
  decor_base = mask_base = schoc_base = nullptr;
  reset_save_stack();
}

// Colours 0 to 191 come from the level's pictures and 192 to 223 become 32 water shades; 224 to
// 255 keep what play_palette already held.
void make_game_palette(uint8_t *play_palette, const uint8_t *level_pal, const LevelData &level) {
  memcpy(play_palette, level_pal, 192 * 3);
  const int32_t colour[3] = {level.water_red, level.water_green, level.water_blue};
  for (int ch = 0; ch < 3; ch++) {
    // The water colour is 0..63 per channel; other values are held to that range.
    int32_t v = colour[ch] < 0 ? 0 : colour[ch] > 63 ? 63 : colour[ch];
    const int c = 4 * v;
    for (int i = 0; i < 32; i++) {
      // The ramp climbs from half the colour to the full colour in 16 steps and then stays there.
      // For a channel value of 40, c is 160: shade 0 is 80, shade 8 is 120, and shades 16 to 31
      // are 160.
      int shade = c / 2 + (i * (c - c / 2)) / 16;
      if (shade > c) shade = c;
      play_palette[(192 + i) * 3 + ch] = uint8_t(shade);
    }
  }
  // Colour 0 is the one build_mask treats as transparent; it is made black whatever the pictures'
  // palette says.
  play_palette[0] = play_palette[1] = play_palette[2] = 0;
}

void build_game_palette(uint8_t *play_palette, const uint8_t *level_pal) {
  make_game_palette(play_palette, level_pal, level_data);
  set_palette(play_palette);
}

// Maps each pixel to a water shade by the weighted brightness of its colour. The table is worked
// out once for the 256 colours, so each pixel costs one lookup.
void build_water_shade(uint8_t *dst, const uint8_t *src, const uint8_t *palette, size_t count) {
  uint8_t shade[256];
  for (int v = 0; v < 256; v++) {
    const int r = palette[v * 3], g = palette[v * 3 + 1], b = palette[v * 3 + 2];
    // The weights add up to 100, so white gives 25500 / 800 = 31 and the result stays within 192
    // to 223, the shades made by make_game_palette. A grey of 128 gives 12800 / 800 = 16, thus
    // 208.
    shade[v] = uint8_t(192 + (30 * r + 11 * g + 59 * b) / 800);
  }
  for (size_t i = 0; i < count; i++) dst[i] = shade[src[i]];
}

void build_mask(uint8_t *mask, const uint8_t *picture, size_t count) {
  for (size_t i = 0; i < count; i++) mask[i] = picture[i] == 0 ? 0xFF : 0x00;
}

// Each cell takes two neighbouring mask bytes, so mask must hold 2 * cell_count bytes. Bytes 0x00
// 0x00 give both_opaque, 0x00 0xFF or 0xFF 0x00 one_opaque, and 0xFF 0xFF an empty cell, 0. Rows
// need no handling, as a picture row is exactly twice as long as a map row.
void build_collision(uint8_t *cells, const uint8_t *mask, size_t cell_count, uint8_t both_opaque,
                     uint8_t one_opaque) {
  for (size_t i = 0; i < cell_count; i++) {
    const int opaque = (mask[2 * i] == 0x00) + (mask[2 * i + 1] == 0x00);
    cells[i] = opaque == 2 ? both_opaque : opaque == 1 ? one_opaque : 0;
  }
}

// Turns solid and half cells into their hard forms and leaves empty cells and marks alone, so
// zones may overlap or be applied twice with the same result.
void harden_zone(int x1, int y1, int x2, int y2) {
  if (schoc_base == nullptr) return;
  if (x2 >= level_w) x2 = level_w - 1;
  if (y2 >= level_h) y2 = level_h - 1;
  // A corner left of or above the map would address cells before the map's buffer.
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  // A rectangle wholly outside the map, or with its corners swapped, ends up empty here and
  // changes nothing.
  if (y1 > y2 || x1 > x2) return;
  // Rows address the map as one array: a column past the row's end reaches the next row.
  for (int y = y1; y <= y2; y++) {
    uint8_t *row = schoc_base + ptrdiff_t(y) * schoc_stride;
    for (int x = x1; x <= x2; x++) {
      if (row[x] == CELL_SOLID) row[x] = CELL_SOLID_HARD;
      else if (row[x] == CELL_HALF) row[x] = CELL_HALF_HARD;
    }
  }
}

namespace {

// Gives null for a value outside the enum, which both callers treat as nothing to do.
int32_t *stock_value(ToolStock stock) {
  switch (stock) {
    case STOCK_BOMBS: return &bombs_left;
    case STOCK_BARS: return &bars_left;
    case STOCK_BRICK_HALVES: return &brick_halves_left;
  }
  return nullptr;
}

}  // namespace

void spend_stock(ToolStock stock) {
  if (int32_t *value = stock_value(stock)) *value -= 1;
}

void raise_stock(ToolStock stock, int32_t add, int32_t cap) {
  int32_t *value = stock_value(stock);
  // Without this test, a stock above the cap would be lowered to it by the next line. With a cap
  // of 99, 95 plus 10 becomes 99, but 120 stays 120.
  if (!value || *value >= cap) return;
  *value = *value + add > cap ? cap : *value + add;
}

// Needs the buffers and a collision map already built from the decor: it adds to that map and does
// not rebuild it. On false the stocks are already set but there is no drop table.
bool start_level() {
  if (schoc_base == nullptr || desktop == nullptr) return false;  // no level buffers
  LevelData &d = level_data;
  bars_left = d.bar_stock;
  brick_halves_left = 2 * d.brick_stock;
  time_limit_ticks = 72 * d.time_limit;
  bombs_left = d.bomb_stock;
  required_percent = d.required_percent;
  arrived_drops = 0;
  release_phase = 0;

  drop_total = DROPS_PER_SOURCE * d.source_count;
  free(drops);
  // The drop table counts as a level allocation too, so level_alloc_fail_at can reach it.
  alloc_counter++;
  drops = nullptr;
  if (level_alloc_fail_at <= 0 || alloc_counter != level_alloc_fail_at)
    drops = static_cast<Drop *>(malloc(sizeof(Drop) * size_t(drop_total > 0 ? drop_total : 1)));
  if (drops == nullptr) {
    printf("erreur allocation goutte d'eau\n");
    fflush(stdout);
    return false;
  }
  // The sources are sorted inside level_data itself, and first, so that the drop table and the
  // release counts are built from the same order.
  sort_sources(d.sources, d.source_count);
  fill_drops(drops, d.sources, d.source_count);
  fill_release_counts(d.sources, d.source_count, release_counts);
  // Only the drops of release phase 0 are active at the start, not the whole table.
  active_drops = release_counts[0];

  const int cells = level_w / 2;
  // These four calls harden a frame round the map: rows 0 to 2, columns 0 and 1, the last two
  // rows, and the last column with the side margin beyond it. For a decor 256 wide the last call
  // covers columns 127 to 144, and 144 is already column 0 of the next row.
  harden_zone(0, 0, cells + SCHOC_SIDE_MARGIN, 2);
  harden_zone(0, 0, 1, level_h);
  harden_zone(0, level_h - 2, cells + SCHOC_SIDE_MARGIN, level_h);
  harden_zone(cells - 1, 0, cells + SCHOC_SIDE_MARGIN, level_h);
  for (int i = 0; i < d.hard_zone_count; i++)
    harden_zone(d.hard_zones[i].x1, d.hard_zones[i].y1, d.hard_zones[i].x2, d.hard_zones[i].y2);

  // Goals and teleport entries are written after the hardening and replace whatever cell was
  // there, even one of the hard frame.
  for (int i = 0; i < d.goal_count; i++) cell(d.goals[i].x, d.goals[i].y) = CELL_GOAL;

  // Entries and exits are numbered separately, so the first entry in the file pairs with the first
  // exit, wherever they stand. With records entry, entry, exit, exit, pair 0 joins records 0 and
  // 2, and pair 1 joins 1 and 3.
  int entries = 0, exits = 0;
  for (int i = 0; i < d.teleport_count; i++) {
    const TeleportRecord &t = d.teleports[i];
    if (t.kind == 0) {
      cell(t.x, t.y) = CELL_TELEPORT;
      teleport_pairs[entries].entry_x = t.x;
      teleport_pairs[entries].entry_y = t.y - 1;
      entries++;
    } else {
      teleport_pairs[exits].exit_x = t.x;
      teleport_pairs[exits].exit_y = t.y;
      exits++;
    }
  }
  teleport_pair_count = entries;  // the file holds as many exits as entries

  copy_run_time_tables();
  return true;
}

// Goes from cheap checks to costly work: file, picture sizes, sheet layouts and object positions
// are all settled before the first allocation, so those refusals have no buffers to free.
LevelSetupResult setup_level(const char *path) {
  release_level();
  // The palettes belong to the game and not to the level, so they are not allocated here, but the
  // picture loads below write through them.
  if (level_palette == nullptr || qmx_palette == nullptr) {
    fprintf(stderr, "Level %s cannot be set up: the palette buffers are not allocated\n", path);
    return SETUP_NO_MEMORY;
  }
  switch (load_level_file(path)) {
    case LEVEL_LOADED: break;
    case LEVEL_FILE_MISSING: return SETUP_FILE_MISSING;
    case LEVEL_FILE_INVALID: return SETUP_FILE_INVALID;
  }
  int32_t usize[2], dsize[2];
  if (!picture_size(under_name, "background", path, usize) ||
      !picture_size(sdecor_name, "decor", path, dsize))
    return SETUP_PICTURE_INVALID;
  char msg[200];
  if (!level_sizes_ok(dsize[0], dsize[1], usize[0], usize[1], msg, sizeof msg)) {
    fprintf(stderr, "Level %s: pictures %s and %s refused: %s\n", path, sdecor_name, under_name, msg);
    return SETUP_PICTURE_INVALID;
  }
  char panel_name[sizeof menu_path + 16];
  snprintf(panel_name, sizeof panel_name, "%stblbord.pcx", menu_path);
  if (!sheet_ok(level_sprite_name, "level sprite sheet", LEVEL_SHEET_WIDTH, 512) ||
      !sheet_ok("Graphics\\qmxspr.raw", "global sprite sheet", GLOBAL_SHEET_WIDTH, 512) ||
      !sheet_ok(panel_name, "panel", DESKTOP_WIDTH, DESKTOP_ROWS))
    return SETUP_PICTURE_INVALID;

  const int w = dsize[0], h = dsize[1], uw = usize[0], uh = usize[1];
  // Object positions are checked against the map before anything is allocated.
  level_w = w;
  level_h = h;
  if (!positions_ok(level_data, path)) return SETUP_FILE_INVALID;

  if (!allocate_level_buffers(w, h, uw, uh)) return SETUP_NO_MEMORY;

  // Only the first half of a sprite buffer takes pixels, hence the limit of half its size;
  // build_mask fills the second half further down.
  load_pcx(level_sprite_name, level_sprite, level_palette, 0, LEVEL_SPRITE_BYTES / 2);
  // Only the decor and the background must load. The results of the two sprite sheets and the
  // panel are not looked at, as these may be missing and then stay blank.
  const bool decor_loaded =
      load_pcx(sdecor_name, decor_base, level_palette, DECOR_SIDE_MARGIN, size_t(decor_stride) * h);
  const bool under_loaded =
      load_pcx(under_name, under, level_palette, UNDER_MARGIN, size_t(under_stride) * uh);
  load_pcx("Graphics\\qmxspr.raw", global_sprite, qmx_palette, 0, GLOBAL_SPRITE_BYTES / 2);
  load_pcx(panel_name, desktop, qmx_palette, 0, DESKTOP_BYTES);
  if (!decor_loaded || !under_loaded) {
    fprintf(stderr, "Level %s: the pictures %s and %s could not both be read\n", path, sdecor_name,
            under_name);
    release_level();
    return SETUP_PICTURE_INVALID;
  }

  // Must come before build_water_shade, which measures brightness with the finished palette of
  // play.
  build_game_palette(qmx_palette, level_palette);
  const size_t under_bytes = size_t(under_stride) * (uh + UNDER_MARGIN);
  // The copy made at allocation held only the margin fill, so it is taken again now that the
  // picture is in.
  memcpy(under_work, under, under_bytes);
  build_water_shade(under_grey, under, qmx_palette, under_bytes);
  // The whole decor buffer, margins included, so that the mask above the picture is defined.
  build_mask(sdecor_mask, sdecor, decor_layer_bytes(w, h));
  build_mask(level_sprite + LEVEL_SPRITE_BYTES / 2, level_sprite, LEVEL_SPRITE_BYTES / 2);
  build_mask(global_sprite + GLOBAL_SPRITE_BYTES / 2, global_sprite, GLOBAL_SPRITE_BYTES / 2);
  // Starts at the level's first row and runs to the end of the bottom margin; the top margin keeps
  // its hard fill from the allocation.
  build_collision(schoc_base, mask_base, size_t(schoc_stride) * (h + DECOR_BOTTOM_MARGIN), CELL_SOLID,
                  CELL_HALF);
  // The decor's margin is opaque, so the build above has just turned the bottom margin into plain
  // solid cells. Sealing has to come after it to make them hard again.
  seal_map_margins();
  // Sprite shapes pass 0 for one_opaque, so a cell with a single opaque pixel does not collide; in
  // the level map it counts as a half cell.
  build_collision(level_spchoc, level_sprite + LEVEL_SPRITE_BYTES / 2, LEVEL_SPCHOC_BYTES, CELL_SHAPE, 0);
  build_collision(global_spchoc, global_sprite + GLOBAL_SPRITE_BYTES / 2, GLOBAL_SPCHOC_BYTES,
                  CELL_SHAPE, 0);

  setup_view_geometry(w, h, uw, uh);
  if (!start_level()) {
    release_level();
    return SETUP_NO_MEMORY;
  }
  return SETUP_OK;
}
