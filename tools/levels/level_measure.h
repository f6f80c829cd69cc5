// Measuring a level the way a demanding player would: the naive plans a player tries before
// understanding the level, how much of its map is found again in other levels, how much of
// it is air, and how well its water stands out against what lies behind it.
#pragma once

#include <cstdint>

#include "levels/level_source.h"
#include "levels/solution.h"

// ---- Naive plans
enum NaivePlanKind {
  NAIVE_AT_ONCE,    // every action of the solution, each as early as it can be done
  NAIVE_REORDERED,  // the solution's actions in another order, at the solution's times
  NAIVE_RANDOM,     // the solution's tools at random open places and random times
  NAIVE_KINDS
};

// At most this many reordered and random plans a level.
constexpr int kMaxReorderedPlans = 10;
constexpr int kMaxRandomPlans = 16;
constexpr int kMaxNaivePlans = 1 + kMaxReorderedPlans + kMaxRandomPlans;

struct NaivePlan {
  int kind;  // NaivePlanKind
  Solution plan;
};

// The naive plans of a level, always the same for the same level and solution, in this
// order: the plan that does everything at once, up to `reordered` reorderings of the
// solution (every swap of two different actions, first the earliest pairs, then the
// whole list backwards when it is not one of those swaps), and `random` random plans drawn
// from the level's own sequence. A shorter list of the same level is the start of a
// longer one of each kind. The solution's "end" is left out: naive plans play until the
// time is over. Every plan is settled (see settle_solution). Returns the number written.
int make_naive_plans(const SourceLevel &src, const Solution &solution, int level, int reordered,
                     int random, NaivePlan *out);

// ---- Maps
// Windows of this many map blocks square (48 x 48 pixels) are compared between levels.
constexpr int kOverlapWindow = 6;

// The map's different windows that count for overlaps (those holding both air and terrain:
// a window of plain rock or of open sky says nothing of a level's shape), each as a 64-bit
// fingerprint of its contents (a source block reads as air), in ascending order,
// each once. Writes at most `max` and returns how many it wrote.
int map_windows(const SourceLevel &src, uint64_t *out, int max);

// The share, in percent, of the windows `a` (na of them, ascending) that are found in `b`
// (nb, ascending), wherever they lie. 0 when `a` is empty.
int window_overlap_percent(const uint64_t *a, int na, const uint64_t *b, int nb);
// The same for two levels' maps: how much of `a` is found again in `b`.
int map_overlap_percent(const SourceLevel &a, const SourceLevel &b);

// The share of the map, in percent, that is open to water: air blocks whole, ramps and
// gratings half.
int air_percent(const SourceLevel &src);

// ---- Water against what lies behind it
// A level's pictures as the game composes them.
struct LevelScene {
  int width, height;              // decor
  int under_width, under_height;  // background, scrolled slower than the decor
  const uint8_t *decor;           // palette indices, 0 transparent
  const uint8_t *under;           // palette indices
  const uint8_t *palette;         // 256 x red, green, blue (0..255)
  int water[3];                   // the level's water colour, 0..63 a channel
};

// How far apart, in red-green-blue steps (0..441), the water looks from what it crosses in
// the map block (col, row): the mean over the block's pixels of, for an air pixel, the
// distance between the background pixel there (the view centred on the pixel, as far as
// the level allows) and that pixel under water (the game recolours it into the water's
// ramp by its brightness); for a terrain pixel, the distance between it and the water's own
// colour.
double block_water_contrast(const LevelScene &scene, int col, int row);

// The lowest block contrast over the blocks marked in `visited` (map_cols x map_rows, row
// by row, non-zero where the water went), and that block in *col, *row. -1 when no block is
// marked.
int lowest_water_contrast(const LevelScene &scene, const uint8_t *visited, int map_cols,
                          int map_rows, int *col, int *row);
