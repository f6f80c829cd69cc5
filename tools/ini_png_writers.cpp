// Small text and picture writers of the data generator: INI files for the
// configuration and texts, and PNG copies of the pictures for reviewing.
#include "ini_png_writers.h"

#include "pcx_writer.h"

// Turns settings into INI text and palette pictures into PNG bytes, in memory, before
// write_file_bytes stores them. A picture passes through encode_png, which enlarges it and looks
// up its colours, then encode_png_channels, which wraps the rows in a zlib stream, and chunk,
// which frames the parts. The pixels are stored without compression, so no deflate library is
// needed.
std::string encode_ini(const std::vector<IniLine> &entries) {
  std::string out, current;
  bool first = true;
  for (const IniLine &e : entries) {
    // A header is written whenever the section changes, so entries of one section must be adjacent
    // or the header appears twice. A blank line separates sections but does not precede the first.
    if (first || e.section != current) {
      if (!first) out += "\r\n";
      out += "[" + e.section + "]\r\n";
      current = e.section;
      first = false;
    }
    out += e.key + "=" + e.value + "\r\n";
  }
  return out;
}

bool write_ini(const char *path, const std::vector<IniLine> &entries) {
  std::string s = encode_ini(entries);
  return write_file_bytes(path, std::vector<uint8_t>(s.begin(), s.end()));
}

namespace {

// Builds its table on the first call. Passing an earlier result as crc continues that checksum,
// since the inversion on entry undoes the one on return.
uint32_t crc32(const uint8_t *d, size_t n, uint32_t crc = 0) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ d[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void be32(std::vector<uint8_t> &o, uint32_t v) {
  for (int i = 3; i >= 0; --i) o.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

// The length counts only the data, while the checksum covers the type and the data. The type must
// have four characters.
void chunk(std::vector<uint8_t> &o, const char *type, const std::vector<uint8_t> &data) {
  be32(o, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  o.insert(o.end(), body.begin(), body.end());
  be32(o, crc32(body.data(), body.size()));
}

}  // namespace

std::vector<uint8_t> encode_png(const Picture &p, int zoom) {
  int w = p.w * zoom, h = p.h * zoom;
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<size_t>(h) * w * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Integer division repeats source pixels: at zoom 2, output (5, 3) reads source (2, 1). The
      // zoom must be at least 1.
      int v = p.px[static_cast<size_t>(y / zoom) * p.w + x / zoom];
      rgb.insert(rgb.end(), {p.pal[v * 3], p.pal[v * 3 + 1], p.pal[v * 3 + 2]});
    }
  return encode_png_rgb(rgb.data(), w, h);
}

namespace {

// Rows of `channels` bytes per pixel (3: RGB, 4: RGBA), unfiltered, in stored
// deflate blocks.
std::vector<uint8_t> encode_png_channels(const uint8_t *px, int w, int h, int channels) {
  const size_t row = static_cast<size_t>(w) * channels;
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(h) * (row + 1));
  for (int y = 0; y < h; ++y) {
    // PNG wants a filter type before each row; 0 means the bytes are stored as they are.
    raw.push_back(0);
    raw.insert(raw.end(), px + static_cast<size_t>(y) * row, px + static_cast<size_t>(y + 1) * row);
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t pos = 0;
  // The body runs at least once, so even empty input gets the final block that deflate requires.
  do {
    size_t n = raw.size() - pos;
    // A stored block has a 16-bit length: 100000 bytes become blocks of 65535 and 34465, with only
    // the second flagged as last. The length is followed by its complement, both low byte first.
    if (n > 65535) n = 65535;
    bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n & 0xFF));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n & 0xFF));
    z.push_back(static_cast<uint8_t>((~n >> 8) & 0xFF));
    z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
    pos += n;
  } while (pos < raw.size());
  // Adler-32 is taken over the raw rows, not the block headers, and is stored high byte first,
  // unlike the block lengths.
  uint32_t a = 1, b = 0;
  for (uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  be32(z, (b << 16) | a);
  std::vector<uint8_t> o = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  be32(ihdr, static_cast<uint32_t>(w));
  be32(ihdr, static_cast<uint32_t>(h));
  // 8 bits per channel, then colour type 6 for RGBA or 2 for RGB; the zeros select deflate,
  // standard filtering and no interlacing.
  ihdr.insert(ihdr.end(), {8, static_cast<uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
  chunk(o, "IHDR", ihdr);
  chunk(o, "IDAT", z);
  chunk(o, "IEND", {});
  return o;
}

}  // namespace

std::vector<uint8_t> encode_png_rgb(const uint8_t *rgb, int w, int h) {
  return encode_png_channels(rgb, w, h, 3);
}

std::vector<uint8_t> encode_png_rgba(const uint8_t *rgba, int w, int h) {
  return encode_png_channels(rgba, w, h, 4);
}

bool write_png(const char *path, const Picture &p, int zoom) {
  return write_file_bytes(path, encode_png(p, zoom));
}
