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

int water_step(Drop *table, int count, int first_right) {
  int arrivals = 0;
  if (count <= 0 || schoc_base == nullptr) return 0;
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
    } else if (below <= 0x20) {
      *cell &= uint8_t(~CELL_DROP);
      cell[stride] |= CELL_DROP;
      drop.y += 1;
    } else if (below == CELL_GOAL) {
      *cell &= uint8_t(~CELL_DROP);
      drop.x = park_x;
      drop.y = PARK_ROW;
      arrivals++;
    } else if (below == CELL_TELEPORT) {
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
  }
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
