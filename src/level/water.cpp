// The water: the drop table with its release over time, and the water step that moves
// every released drop one cell down or sideways through the collision map.
#include "level/water.h"

#include "level/level_setup.h"
#include "level/view.h"

Drop *drops = nullptr;
int drop_total = 0;
int active_drops = 0;
int arrived_drops = 0;
int release_phase = 0;
int release_counts[RELEASE_STEPS];

// Insertion sort: at most 100 records, stable, no allocation.
void sort_sources(SourceRecord *sources, int count) {
  for (int i = 1; i < count; i++) {
    const SourceRecord moving = sources[i];
    int j = i;
    for (; j > 0 && sources[j - 1].release_phase > moving.release_phase; j--) sources[j] = sources[j - 1];
    sources[j] = moving;
  }
}

void fill_release_counts(const SourceRecord *sources, int count, int counts[RELEASE_STEPS]) {
  for (int k = 0; k < RELEASE_STEPS; k++) counts[k] = 0;
  for (int i = 0; i < count; i++) {
    int32_t p = sources[i].release_phase;
    if (p >= RELEASE_STEPS - 1) continue;  // released at no step
    for (int k = p < 0 ? 0 : p + 1; k < RELEASE_STEPS; k++) counts[k] += DROPS_PER_SOURCE;
  }
}

void fill_drops(Drop *table, const SourceRecord *sources, int count) {
  for (int i = 0; i < count; i++)
    for (int j = 0; j < DROPS_PER_SOURCE; j++)
      table[i * DROPS_PER_SOURCE + j] = Drop{sources[i].x, sources[i].y};
}

namespace {

// A goal or a teleport entry (or an inert special code) below the drop. Returns 1 when the
// drop reached a goal. Kept out of line: the step's loops stay small.
__attribute__((noinline)) int special_below(Drop &drop) {
  uint8_t *cell = schoc_base + schoc_rows[drop.y] + drop.x;
  const uint8_t below = cell[schoc_stride];
  if (below == CELL_GOAL) {
    *cell &= uint8_t(~CELL_DROP);
    drop.x = park_x;
    drop.y = PARK_ROW;
    return 1;
  }
  if (below == CELL_TELEPORT) {
    for (int p = 0; p < teleport_pair_count; p++) {
      const TeleportPair &pair = teleport_pairs[p];
      if (pair.entry_x == drop.x && pair.entry_y == drop.y) {
        *cell &= uint8_t(~CELL_DROP);
        drop.x = pair.exit_x;
        drop.y = pair.exit_y;
        break;
      }
    }
  }
  // Any other special code below: the drop stays.
  return 0;
}

// One branch per decision: cheapest when the drops do the same as in the last steps (water
// at rest or moving back and forth), as the processor then guesses every branch right.
int step_with_branches(Drop *table, int count, int first_right, int &falls) {
  int arrivals = 0;
  int side = first_right ? 1 : -1;
  uint8_t *const map = schoc_base;
  const int32_t stride = schoc_stride;
  for (int i = 0; i < count; i++, side = -side) {
    Drop &drop = table[i];
    uint8_t *cell = map + schoc_rows[drop.y] + drop.x;
    const uint8_t below = cell[stride];
    if (below >= CELL_BLOCKING) {
      // Blocked below: one cell sideways on the preferred side, if that cell is not
      // blocked (goals and teleports beside a drop count as free).
      if (cell[side] < CELL_BLOCKING) {
        *cell &= uint8_t(~CELL_DROP);
        cell[side] |= CELL_DROP;
        drop.x += side;
      }
    } else if (below < CELL_SPECIAL) {
      *cell &= uint8_t(~CELL_DROP);
      cell[stride] |= CELL_DROP;
      drop.y += 1;
      falls++;
    } else {
      arrivals += special_below(drop);
    }
  }
  return arrivals;
}

// Per cell code below a drop: CELL_DROP when the drop falls into it, 0 when it blocks, 1 for
// a special code. Per cell code beside a drop: CELL_DROP when the drop may step into it.
struct MoveTables {
  uint8_t fall[256];
  uint8_t free_beside[256];
};

constexpr MoveTables make_move_tables() {
  MoveTables t{};
  for (int c = 0; c < 256; c++) {
    t.fall[c] = c < CELL_SPECIAL ? CELL_DROP : c < CELL_BLOCKING ? 1 : 0;
    t.free_beside[c] = c < CELL_BLOCKING ? CELL_DROP : 0;
  }
  return t;
}

constexpr MoveTables move_tables = make_move_tables();

// One drop without a branch on where it goes: the cells below and beside it and its own
// cell are always written back, the drop mark set or cleared by masks.
template <int SIDE>
inline __attribute__((always_inline)) int step_drop(Drop &drop, uint8_t *map, uint8_t *map_below, uint32_t &falls) {
  const long at = long(schoc_rows[drop.y]) + drop.x;
  const uint32_t fall = move_tables.fall[map_below[at]];
  if (__builtin_expect(fall & 1, 0)) return special_below(drop);
  const uint32_t across = move_tables.free_beside[map[at + SIDE]] & (fall ^ CELL_DROP);
  map[at] &= uint8_t(~(fall | across));
  map_below[at] |= uint8_t(fall);
  map[at + SIDE] |= uint8_t(across);
  drop.x += SIDE * int32_t(across >> 7);
  drop.y += int32_t(fall >> 7);
  falls += fall;
  return 0;
}

// Two drops per turn, right then left: every drop pays the same few instructions, whatever
// it does, so water on the move costs no wrong guesses.
int step_without_branches(Drop *table, int count, int first_right, int &falls) {
  int arrivals = 0;
  uint8_t *const map = schoc_base;
  uint8_t *const map_below = schoc_base + schoc_stride;
  uint32_t fell = 0;  // CELL_DROP per drop that fell
  Drop *drop = table, *const end = table + count;
  if (!first_right) arrivals += step_drop<-1>(*drop++, map, map_below, fell);
  for (Drop *const last = end - 1; drop < last; drop += 2) {
    arrivals += step_drop<1>(drop[0], map, map_below, fell);
    arrivals += step_drop<-1>(drop[1], map, map_below, fell);
  }
  if (drop < end) arrivals += step_drop<1>(*drop, map, map_below, fell);
  falls += int(fell / CELL_DROP);
  return arrivals;
}

// Drops that fell in the last steps, newest first: while the count repeats every other
// step, the water is at rest or swinging and the branches are guessed right.
int recent_falls[4] = {-1, -2, -3, -4};

}  // namespace

int water_step_way = WATER_STEP_AUTO;

int water_step(Drop *table, int count, int first_right) {
  if (count <= 0 || schoc_base == nullptr) return 0;
  int way = water_step_way;
  if (way == WATER_STEP_AUTO)
    way = recent_falls[0] == recent_falls[2] && recent_falls[1] == recent_falls[3] ? WATER_STEP_BRANCHES
                                                                                   : WATER_STEP_NO_BRANCHES;
  int falls = 0;
  const int arrivals = way == WATER_STEP_BRANCHES ? step_with_branches(table, count, first_right, falls)
                                                  : step_without_branches(table, count, first_right, falls);
  for (int k = 3; k > 0; k--) recent_falls[k] = recent_falls[k - 1];
  recent_falls[0] = falls;
  return arrivals;
}

void apply_release_schedule(int clock) {
  static const int release_ticks[RELEASE_STEPS - 1] = {72, 144, 288, 576, 864, 1152, 1728, 2160};
  for (int k = 0; k < RELEASE_STEPS - 1; k++)
    if (clock == release_ticks[k]) release_phase = k + 1;
  if (release_phase < 0 || release_phase >= RELEASE_STEPS) release_phase = 0;
  active_drops = release_counts[release_phase];
}

// A level without sources has no drops: its share is 0 rather than a division by zero.
int arrived_percent() { return drop_total > 0 ? arrived_drops * 100 / drop_total : 0; }
