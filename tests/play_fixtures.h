// Small levels for the play tests: level buffers set up by hand with a collision map drawn
// as text, and a whole level written as files (level record, PCX pictures) into a
// temporary data folder.
#pragma once
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "level/level_file.h"
#include "level/level_setup.h"
#include "level/view.h"
#include "level/sprites.h"
#include "pcx_fixture.h"

namespace play_fixture {

// Sheet cells used by the tests get an opaque 32 x 32 block of one colour (so a drawn
// sprite is easy to see); the rest of each sheet stays transparent.
inline void fill_sheet_cell(uint8_t *sheet, int sheet_width, size_t mask_offset, int col, int row,
                            uint8_t colour) {
  for (int j = 0; j < 32; ++j)
    for (int i = 0; i < 32; ++i) {
      size_t at = size_t(row * 32 + j) * sheet_width + col * 32 + i;
      sheet[at] = colour;
      sheet[mask_offset + at] = 0x00;
    }
}

inline void clear_sheet_masks() {
  std::memset(level_sprite + LEVEL_MASK_OFFSET, 0xFF, LEVEL_SPRITE_BYTES - LEVEL_MASK_OFFSET);
  std::memset(global_sprite + GLOBAL_MASK_OFFSET, 0xFF, GLOBAL_SPRITE_BYTES - GLOBAL_MASK_OFFSET);
}

// A shape of the level sheet: 0x40 over the whole cell (rows first_row..31 of it).
inline void fill_shape_cell(int col, int row, int first_row = 0) {
  for (int j = first_row; j < 32; ++j)
    for (int i = 0; i < 16; ++i) level_spchoc[size_t(row * 32 + j) * SHAPE_SHEET_WIDTH + col * 16 + i] = 0x40;
}

// Level buffers for a w x h level (background the same size), every map cell empty, the
// sheets transparent. Returns false when they could not be allocated.
inline bool make_level(int w = 320, int h = 240) {
  if (!allocate_level_buffers(w, h, w, h)) return false;
  for (int y = 0; y < h; ++y) {
    std::memset(schoc_base + size_t(y) * schoc_stride, CELL_EMPTY, w / 2);
    std::memset(decor_base + size_t(y) * decor_stride, 0, w);
    std::memset(mask_base + size_t(y) * decor_stride, 0xFF, w);
  }
  scan_decor_rows();
  clear_sheet_masks();
  return true;
}

inline uint8_t &cell(int x, int y) { return schoc_base[long(y) * schoc_stride + x]; }
inline uint8_t &decor(int x, int y) { return decor_base[long(y) * decor_stride + x]; }
inline uint8_t &mask(int x, int y) { return mask_base[long(y) * decor_stride + x]; }

// Writes rows of text into the map from cell (x, y): '.' empty, '#' solid, 'H' hard,
// 'G' goal, 'T' teleport, 'w' a water mark, 'h' half filled.
inline void draw_map(int x, int y, const std::vector<std::string> &rows) {
  for (size_t j = 0; j < rows.size(); ++j)
    for (size_t i = 0; i < rows[j].size(); ++i) {
      uint8_t v = CELL_EMPTY;
      switch (rows[j][i]) {
      case '#': v = CELL_SOLID; break;
      case 'H': v = CELL_SOLID_HARD; break;
      case 'G': v = CELL_GOAL; break;
      case 'T': v = CELL_TELEPORT; break;
      case 'w': v = CELL_DROP; break;
      case 'h': v = CELL_HALF; break;
      default: break;
      }
      cell(x + int(i), y + int(j)) = v;
    }
}

// Copies of the layers the objects draw into, to compare before and after a pass.
struct Layers {
  std::vector<uint8_t> decor, mask, cells, panel;
};
inline Layers snapshot() {
  const size_t decor_bytes = size_t(decor_stride) * (level_h + 65);
  const size_t cell_bytes = size_t(schoc_stride) * (level_h + 65);
  return {std::vector<uint8_t>(sdecor, sdecor + decor_bytes),
          std::vector<uint8_t>(sdecor_mask, sdecor_mask + decor_bytes),
          std::vector<uint8_t>(schoc, schoc + cell_bytes),
          std::vector<uint8_t>(desktop, desktop + DESKTOP_BYTES)};
}
inline bool operator==(const Layers &a, const Layers &b) {
  return a.decor == b.decor && a.mask == b.mask && a.cells == b.cells && a.panel == b.panel;
}

// ---- Files of a whole level -------------------------------------------------------------

// An 8-bit run-length PCX picture with a grey palette.
inline bool write_pcx(const std::string &path, int w, int h, const std::vector<uint8_t> &pixels) {
  return test_pcx::write(path, w, h, pixels);
}

inline bool write_level_file(const std::string &path, const LevelData &data) {
  std::vector<uint8_t> file(LEVEL_FILE_SIZE, 0);
  std::memcpy(&file[0], "spare", 5);
  std::memcpy(&file[16], "back.pcx", 8);
  std::memcpy(&file[32], "decor.pcx", 9);
  std::memcpy(&file[48], "lsprite.pcx", 11);
  std::memcpy(&file[LEVEL_DATA_OFFSET], &data, sizeof data);
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  return std::fclose(f) == 0 && ok;
}

// A sheet picture whose cells (c, r) listed in `cells` hold an opaque block.
inline std::vector<uint8_t> sheet_picture(int w, int h, const std::vector<std::pair<int, int>> &cells) {
  std::vector<uint8_t> p(size_t(w) * h, 0);
  for (auto [c, r] : cells)
    for (int j = 4; j < 28; ++j)
      for (int i = 4; i < 28; ++i) p[size_t(r * 32 + j) * w + c * 32 + i] = uint8_t(10 + (c * 7 + r) % 100);
  return p;
}

// A 320 x 240 level: a basin with a solid floor (rows 232..239), a source high up on
// the left and goal cells on the floor under it; one door, one plug, one lift, one
// bonus and one arrow. The data folder `dir` gets every file the level flow reads.
inline LevelData basin_level() {
  LevelData d{};
  d.bomb_stock = 3;
  d.bar_stock = 3;
  d.brick_stock = 20;
  d.required_percent = 50;
  d.time_limit = 5;  // 360 ticks
  d.water_red = 10;
  d.water_green = 20;
  d.water_blue = 60;
  d.sources[0] = {30, 20, -1};
  d.source_count = 1;
  d.goal_count = 0;
  for (int x = 20; x <= 40; ++x) d.goals[d.goal_count++] = {x, 231};
  d.lifts[0] = {100, 150, 0};
  d.lift_count = 1;
  d.doors[0] = {60, 100, 1, {0, 0, 0, 0}};
  d.doors[1] = {80, 40, 0, {0, 0, 0, 0}};
  d.door_count = 2;
  d.bonuses[0] = {120, 60, 0, 0};
  d.bonus_count = 1;
  d.arrows[0] = {140, 200, 0};
  d.arrow_count = 1;
  return d;
}

inline bool make_dir(const std::string &p) { return mkdir(p.c_str(), 0755) == 0 || errno == EEXIST; }

// The level's pictures are w x h (320 x 240 unless asked), a floor from row 232 down and
// walls 4 pixels wide at both sides.
inline std::string make_data_folder(const std::string &name, const LevelData &level, int levels = 1,
                                    int w = 320, int h = 240) {
  std::string dir = std::string("/tmp/runnel_play_") + name + "_" + std::to_string(getpid());
  make_dir(dir);
  make_dir(dir + "/Graphics");
  make_dir(dir + "/Graphics/Menu_fr");
  for (int n = 1; n <= levels; ++n)
    write_level_file(dir + "/Graphics/Nivo" + std::to_string(n) + ".qmx", level);
  std::vector<uint8_t> decor_pic(size_t(w) * h, 0);
  for (int y = 232; y < h; ++y)
    for (int x = 0; x < w; ++x) decor_pic[size_t(y) * w + x] = 40;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 4; ++x) {
      decor_pic[size_t(y) * w + x] = 41;
      decor_pic[size_t(y) * w + w - 1 - x] = 41;
    }
  write_pcx(dir + "/Graphics/decor.pcx", w, h, decor_pic);
  std::vector<uint8_t> back(size_t(w) * h);
  for (size_t i = 0; i < back.size(); ++i) back[i] = uint8_t(1 + i % 90);
  write_pcx(dir + "/Graphics/back.pcx", w, h, back);
  write_pcx(dir + "/Graphics/lsprite.pcx", 320, 512,
            sheet_picture(320, 512, {{0, 0}, {0, 5}, {0, 15}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 8}, {2, 15},
                                     {7, 0}, {8, 3}, {9, 5}}));
  write_pcx(dir + "/Graphics/qmxspr.pcx", 640, 512,
            sheet_picture(640, 512, {{4, 0}, {4, 5}, {9, 0}, {11, 0}, {13, 0}, {17, 0}, {17, 15}, {18, 0},
                                     {18, 15}, {19, 0}, {19, 15}}));
  std::vector<uint8_t> panel(size_t(320) * 232);
  for (size_t i = 0; i < panel.size(); ++i) panel[i] = uint8_t(200 + i % 50);
  write_pcx(dir + "/Graphics/Menu_fr/tblbord.pcx", 320, 232, panel);
  std::vector<uint8_t> plain(size_t(320) * 200, 7);
  for (const char *pic : {"fond.pcx", "failed.pcx", "succed.pcx", "welldone.pcx"})
    write_pcx(dir + "/Graphics/Menu_fr/" + pic, 320, 200, plain);
  // The end of the game has a picture of its own: colour 9, to tell it from the others.
  write_pcx(dir + "/Graphics/Menu_fr/theend.pcx", 320, 200, std::vector<uint8_t>(size_t(320) * 200, 9));
  return dir;
}

inline void remove_folder(const std::string &dir) {
  std::string cmd = "rm -rf '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

} // namespace play_fixture
