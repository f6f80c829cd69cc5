// Small fixtures shared by the level and object tests: level file images built byte by
// byte, collision maps drawn as text, and tiny PCX pictures written to a data folder.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "level/level_file.h"
#include "level/level_setup.h"
#include "level/view.h"
#include "level/water.h"
#include "pcx_fixture.h"

namespace level_fixture {

// A level file image of exactly 13913 bytes, all zero.
struct LevelImage {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(LEVEL_FILE_SIZE, 0);
  // field 0 spare_name, 1 under_name, 2 sdecor_name, 3 level_sprite_name
  void name(int field, const char *text) {
    memset(&bytes[field * LEVEL_NAME_FIELD], 0, LEVEL_NAME_FIELD);
    memcpy(&bytes[field * LEVEL_NAME_FIELD], text, strnlen(text, LEVEL_NAME_FIELD));
  }
  void file_i32(size_t offset, int32_t v) {
    for (int i = 0; i < 4; i++) bytes[offset + i] = uint8_t(uint32_t(v) >> (8 * i));
  }
  // Offset inside the level record (file offset minus 65).
  void data_i32(size_t offset, int32_t v) { file_i32(LEVEL_DATA_OFFSET + offset, v); }
};

// Cell codes by character in the text maps.
inline uint8_t code_of(char c) {
  switch (c) {
    case '.': return CELL_EMPTY;
    case '-': return CELL_HALF;
    case '=': return CELL_HALF_HARD;
    case 'G': return CELL_GOAL;
    case 'T': return CELL_TELEPORT;
    case 'x': return 0x21;                     // a special code that is neither
    case '#': return CELL_SOLID;
    case 'H': return CELL_SOLID_HARD;
    case 'o': return CELL_EMPTY | CELL_DROP;   // a drop standing on empty ground
    case 'g': return CELL_GOAL | CELL_DROP;    // a drop standing in a goal
    case 'd': return CELL_HALF_HARD | CELL_DROP;
    case 'S': return CELL_SHAPE;               // a door or lift shape
    case 'B': return CELL_BRICK;
    default: return 0xEE;
  }
}

// Allocates level buffers for a map of the given text rows (each character one cell, so
// the decor is twice as wide) with a 256 x 200 background, and writes the cells.
inline bool make_map(const std::vector<std::string> &rows) {
  const int cols = int(rows[0].size());
  if (!allocate_level_buffers(2 * cols, int(rows.size()), 256, 200)) return false;
  for (size_t y = 0; y < rows.size(); y++)
    for (int x = 0; x < cols; x++) schoc_base[y * schoc_stride + x] = code_of(rows[y][x]);
  return true;
}

inline std::vector<std::string> map_text(const std::vector<std::string> &like) {
  static const char chars[] = ".-=GTx#HogdSB";
  std::vector<std::string> out;
  for (size_t y = 0; y < like.size(); y++) {
    std::string row;
    for (size_t x = 0; x < like[0].size(); x++) {
      const uint8_t v = schoc_base[y * schoc_stride + x];
      char c = '?';
      for (const char *p = chars; *p; p++)
        if (code_of(*p) == v) c = *p;
      row += c;
    }
    out.push_back(row);
  }
  return out;
}

// A PCX file (8 bits, one plane) of a w x h picture with the given palette (768 bytes) or
// a grey ramp.
inline std::vector<uint8_t> pcx_bytes(int w, int h, const std::vector<uint8_t> &pixels,
                                      const uint8_t *palette = nullptr) {
  return test_pcx::bytes(w, h, pixels,
                         palette ? std::vector<uint8_t>(palette, palette + 768) : std::vector<uint8_t>());
}

inline bool write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  fclose(f);
  return ok;
}

}  // namespace level_fixture
