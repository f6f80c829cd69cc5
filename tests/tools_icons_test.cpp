// The desktop icons: each hicolor size is the window icon enlarged by the game's scalers,
// square, on a transparent background, and written as an RGBA PNG that decodes back to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "art.h"
#include "desktop_icons.h"

namespace {

uint32_t be32_at(const std::vector<uint8_t> &b, size_t at) {
  return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

struct DecodedPng {
  bool ok = false;
  uint32_t w = 0, h = 0;
  int color_type = -1;
  std::vector<uint8_t> pixels;  // unfiltered rows, 4 bytes per pixel
};

// Reads the PNGs our writer makes: one IDAT, zlib with stored blocks only, filter 0 rows.
// Anything else (a bad length, a compressed block, a row filter) leaves ok false.
DecodedPng decode_stored_png(const std::vector<uint8_t> &png) {
  DecodedPng d;
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < 8 || std::memcmp(png.data(), sig, 8) != 0) return d;
  std::vector<uint8_t> z;
  size_t at = 8;
  bool ended = false;
  while (at + 12 <= png.size()) {
    uint32_t len = be32_at(png, at);
    if (at + 12 + len > png.size()) return d;
    std::string type(png.begin() + long(at + 4), png.begin() + long(at + 8));
    const uint8_t *data = png.data() + at + 8;
    if (type == "IHDR") {
      d.w = be32_at(png, at + 8);
      d.h = be32_at(png, at + 12);
      d.color_type = data[9];
    } else if (type == "IDAT") {
      z.insert(z.end(), data, data + len);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + len;
  }
  if (!ended || z.size() < 6) return d;
  std::vector<uint8_t> raw;
  size_t p = 2;  // zlib header
  for (;;) {
    if (p + 5 > z.size()) return d;
    uint8_t head = z[p];
    if ((head & 6) != 0) return d;  // not a stored block
    uint16_t n = uint16_t(z[p + 1] | (z[p + 2] << 8));
    uint16_t nn = uint16_t(z[p + 3] | (z[p + 4] << 8));
    if (uint16_t(~n) != nn || p + 5 + n > z.size()) return d;
    raw.insert(raw.end(), z.begin() + long(p + 5), z.begin() + long(p + 5 + n));
    p += 5 + n;
    if (head & 1) break;
  }
  const size_t row = size_t(d.w) * 4;
  if (raw.size() != size_t(d.h) * (row + 1)) return d;
  for (uint32_t y = 0; y < d.h; ++y) {
    if (raw[y * (row + 1)] != 0) return d;
    d.pixels.insert(d.pixels.end(), raw.begin() + long(y * (row + 1) + 1),
                    raw.begin() + long((y + 1) * (row + 1)));
  }
  d.ok = true;
  return d;
}

int opaque_count(const Picture &p) {
  int n = 0;
  for (uint8_t v : p.px) n += v != 0;
  return n;
}

}  // namespace

TEST(ToolsIcons, EverySizeIsTheIconEnlargedOnATransparentBackground) {
  const Picture small = make_small_icon(), big = make_icon();
  struct Row {
    int size;
    const Picture *source;
    int factor;
  } rows[] = {{16, &small, 1}, {32, &big, 1}, {48, &small, 3}, {64, &big, 2}, {128, &big, 4}, {256, &big, 8}};
  ASSERT_EQ(kDesktopIconSizeCount, 6);
  for (const Row &r : rows) {
    SCOPED_TRACE(r.size);
    Picture icon = desktop_icon(r.size);
    ASSERT_EQ(icon.w, r.size);
    ASSERT_EQ(icon.h, r.size);
    ASSERT_EQ(icon.px.size(), size_t(r.size) * r.size);
    EXPECT_EQ(std::memcmp(icon.pal, r.source->pal, 768), 0);
    // The corners stay transparent and the middle is drawn.
    EXPECT_EQ(icon.px[0], 0);
    EXPECT_EQ(icon.px.back(), 0);
    EXPECT_NE(icon.px[size_t(r.size / 2) * r.size + r.size / 2], 0);
    // The pixel-art rules move corners of edges, so the drawn area grows with the
    // square of the factor give or take its outline; a scaler that drew nothing or a
    // wrong row pitch would be far off.
    const double expected = double(opaque_count(*r.source)) * r.factor * r.factor;
    EXPECT_NEAR(opaque_count(icon), expected, expected * 0.06);
    // Only colours of the source icon: enlarged, never blended.
    bool used[256] = {};
    for (uint8_t v : r.source->px) used[v] = true;
    for (uint8_t v : icon.px) {
      if (!used[v]) {
        ADD_FAILURE() << "colour " << int(v) << " is not in the source icon";
        break;
      }
    }
  }
  EXPECT_EQ(desktop_icon(24).w, 0);
}

TEST(ToolsIcons, PngDecodesToTheIconWithColourZeroTransparent) {
  // 16 fits one stored block; 256 x 256 x 4 bytes needs several.
  for (int size : {16, 256}) {
    SCOPED_TRACE(size);
    Picture icon = desktop_icon(size);
    DecodedPng d = decode_stored_png(encode_icon_png(icon));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.w, uint32_t(size));
    ASSERT_EQ(d.h, uint32_t(size));
    EXPECT_EQ(d.color_type, 6);
    int wrong = 0;
    for (size_t i = 0; i < icon.px.size(); ++i) {
      const uint8_t v = icon.px[i];
      const uint8_t *got = &d.pixels[i * 4];
      if (v == 0) {
        wrong += got[3] != 0;
      } else {
        wrong += got[0] != icon.pal[v * 3] || got[1] != icon.pal[v * 3 + 1] ||
                 got[2] != icon.pal[v * 3 + 2] || got[3] != 255;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}
