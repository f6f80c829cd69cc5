// Speed of the per-frame level work: the water step, the composed view against a plain
// copy of the frame, drawing and erasing the drops, and setting up a large level.
#include "bench_util.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "level/level_setup.h"
#include "level/view.h"
#include "level/water.h"
#include "level/sprites.h"
#include "shell/config.h"
#include "shell/paths.h"
#include "shell/startup.h"

namespace {

// A 1024 x 1024 level (512 x 1024 cells): open ground with scattered rocks and a solid
// floor, 100 sources along the top, 5000 drops all released.
void water_level() {
  allocate_level_buffers(1024, 1024, 640, 640);
  std::mt19937 rng(1);
  for (int y = 0; y < 1024; y++)
    for (int x = 0; x < 512; x++)
      schoc_base[y * schoc_stride + x] = (y > 1000 || rng() % 10 == 0) ? CELL_SOLID : CELL_EMPTY;
  level_data = LevelData{};
  level_data.source_count = 100;
  for (int i = 0; i < 100; i++) {
    level_data.sources[i] = {int32_t(5 + i * 5), 4, -1};
    schoc_base[4 * schoc_stride + 5 + i * 5] = CELL_EMPTY;
  }
  start_level();
}

// The least a water step must do per drop: read the drop, the cell below it and its own
// cell, and write its cell back (the cell's drop mark ORed with the one below).
void water_floor(const Drop *table, int count) {
  uint8_t *const map = schoc_base;
  const int32_t stride = schoc_stride;
  for (int i = 0; i < count; i++) {
    uint8_t *cell = map + table[i].y * stride + table[i].x;
    *cell = uint8_t(*cell | (cell[stride] & CELL_DROP));
  }
}

// The same steps every run: a fresh level, range(0) steps first (300: the water falling
// and spreading; 3000: most of it come to rest on the floor), then 1,000 steps timed, in
// thread CPU time, with the way of stepping range(1) (water_step_way). The floor runs over
// the same drop positions as the timed steps (recorded every tenth step in an untimed run
// of the same steps, each record passed ten times), so it reads the same cells in the same
// order; a memcpy of the drop table is timed as well.
void BM_WaterStep(benchmark::State &state) {
  const int steps = 1000, every = 10;
  const int warm_up = int(state.range(0));
  double step_s = 0, floor_s = 0, copy_s = 0;
  std::vector<uint8_t> from(sizeof(Drop) * MAX_DROPS, 1), to(from.size());
  std::vector<Drop> record(size_t(steps / every) * MAX_DROPS);
  for (auto _ : state) {
    water_step_way = WATER_STEP_AUTO;
    water_level();
    for (int i = 0; i < warm_up; i++) water_step(drops, active_drops, i & 1);
    const int count = active_drops;
    for (int i = 0; i < steps; i++) {
      if (i % every == 0) std::copy(drops, drops + count, record.begin() + ptrdiff_t(i / every) * count);
      water_step(drops, active_drops, i & 1);
    }
    release_level();
    water_level();
    for (int i = 0; i < warm_up; i++) water_step(drops, active_drops, i & 1);
    water_step_way = int(state.range(1));
    const double t0 = thread_cpu_seconds();
    for (int i = 0; i < steps; i++) benchmark::DoNotOptimize(water_step(drops, active_drops, i & 1));
    const double t1 = thread_cpu_seconds();
    for (int k = 0; k < steps / every; k++)
      for (int j = 0; j < every; j++) {
        water_floor(record.data() + ptrdiff_t(k) * count, count);
        benchmark::ClobberMemory();
      }
    const double t2 = thread_cpu_seconds();
    for (int i = 0; i < steps; i++) {
      memcpy(to.data(), from.data(), sizeof(Drop) * size_t(count));
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
    const double t3 = thread_cpu_seconds();
    step_s += t1 - t0;
    floor_s += t2 - t1;
    copy_s += t3 - t2;
    state.SetIterationTime(t3 - t0);
    release_level();
  }
  water_step_way = WATER_STEP_AUTO;
  const double n = double(state.iterations()) * steps;
  state.counters["drops"] = MAX_DROPS;
  state.counters["ns_per_drop"] = step_s * 1e9 / n / MAX_DROPS;
  state.counters["us"] = step_s * 1e6 / n;
  state.counters["x_floor"] = floor_s > 0 ? step_s / floor_s : 0;
  state.counters["x_memcpy"] = copy_s > 0 ? step_s / copy_s : 0;
}
// Second argument: 0 the automatic choice (what the game runs), 1 branches, 2 no branches.
BENCHMARK(BM_WaterStep)
    ->ArgsProduct({{300, 3000}, {WATER_STEP_AUTO, WATER_STEP_BRANCHES, WATER_STEP_NO_BRANCHES}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// A 1024 x 1024 level over a 640 x 640 background. The decor is speckled (each pixel
// clear two times in three), or with `banded` drawn like art: wide stretches all clear or
// all opaque, with speckled stretches between.
void random_pictures(bool banded = false) {
  allocate_level_buffers(1024, 1024, 640, 640);
  std::mt19937 rng(2);
  for (size_t i = 0; i < size_t(under_stride) * (640 + 32); i++) under_work[i] = under[i] = uint8_t(rng());
  for (size_t i = 0; i < size_t(decor_stride) * (1024 + 65); i++) {
    const size_t x = i % decor_stride, y = i / decor_stride;
    const int band = banded ? int(x / 150 + y / 40) % 3 : 2;
    sdecor[i] = band == 0 ? 0 : band == 1 ? uint8_t(1 + rng() % 200) : rng() % 3 ? 0 : uint8_t(rng());
  }
  build_mask(sdecor_mask, sdecor, size_t(decor_stride) * (1024 + 65));
  scan_decor_rows();
}

// The view at (300, 400): on neither layer's 32-byte boundary. Argument: 0 speckled decor,
// 1 banded.
void BM_ComposeView(benchmark::State &state) {
  random_pictures(state.range(0) != 0);
  // Into a frame on a cache-line boundary, as the game's frame buffer is.
  alignas(64) static uint8_t frame[64000];
  time_against_memcpy(state, 64000, [&] {
    compose_view(300, 400, frame, 320);
    benchmark::DoNotOptimize(frame);
  });
  release_level();
}
BENCHMARK(BM_ComposeView)->Arg(0)->Arg(1)->UseManualTime();

// A door's collision shape ORed into the map and taken out again (each frame of play does
// this for every door and lift), against a memcpy of the 16 x 32 cells it touches.
void BM_ShapeAddRemove(benchmark::State &state) {
  water_level();
  for (size_t i = 0; i < LEVEL_SPCHOC_BYTES; i++) level_spchoc[i] = (i * 7) % 5 == 0 ? CELL_SHAPE : 0;
  const uint8_t *shape = level_shape_cell(3, 2);
  time_against_memcpy(state, 512, [&] {
    ShapeRecord *r = add_shape(shape, 301, 400, SHAPE_SHEET_WIDTH);
    remove_shape(r);
  });
  release_level();
}
BENCHMARK(BM_ShapeAddRemove)->UseManualTime();

// Drawing and erasing 5000 drops, against a memcpy of the 20,000 pixels they touch.
void BM_DrawEraseWater(benchmark::State &state) {
  random_pictures();
  std::vector<Drop> table(5000);
  std::mt19937 rng(3);
  for (Drop &d : table) d = {int32_t(150 + rng() % 128), int32_t(400 + rng() % 200)};
  time_against_memcpy(state, 20000, [&] {
    draw_water(table.data(), 5000, 300, 400);
    erase_water(5000);
  });
  state.SetItemsProcessed(state.iterations() * 5000);
  release_level();
}
BENCHMARK(BM_DrawEraseWater)->UseManualTime();

// PCX of a w x h picture, every pixel a run of one (the slowest form to decode).
std::vector<uint8_t> pcx(int w, int h, unsigned seed) {
  std::vector<uint8_t> f(128, 0);
  f[0] = 10, f[1] = 5, f[2] = 1, f[3] = 8;
  f[8] = uint8_t(w - 1), f[9] = uint8_t((w - 1) >> 8), f[10] = uint8_t(h - 1), f[11] = uint8_t((h - 1) >> 8);
  std::mt19937 rng(seed);
  for (int i = 0; i < w * h; i++) {
    f.push_back(0xC1);
    f.push_back(rng() % 4 ? uint8_t(rng()) : 0);
  }
  f.push_back(12);
  for (int i = 0; i < 768; i++) f.push_back(uint8_t(i));
  return f;
}

void put(const std::filesystem::path &p, const std::vector<uint8_t> &bytes) {
  FILE *f = fopen(p.string().c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

void BM_SetupLevel(benchmark::State &state) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "runnel_level_bench";
  fs::create_directories(root / "Graphics" / "Menu_fr");
  put(root / "Graphics" / "decor.pcx", pcx(1024, 1024, 1));
  put(root / "Graphics" / "back.pcx", pcx(640, 640, 2));
  put(root / "Graphics" / "sprites.pcx", pcx(320, 512, 3));
  put(root / "Graphics" / "qmxspr.pcx", pcx(640, 512, 4));
  put(root / "Graphics" / "Menu_fr" / "tblbord.pcx", pcx(320, 232, 5));
  std::vector<uint8_t> level(LEVEL_FILE_SIZE, 0);
  memcpy(&level[16], "back.pcx", 8);
  memcpy(&level[32], "decor.pcx", 9);
  memcpy(&level[48], "sprites.pcx", 11);
  level[65 + 1232] = 100;  // 100 sources at (0, 0)
  put(root / "Graphics" / "Nivo1.qmx", level);
  set_data_dir(root.string().c_str());
  snprintf(menu_path, sizeof menu_path, "Graphics\\Menu_fr\\");
  if (!level_palette) level_palette = static_cast<uint8_t *>(calloc(768, 1));
  if (!qmx_palette) qmx_palette = static_cast<uint8_t *>(calloc(768, 1));
  // Against a memcpy of the decor, background and sprite pictures it reads.
  time_against_memcpy(state, size_t(1024 * 1024 + 640 * 640 + 320 * 512 + 640 * 512), [&] {
    if (setup_level("Graphics\\Nivo1.qmx") != SETUP_OK) state.SkipWithError("set-up failed");
    release_level();
  });
  fs::remove_all(root);
}
BENCHMARK(BM_SetupLevel)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
