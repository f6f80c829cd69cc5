// The front-end screens' per-frame work (scrolling page frame with shadow, menu frame, name
// entry frame) and the one-off records page build and records file image, each against a
// memcpy of the same output size.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_util.h"
#include "frontend/menu.h"
#include "frontend/name_entry.h"
#include "frontend/pages.h"
#include "records/records.h"

namespace {

// A busy page: text-like runs of glyph colours on every other band of 24 rows.
std::vector<uint8_t> busy_page(int rows) {
  std::vector<uint8_t> page(static_cast<size_t>(rows) * 320, 0);
  for (int y = 0; y < rows; y++)
    if ((y / 24) % 2 == 0)
      for (int x = 20; x < 300; x++)
        page[y * 320 + x] = (x / 8) % 3 ? 0 : static_cast<uint8_t>(70 + x % 20);
  return page;
}

void BM_PageFrame(benchmark::State &state) {
  std::vector<uint8_t> background(64000), shade(64000), dst(64000);
  for (int i = 0; i < 64000; i++) background[i] = static_cast<uint8_t>(i % 32);
  make_shade(shade.data(), background.data(), 64000);
  auto content = busy_page(RECORDS_PAGE_ROWS);
  int row = 10;
  time_against_memcpy(state, 64000, [&] {
    compose_page(dst.data(), background.data(), shade.data(), content.data(), row);
    row = row >= RECORDS_SCROLL_LIMIT ? 10 : row + 1;
  });
}
BENCHMARK(BM_PageFrame)->UseManualTime();

void BM_MenuFrame(benchmark::State &state) {
  std::vector<std::vector<uint8_t>> pictures(MENU_GLOW_LEVELS, std::vector<uint8_t>(64000, 5));
  uint8_t *frames[MENU_GLOW_LEVELS];
  for (int k = 0; k < MENU_GLOW_LEVELS; k++) frames[k] = pictures[k].data();
  std::vector<uint8_t> cursor(32 * 32, 9), dst(64000);
  int glow[MENU_ITEMS] = {15, 7, 3, 0};
  time_against_memcpy(state, 64000, [&] {
    menu_glow_step(glow, 1);
    menu_compose(dst.data(), frames, glow, cursor.data(), 150, 90);
  });
}
BENCHMARK(BM_MenuFrame)->UseManualTime();

void BM_NameEntryFrame(benchmark::State &state) {
  free_page_buffers();
  page_background = static_cast<uint8_t *>(std::calloc(64000, 1));
  page_shade = static_cast<uint8_t *>(std::calloc(64000, 1));
  page_content = static_cast<uint8_t *>(std::malloc(64000));
  std::memset(page_content, 7, 64000);
  std::vector<uint8_t> dst(64000);
  // fade above 32: no palette upload, only the drawing is measured.
  time_against_memcpy(state, 64000, [&] { name_entry_draw("ABCDEFGHIJ", 100.0f, dst.data()); });
  free_page_buffers();
}
BENCHMARK(BM_NameEntryFrame)->UseManualTime();

void BM_BuildRecordsPage(benchmark::State &state) {
  std::vector<uint8_t> sheet(64000), sets(GLYPH_SETS * GLYPH_COUNT * GLYPH_BYTES);
  for (int i = 0; i < 64000; i++)
    sheet[i] = (i % 320) % 24 < 16 ? static_cast<uint8_t>(1 + i % 31) : 0;
  for (int k = 0; k < GLYPH_SETS; k++)
    cut_glyphs(&sets[k * GLYPH_COUNT * GLYPH_BYTES], sheet.data(), 32 * k);
  set_default_records();
  for (int i = 0; i < RECORD_LEVELS; i++) records[i].amount = 1000 + i;
  std::vector<uint8_t> page(static_cast<size_t>(RECORDS_PAGE_ROWS) * 320);
  time_against_memcpy(state, page.size(), [&] {
    std::memset(page.data(), 0, page.size());
    build_records_page(page.data(), sets.data(), "HIGHSCORE", "LEVEL");
  });
}
BENCHMARK(BM_BuildRecordsPage)->UseManualTime();

void BM_RecordsImage(benchmark::State &state) {
  set_default_records();
  decode_records(nullptr, 0);
  // A full list of 100 players, filled in place (nothing is written to disk).
  for (int j = 0; j < player_capacity; j++) {
    std::snprintf(player_list[j].name, RECORD_NAME_SIZE, "PLAYER%d", j);
    player_list[j].level = 1 + j % 50;
  }
  player_count = player_capacity;
  std::vector<uint8_t> image(records_file_bytes());
  time_against_memcpy(state, image.size(), [&] {
    encode_records(image.data(), image.size());
    decode_records(image.data(), image.size());
  });
}
BENCHMARK(BM_RecordsImage)->UseManualTime();

}  // namespace
