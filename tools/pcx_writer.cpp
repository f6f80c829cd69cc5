// PCX writer of the data generator: 8-bit, one plane, run-length encoded
// pictures with the 256-colour palette behind marker byte 12.
#include "pcx_writer.h"

#include <cstdio>

namespace {

void put16(std::vector<uint8_t> &out, size_t at, int v) {
  out[at] = static_cast<uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

}  // namespace

std::vector<uint8_t> encode_pcx(const uint8_t *pixels, int width, int height,
                                const uint8_t *palette) {
  std::vector<uint8_t> out(128, 0);
  out[0] = 10;  // manufacturer
  out[1] = 5;   // version 3.0 with a 256-colour palette
  out[2] = 1;   // run-length encoding
  out[3] = 8;   // bits per pixel
  put16(out, 4, 0);
  put16(out, 6, 0);
  put16(out, 8, width - 1);
  put16(out, 10, height - 1);
  put16(out, 12, 72);
  put16(out, 14, 72);
  out[65] = 1;  // one plane
  put16(out, 66, width);
  put16(out, 68, 1);  // colour palette
  for (int y = 0; y < height; ++y) {
    const uint8_t *row = pixels + static_cast<size_t>(y) * width;
    int x = 0;
    while (x < width) {
      uint8_t v = row[x];
      int run = 1;
      while (x + run < width && run < 63 && row[x + run] == v) ++run;
      if (run > 1 || (v & 0xC0) == 0xC0) {
        out.push_back(static_cast<uint8_t>(0xC0 | run));
      }
      out.push_back(v);
      x += run;
    }
  }
  out.push_back(12);
  out.insert(out.end(), palette, palette + 768);
  return out;
}

bool write_file_bytes(const char *path, const std::vector<uint8_t> &bytes) {
  FILE *f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

bool write_pcx(const char *path, const uint8_t *pixels, int width, int height,
               const uint8_t *palette) {
  return write_file_bytes(path, encode_pcx(pixels, width, height, palette));
}
