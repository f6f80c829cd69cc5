// The water: the drop table with its release over time, and the water step that moves
// every released drop one cell down or sideways through the collision map.
#include "level/water.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// What a cell code means for a drop, as one 64-bit word: `below` for the code under the
// drop, `beside` for the code on its side. The AND of the two words is the drop's move:
//   bits 0-7    mask for the drop's own cell (0x7F: the drop leaves it)
//   bits 8-15   bit ORed into the cell beside (CELL_DROP: the drop steps into it)
//   bits 24-25  the move: 2 falls, 1 steps aside, 0 stays (indexes the position deltas)
//   bit 31      a goal, teleport or inert special code below (`below` only)
//   bit 48      the drop falls (so the words summed over a step count the falls)
// Falling: own mask 0x7F, no bit beside, move 2, whatever is beside. Blocked: own mask and
// bit beside from the cell beside, move 1 if it is free and 0 if not.
struct MoveWords {
  uint64_t below[256];
  uint64_t beside[256];
  uint8_t fall[256];  // bit ORed into the cell below: CELL_DROP when the drop falls into it
};

constexpr MoveWords make_move_words() {
  MoveWords t{};
  for (int c = 0; c < 256; c++) {
    const bool falls = c < CELL_SPECIAL, special = c >= CELL_SPECIAL && c < CELL_BLOCKING;
    const bool free = c < CELL_BLOCKING;  // goals and teleports beside a drop count as free
    t.below[c] = uint64_t(falls ? 0x7F : 0xFF) | uint64_t(falls ? 0 : CELL_DROP) << 8 |
                 uint64_t(falls ? 2 : 1) << 24 | uint64_t(special) << 31 | uint64_t(falls) << 48;
    t.beside[c] = uint64_t(free ? 0x7F : 0xFF) | uint64_t(free ? CELL_DROP : 0) << 8 |
                  uint64_t(free ? 3 : 2) << 24 | uint64_t(0xFFFF) << 48;
    t.fall[c] = falls ? CELL_DROP : 0;
  }
  return t;
}

alignas(64) constexpr MoveWords move_words = make_move_words();

// (dx, dy) per move (0 stays, 1 steps aside, 2 falls), for the drops going right and left.
alignas(16) constexpr int32_t moves_right[4][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 0}};
alignas(16) constexpr int32_t moves_left[4][2] = {{0, 0}, {-1, 0}, {0, 1}, {0, 0}};

// below_rows[y]: the map row under row y (schoc_base + (y + 1) * schoc_stride), for every
// row whose row below lies in the map buffer (the others stay null: no drop stands there),
// made again when the map changes.
uint8_t *below_rows[ROW_TABLE_SIZE];
const uint8_t *below_rows_base = nullptr;
int below_rows_stride = 0, below_rows_height = 0;

void update_below_rows() {
  if (below_rows_base == schoc_base && below_rows_stride == schoc_stride && below_rows_height == level_h)
    return;
  const int rows = level_h + DECOR_BOTTOM_MARGIN - 1;  // the row below the last is the buffer's last
  for (int y = 0; y < ROW_TABLE_SIZE; y++)
    below_rows[y] = y < rows ? schoc_base + ptrdiff_t(y + 1) * schoc_stride : nullptr;
  below_rows_base = schoc_base;
  below_rows_stride = schoc_stride;
  below_rows_height = level_h;
}

// One drop without a branch on where it goes: its own cell, the cell beside it and the cell
// below it are always written back (unchanged cells get their own value back), and the
// drop's column and row move by a delta read from the move.
template <int SIDE>
inline __attribute__((always_inline)) int step_drop(Drop &drop, long stride, uint64_t &moves) {
  uint8_t *const below = below_rows[drop.y] + drop.x;
  uint8_t *const own = below - stride;
  const uint32_t code_below = *below;
  uint64_t move = move_words.below[code_below];
  if (__builtin_expect(int32_t(move) < 0, 0)) return special_below(drop);
  move &= move_words.beside[own[SIDE]];
  own[0] &= uint8_t(move);
  own[SIDE] |= uint8_t(move >> 8);
  *below |= move_words.fall[code_below];
  const int32_t *delta = SIDE > 0 ? moves_right[uint32_t(move) >> 24] : moves_left[uint32_t(move) >> 24];
#ifdef __SSE2__
  // Column and row in one packed add (no carry from one to the other).
  const __m128i at = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(&drop));
  _mm_storel_epi64(reinterpret_cast<__m128i *>(&drop),
                   _mm_add_epi32(at, _mm_loadl_epi64(reinterpret_cast<const __m128i *>(delta))));
#else
  drop.x += delta[0];
  drop.y += delta[1];
#endif
  moves += move;
  return 0;
}

// Four drops per turn, right, left, right, left: every drop pays the same few instructions,
// whatever it does, so water on the move costs no wrong guesses.
int step_without_branches(Drop *table, int count, int first_right, int &falls) {
  update_below_rows();
  int arrivals = 0;
  const long stride = schoc_stride;
  // The move words summed: below bit 32 each word stays under 2^26, so bits 48 up count
  // the falls for up to 2^22 drops (the count only steers the choice of loop).
  uint64_t moves = 0;
  Drop *drop = table, *const end = table + count;
  if (!first_right) arrivals += step_drop<-1>(*drop++, stride, moves);
  for (Drop *const quads_end = drop + (end - drop) / 4 * 4; drop < quads_end; drop += 4) {
    arrivals += step_drop<1>(drop[0], stride, moves);
    arrivals += step_drop<-1>(drop[1], stride, moves);
    arrivals += step_drop<1>(drop[2], stride, moves);
    arrivals += step_drop<-1>(drop[3], stride, moves);
  }
  for (; end - drop >= 2; drop += 2) {
    arrivals += step_drop<1>(drop[0], stride, moves);
    arrivals += step_drop<-1>(drop[1], stride, moves);
  }
  if (drop < end) arrivals += step_drop<1>(*drop, stride, moves);
  falls += int(moves >> 48);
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
void run_water_step(int first_right) { arrived_drops += water_step(drops, active_drops, first_right); }

void reset_release_phase() { release_phase = 0; }

int arrived_percent() { return drop_total > 0 ? arrived_drops * 100 / drop_total : 0; }
