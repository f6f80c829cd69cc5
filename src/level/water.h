// The water: a fixed population of drops, fifty per source, each one cell of the
// collision map, moved one cell per water step down or sideways through the map.
#pragma once
#include <cstdint>

#include "level/level_file.h"

// Collision map cell codes (one byte per cell; a cell covers two pixels side by side).
constexpr uint8_t CELL_EMPTY = 0x00;
constexpr uint8_t CELL_HALF = 0x01;        // one of the two pixels opaque; water passes
constexpr uint8_t CELL_HALF_HARD = 0x10;   // half filled inside a hard zone; not blastable
constexpr uint8_t CELL_GOAL = 0x22;
constexpr uint8_t CELL_TELEPORT = 0x24;    // teleport entry
constexpr uint8_t CELL_SOLID = 0x81;
constexpr uint8_t CELL_SOLID_HARD = 0xA1;  // hard zone, level border, right margin
constexpr uint8_t CELL_SHAPE = 0x40;       // ORed in by doors and lifts for one frame
constexpr uint8_t CELL_BRICK = 0x41;       // ORed in by bricks and bars, for good
constexpr uint8_t CELL_DROP = 0x80;        // a drop stands in the cell
constexpr uint8_t CELL_BLOCKING = 0x40;    // codes from here up block water
constexpr uint8_t CELL_SPECIAL = 0x21;     // 0x21..0x3F: goal, teleport or inert special
constexpr uint8_t CELL_UNBLASTABLE = 0x30; // a blast spares cells with these bits

constexpr int DROPS_PER_SOURCE = 50;
constexpr int MAX_DROPS = DROPS_PER_SOURCE * MAX_SOURCES;  // 5000
constexpr int RELEASE_STEPS = 9;                           // release steps 0..8
constexpr int PARK_ROW = 10;                               // row of the parking cell

// One drop: collision column and pixel row.
struct Drop { int32_t x, y; };

extern Drop *drops;          // drop_total drops, from level start to release_level
extern int drop_total;       // 50 per source, released or not
extern int active_drops;     // release_counts[release_phase]: the leading drops that move
extern int arrived_drops;    // drops counted at goals this attempt
extern int release_phase;    // current release step, 0..8
extern int release_counts[RELEASE_STEPS];

// Sorts the first `count` sources by ascending release phase, keeping file order among
// equal phases.
void sort_sources(SourceRecord *sources, int count);
// counts[k] = 50 x the number of sources whose release phase is below k.
void fill_release_counts(const SourceRecord *sources, int count, int counts[RELEASE_STEPS]);
// Places 50 drops at each source, in source order.
void fill_drops(Drop *table, const SourceRecord *sources, int count);

// Moves the first `count` drops one step; first_right (0 or 1) is the side preferred by
// the first drop. Returns the number of drops that reached a goal in this step. Reads and
// writes the collision map recorded by setup_view_geometry (view.h) and teleport_pairs.
int water_step(Drop *table, int count, int first_right);

// How water_step runs through the drops; every way gives the same results. AUTO (the
// default) takes the branching way while the water has settled into a repeating pattern
// and the branch-free way while it moves; tests and benchmarks may force one.
enum { WATER_STEP_AUTO = 0, WATER_STEP_BRANCHES = 1, WATER_STEP_NO_BRANCHES = 2 };
extern int water_step_way;

// The release schedule, applied once per clock tick of play with the clock value read at
// the start of the tick: at 72, 144, 288, 576, 864, 1152, 1728 and 2160 the release step
// becomes 1..8. Then active_drops = release_counts[release_phase].
void apply_release_schedule(int clock);

// arrived_drops * 100 / drop_total; 0 for a level without drops.
int arrived_percent();
