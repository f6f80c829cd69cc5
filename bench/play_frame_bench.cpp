// Cost of one full frame of play (object updates, draw pass, water step with 5000 drops,
// compose, restore pass, tool mouse) next to compose_view alone, on a level built in memory.
#include "bench_util.h"

#include <cstdlib>
#include <cstring>

#include "game/session.h"
#include "play/level_flow.h"
#include "level/level_setup.h"
#include "level/view.h"
#include "level/water.h"
#include "objects/arrows.h"
#include "objects/bonuses.h"
#include "objects/brick_line.h"
#include "objects/doors.h"
#include "objects/panel.h"
#include "level/sprites.h"
#include "objects/tools.h"
#include "shell/frame.h"
#include "game/game_state.h"
#include "shell/input.h"
#include "shell/random.h"
#include "shell/startup.h"

namespace {

Drop *bench_drops = nullptr;

// A 640 x 400 level: open space with a floor and walls, 100 sources' worth of drops
// spread over the open area, and doors, lifts, bonuses and the pointer in view.
bool build_level() {
  start_new_game(NewGame{7, 0});
  if (!level_palette) level_palette = static_cast<uint8_t *>(std::calloc(768, 1));
  if (!qmx_palette) qmx_palette = static_cast<uint8_t *>(std::calloc(768, 1));
  if (!temp_mem1) temp_mem1 = static_cast<uint8_t *>(std::calloc(TEMP_MEM_SIZE, 1));
  if (!temp_mem2) temp_mem2 = static_cast<uint8_t *>(std::calloc(TEMP_MEM_SIZE, 1));
  if (!level_palette || !qmx_palette || !temp_mem1 || !temp_mem2) return false;
  const int w = 640, h = 400;
  if (!allocate_level_buffers(w, h, 512, 300)) return false;
  for (int y = 0; y < h; ++y) {
    uint8_t *cells = schoc_base + long(y) * schoc_stride;
    const bool floor = y >= h - 8;
    for (int x = 0; x < w / 2; ++x) cells[x] = (floor || x < 2 || x >= w / 2 - 2) ? CELL_SOLID_HARD : CELL_EMPTY;
    for (int x = 0; x < w; ++x) {
      decor_base[long(y) * decor_stride + x] = floor ? 40 : 0;
      mask_base[long(y) * decor_stride + x] = floor ? 0x00 : 0xFF;
    }
  }
  scan_decor_rows();
  for (size_t i = 0; i < LEVEL_SPRITE_BYTES / 2; ++i) level_sprite[i] = uint8_t(i % 7 ? 20 : 0);
  build_mask(level_sprite + LEVEL_MASK_OFFSET, level_sprite, LEVEL_SPRITE_BYTES / 2);
  for (size_t i = 0; i < GLOBAL_SPRITE_BYTES / 2; ++i) global_sprite[i] = uint8_t(i % 5 ? 30 : 0);
  build_mask(global_sprite + GLOBAL_MASK_OFFSET, global_sprite, GLOBAL_SPRITE_BYTES / 2);
  build_collision(level_spchoc, level_sprite + LEVEL_MASK_OFFSET, LEVEL_SPCHOC_BYTES, 0x40, 0);

  // The drop table belongs to the level from here: release_level frees it.
  bench_drops = static_cast<Drop *>(std::malloc(sizeof(Drop) * MAX_DROPS));
  if (!bench_drops) return false;
  seed_gameplay_random(7);
  for (int i = 0; i < MAX_DROPS; ++i) {
    bench_drops[i] = {4 + gameplay_random() % (w / 2 - 8), 20 + gameplay_random() % (h - 60)};
    schoc_base[long(bench_drops[i].y) * schoc_stride + bench_drops[i].x] |= CELL_DROP;
  }
  drops = bench_drops;
  drop_total = MAX_DROPS;
  for (int &c : release_counts) c = MAX_DROPS;
  active_drops = MAX_DROPS;
  release_phase = 0;
  arrived_drops = 0;
  time_limit_ticks = 1 << 30;
  required_percent = 50;
  bars_left = bombs_left = 10;
  brick_halves_left = 20;

  door_count = 4;
  for (int i = 0; i < 4; ++i) doors[i] = {10 + 20 * i, 60, i % 2, 5 * i, 1, {0, 0, 0, 0}};
  lift_count = 2;
  lifts[0] = {30, 150, 20, 0};
  lifts[1] = {70, 150, 20, 0};
  bonus_count = 4;
  for (int i = 0; i < 4; ++i) bonuses[i] = {15 + 25 * i, 120, i, 0};
  arrow_count = 0;

  reset_level_objects();
  view_x = view_y = 0;
  // Straight into play on the play screen.
  game_state = SCREEN_PLAY;
  level_pending = 0;
  level_step = STEP_PLAY;
  level_fade = 40;
  return true;
}

void BM_PlayFrame(benchmark::State &state) {
  if (!build_level()) {
    state.SkipWithError("no memory");
    return;
  }
  static ReplayFrame frame;
  frame.elapsed_ms = 17;
  frame.pointer_x = 100;
  frame.pointer_y = 100;
  // Against a memcpy of the 320 x 200 frame it produces.
  time_against_memcpy(state, 64000, [&] {
    run_frame(frame);
    benchmark::DoNotOptimize(frame_buffer[0]);
  });
  release_level();
}
BENCHMARK(BM_PlayFrame)->UseManualTime();

void BM_ComposeViewAlone(benchmark::State &state) {
  if (!build_level()) {
    state.SkipWithError("no memory");
    return;
  }
  time_against_memcpy(state, 64000, [&] {
    compose_view(view_x, view_y, frame_buffer, PICTURE_WIDTH);
    benchmark::DoNotOptimize(frame_buffer[0]);
  });
  release_level();
}
BENCHMARK(BM_ComposeViewAlone)->UseManualTime();

} // namespace
