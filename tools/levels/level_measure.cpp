// Measuring a level the way a demanding player would: naive plans, overlaps of maps, air, and
// the water's contrast.
#include "levels/level_measure.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The solution's actions without its "end".
Solution without_end(const Solution &s) {
  Solution out{};
  for (int i = 0; i < s.count; ++i)
    if (s.actions[i].kind != ACTION_END) out.actions[out.count++] = s.actions[i];
  return out;
}

// Ticks do not count: a swap leaves each slot its time, so swapping two actions equal by this test
// would give back the same plan. The second point matters for bricks alone.
bool same_action(const SolutionAction &a, const SolutionAction &b) {
  return a.kind == b.kind && a.x == b.x && a.y == b.y &&
         (a.kind != ACTION_BRICKS || (a.x2 == b.x2 && a.y2 == b.y2));
}

// The actions of `base` in the order `order`, each at the time of the slot it takes.
Solution reordered(const Solution &base, const int *order) {
  // `order` must hold base.count valid indices. The ticks stay with the slots, so they keep the
  // sequence they had in `base`: A at 10 and B at 50 become B at 10 and A at 50.
  Solution out = base;
  for (int k = 0; k < base.count; ++k) {
    out.actions[k] = base.actions[order[k]];
    out.actions[k].tick = base.actions[k].tick;
  }
  return out;
}

// The random plans' own sequence, apart from the perturbed copies' one.
uint32_t naive_seed(int level) {
  const uint32_t s = perturbation_seed(level) ^ 0x5bd1e995u;
  // A zero seed is replaced by 1, so the sequence never starts from state 0.
  return s ? s : 1u;
}

} // namespace

// `out` needs room for one plan plus both clamped counts, which is kMaxNaivePlans at the most.
int make_naive_plans(const SourceLevel &src, const Solution &solution, int level, int reordered_count,
                     int random_count, NaivePlan *out) {
  reordered_count = clampi(reordered_count, 0, kMaxReorderedPlans);
  random_count = clampi(random_count, 0, kMaxRandomPlans);
  const Solution base = without_end(solution);
  int n = 0;

  // Everything at once.
  out[n].kind = NAIVE_AT_ONCE;
  out[n].plan = base;
  for (int i = 0; i < base.count; ++i) out[n].plan.actions[i].tick = 1;
  settle_solution(src, &out[n].plan);
  ++n;

  // Other orders: swaps of two different actions, then the whole list backwards.
  int made = 0;
  int order[kMaxSolutionActions];
  for (int i = 0; i < base.count && made < reordered_count; ++i)
    for (int j = i + 1; j < base.count && made < reordered_count; ++j) {
      if (same_action(base.actions[i], base.actions[j])) continue;
      // The order starts afresh for each pair, so swaps do not pile up: with four actions, i = 0
      // and j = 2 give 2 1 0 3.
      for (int k = 0; k < base.count; ++k) order[k] = k;
      order[i] = j;
      order[j] = i;
      out[n].kind = NAIVE_REORDERED;
      out[n].plan = reordered(base, order);
      settle_solution(src, &out[n].plan);
      ++n;
      ++made;
    }
  // With two or three actions the backwards order is the swap of the first and the last (0 1 2
  // becomes 2 1 0), which the loop above has already dealt with.
  if (base.count >= 4 && made < reordered_count) {
    for (int k = 0; k < base.count; ++k) order[k] = base.count - 1 - k;
    out[n].kind = NAIVE_REORDERED;
    out[n].plan = reordered(base, order);
    settle_solution(src, &out[n].plan);
    ++n;
  }

  // Random plans: the same tools as the solution, each at a random place in an open block
  // (a brick line from there toward a random point up to 96 pixels across and 64 up or
  // down), at a random time up to five seconds after the solution's last action.
  std::vector<int> open;
  for (int row = 0; row < src.map_rows; ++row)
    for (int col = 0; col < src.map_cols; ++col)
      if (map_is_air(src, col, row)) open.push_back(row * src.map_cols + col);
  int last_tick = 1;
  for (int i = 0; i < base.count; ++i) last_tick = std::max(last_tick, base.actions[i].tick);
  // Capped by the level's time at 72 ticks a unit: with 10 units and a last action at tick 500,
  // the horizon is min(720, 800) = 720.
  const int horizon = std::min(src.time_limit * 72, last_tick + 300);
  uint32_t rng = naive_seed(level);
  // Without an open block there is nothing to draw from, and the modulo below would divide by
  // zero. One generator runs through all the plans, so a larger count leaves the earlier plans as
  // they were.
  for (int r = 0; r < random_count && !open.empty(); ++r) {
    Solution plan = base;
    for (int i = 0; i < plan.count; ++i) {
      SolutionAction &a = plan.actions[i];
      a.tick = solution_random_between(&rng, 1, horizon);
      const int block = open[solution_random(&rng) % open.size()];
      // The index is row * map_cols + col: in a map 40 blocks wide, 85 is column 5, row 2, so x
      // falls in 40..47 and y in 16..23.
      a.x = block % src.map_cols * kBlockSize + solution_random_between(&rng, 0, kBlockSize - 1);
      a.y = block / src.map_cols * kBlockSize + solution_random_between(&rng, 0, kBlockSize - 1);
      if (a.kind == ACTION_BRICKS) {
        a.x2 = clampi(a.x + solution_random_between(&rng, -96, 96), 0, src.width - 1);
        a.y2 = clampi(a.y + solution_random_between(&rng, -64, 64), 0, src.height - 1);
      }
    }
    // Being stable, the sort leaves actions drawn at the same tick in the solution's order, so the
    // result is fully determined.
    std::stable_sort(plan.actions, plan.actions + plan.count,
                     [](const SolutionAction &a, const SolutionAction &b) { return a.tick < b.tick; });
    settle_solution(src, &plan);
    out[n].kind = NAIVE_RANDOM;
    out[n].plan = plan;
    ++n;
  }
  return n;
}

namespace {

// Map characters as 3-bit codes; a source block is air.
int block_code(char c) {
  switch (c) {
  case MAP_ROCK: return 1;
  case MAP_HARD: return 2;
  case MAP_GRATING: return 3;
  case MAP_RAMP_UP: return 4;
  case MAP_RAMP_DOWN: return 5;
  case MAP_GOAL: return 6;
  default: return 0;
  }
}

// Scrambles the bits by steps that can each be undone (unsigned wrap-around included), so two
// different inputs never give the same output.
uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

} // namespace

int map_windows(const SourceLevel &src, uint64_t *out, int max) {
  static_assert(kOverlapWindow * kOverlapWindow * 3 <= 2 * 63, "a window is read into two words");
  int n = 0;
  for (int row = 0; row + kOverlapWindow <= src.map_rows; ++row)
    for (int col = 0; col + kOverlapWindow <= src.map_cols; ++col) {
      uint64_t half[2] = {0, 0};  // the window's blocks, 3 bits each, in two words
      bool air = false, terrain = false;
      int k = 0;
      for (int r = 0; r < kOverlapWindow; ++r)
        for (int c = 0; c < kOverlapWindow; ++c, ++k) {
          const int code = block_code(src.map[row + r][col + c]);
          (code == 0 ? air : terrain) = true;
          // Blocks 0..17 of the window go to the first word and 18..35 to the second, 54 bits
          // each, so no code is shifted out.
          uint64_t &h = half[k * 2 / (kOverlapWindow * kOverlapWindow)];
          h = h << 3 | static_cast<uint64_t>(code);
        }
      // Mixing the second word first makes the halves' order count: a window and the one with its
      // halves exchanged differ. Windows beyond `max` are dropped here, before duplicates are
      // removed.
      if (air && terrain && n < max) out[n++] = mix(half[0] ^ mix(half[1]));
    }
  // std::unique drops only neighbouring duplicates, so the sort must come first;
  // window_overlap_percent also relies on the ascending order.
  std::sort(out, out + n);
  return static_cast<int>(std::unique(out, out + n) - out);
}

int window_overlap_percent(const uint64_t *a, int na, const uint64_t *b, int nb) {
  if (na <= 0) return 0;
  int found = 0;
  // `j` never moves back because both lists ascend, so one pass over each is enough. An unsorted
  // list would miss matches.
  for (int i = 0, j = 0; i < na; ++i) {
    while (j < nb && b[j] < a[i]) ++j;
    if (j < nb && b[j] == a[i]) ++found;
  }
  // Rounds to the nearest percent: 2 of 3 gives (200 + 1) / 3 = 67.
  return (found * 100 + na / 2) / na;
}

int map_overlap_percent(const SourceLevel &a, const SourceLevel &b) {
  // A map has fewer windows than blocks, so this capacity never cuts the list short.
  const int most = kMaxMapRows * kMaxMapCols;
  std::vector<uint64_t> wa(most), wb(most);
  const int na = map_windows(a, wa.data(), most);
  const int nb = map_windows(b, wb.data(), most);
  return window_overlap_percent(wa.data(), na, wb.data(), nb);
}

int air_percent(const SourceLevel &src) {
  long halves = 0;
  const long blocks = static_cast<long>(src.map_rows) * src.map_cols;
  for (int row = 0; row < src.map_rows; ++row)
    for (int col = 0; col < src.map_cols; ++col) {
      const char c = src.map[row][col];
      if (c == MAP_AIR || c == MAP_SOURCE) halves += 2;
      else if (c == MAP_RAMP_UP || c == MAP_RAMP_DOWN || c == MAP_GRATING) halves += 1;
    }
  // Rounded to the nearest percent, with 0 for an empty map. Ten blocks with three of air and one
  // ramp make 7 halves: (700 + 10) / 20 = 35.
  return blocks ? static_cast<int>((halves * 100 + blocks) / (2 * blocks)) : 0;
}

namespace {

double distance(const int *p, const int *q) {
  const double dr = p[0] - q[0], dg = p[1] - q[1], db = p[2] - q[2];
  return std::sqrt(dr * dr + dg * dg + db * db);
}

// The background pixel behind level pixel `x` on one axis, the view (of `view` pixels)
// centred on it as far as the level allows; the background scrolls in proportion.
int behind(int x, int level, int under, int view) {
  const int origin = clampi(x - view / 2, 0, std::max(0, level - view));
  // 16.16 fixed point; the test for 0 also keeps out the division by zero when the level is just
  // as large as the view. Level 512, background 384, view 256: the ratio is 0.5, and x = 300 has
  // origin 172, so it shows background pixel 86 + 128 = 214.
  const long ratio = under == view || level == view ? 0 : (static_cast<long>(under - view) << 16) / (level - view);
  return clampi(static_cast<int>((origin * ratio) >> 16) + x - origin, 0, under - 1);
}

} // namespace

double block_water_contrast(const LevelScene &scene, int col, int row) {
  int ramp[32][3], own[3];
  for (int c = 0; c < 3; ++c) {
    const int full = 4 * clampi(scene.water[c], 0, 63), half = full / 2;
    own[c] = full;
    // The ramp climbs from half the water colour to the full one at entry 16 and stays there: for
    // a channel of 60, entry 0 is 120, entry 8 is 180, and entries 16 to 31 are 240.
    for (int i = 0; i < 32; ++i) ramp[i][c] = std::min(full, half + i * (full - half) / 16);
  }
  double sum = 0;
  int pixels = 0;
  for (int y = row * kBlockSize; y < (row + 1) * kBlockSize && y < scene.height; ++y)
    for (int x = col * kBlockSize; x < (col + 1) * kBlockSize && x < scene.width; ++x) {
      const uint8_t d = scene.decor[static_cast<long>(y) * scene.width + x];
      int colour[3];
      if (d != 0) {
        for (int c = 0; c < 3; ++c) colour[c] = scene.palette[3 * d + c];
        sum += distance(colour, own);
      } else {
        const int bx = behind(x, scene.width, scene.under_width, 256);
        const int by = behind(y, scene.height, scene.under_height, 200);
        const uint8_t u = scene.under[static_cast<long>(by) * scene.under_width + bx];
        for (int c = 0; c < 3; ++c) colour[c] = scene.palette[3 * u + c];
        // The weights add up to 100, so white gives 25500 / 800 = 31, the ramp's last entry, and
        // the index needs no clamping.
        sum += distance(colour, ramp[(30 * colour[0] + 11 * colour[1] + 59 * colour[2]) / 800]);
      }
      ++pixels;
    }
  // A block wholly outside the scene has no pixels and yields 0 instead of a division by zero.
  return pixels ? sum / pixels : 0;
}

int lowest_water_contrast(const LevelScene &scene, const uint8_t *visited, int map_cols, int map_rows,
                          int *col, int *row) {
  double lowest = -1;
  *col = *row = -1;
  for (int r = 0; r < map_rows; ++r)
    for (int c = 0; c < map_cols; ++c) {
      if (!visited[r * map_cols + c]) continue;
      const double v = block_water_contrast(scene, c, r);
      // The strict comparison keeps the first of several equal blocks, in row order.
      if (lowest < 0 || v < lowest) {
        lowest = v;
        *col = c;
        *row = r;
      }
    }
  return lowest < 0 ? -1 : static_cast<int>(lowest + 0.5);
}
