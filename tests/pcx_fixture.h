// The tests' one PCX writer: pictures made inside a test become 8-bit, single-plane,
// run-length encoded PCX files through the data generator's own encoder.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pcx_writer.h"

namespace test_pcx {

// Entry i is (i, i, i).
inline std::vector<uint8_t> grey_palette() {
  std::vector<uint8_t> p(768);
  for (size_t i = 0; i < p.size(); i++) p[i] = static_cast<uint8_t>(i / 3);
  return p;
}

// The file of a w x h picture (one palette index per pixel, rows top first; `pixels` holds
// at least w x h of them) with `palette`: up to 256 entries of red, green, blue, the missing
// ones black. An empty palette gives the grey ramp.
inline std::vector<uint8_t> bytes(int w, int h, const std::vector<uint8_t> &pixels,
                                  const std::vector<uint8_t> &palette = {}) {
  if (w < 1 || h < 1 || pixels.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) {
    ADD_FAILURE() << "test picture of " << w << " x " << h << " has only " << pixels.size()
                  << " pixels";
    return {};
  }
  std::vector<uint8_t> full = palette.empty() ? grey_palette() : palette;
  full.resize(768, 0);
  return encode_pcx(pixels.data(), w, h, full.data());
}

// Writes `file` to path; false when it is empty or cannot be written.
inline bool write(const std::string &path, const std::vector<uint8_t> &file) {
  return !file.empty() && write_file_bytes(path.c_str(), file);
}

inline bool write(const std::string &path, int w, int h, const std::vector<uint8_t> &pixels,
                  const std::vector<uint8_t> &palette = {}) {
  return write(path, bytes(w, h, pixels, palette));
}

}  // namespace test_pcx
