#include "video/scalers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Output rows and columns per source pixel of each member code.
void member_size(unsigned scale, unsigned *sx, unsigned *sy) {
  switch (scale) {
    case 2: case 202: *sx = 2; *sy = 2; return;
    case 203: *sx = 2; *sy = 3; return;
    case 204: *sx = 2; *sy = 4; return;
    case 3: case 303: *sx = 3; *sy = 3; return;
    default: *sx = 4; *sy = 4; return;
  }
}

// A picture of `bytes`-wide pixels filled by `kind`: 0 random noise of two colours,
// 1 random of 256 colours, 2 diagonal stripes and blocks, 3 one colour.
std::vector<uint8_t> make_picture(int kind, unsigned w, unsigned h, unsigned bytes, unsigned pitch,
                                  unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> pic((size_t)pitch * h, 0xEE);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      uint32_t v = 0;
      switch (kind) {
        case 0: v = rng() & 1 ? 0x01020304u : 0x0A0B0C0Du; break;
        case 1: v = rng(); v = (v & 0xFF) | (v & 0xFF) << 8 | (v & 0xFF) << 24; break;
        case 2: v = ((x + y) / 3 % 2) ? 0x11111111u : ((x / 5 + y / 4) % 3 == 0 ? 0x22222222u : 0x33333333u); break;
        case 3: v = 0x44444444u; break;
      }
      memcpy(&pic[(size_t)y * pitch + (size_t)x * bytes], &v, bytes);
    }
  return pic;
}

TEST(Scalers, FastVersionGivesTheReferenceBytes) {
  const unsigned codes[] = {2, 202, 203, 204, 3, 303, 4, 404};
  // Every way the processor may take: AVX2 (when it has it), SSSE3, SSE2 only.
  for (int way = 0; way < 3; ++way) {
  const bool sse2_only = way == 2;
  scale_force_sse2 = sse2_only;
  scale_force_no_avx2 = way == 1;
  // Widths around the 16- and 32-pixel blocks (the last block overlaps the one before).
  struct Size {
    unsigned w, h;
  } sizes[] = {{2, 2}, {3, 2}, {2, 5}, {17, 4}, {31, 3}, {32, 5}, {33, 9}, {47, 4}, {64, 3}, {65, 6}, {320, 200}};
  for (unsigned code : codes)
    for (unsigned bytes : {1u, 2u, 4u})
      for (Size s : sizes)
        for (int kind = 0; kind < 4; ++kind) {
          if ((code == 4 || code == 404) && s.h < 4) continue;
          if (s.w == 320 && bytes != 1 && kind != 0) continue;  // keep the test quick
          unsigned sx, sy;
          member_size(code, &sx, &sy);
          unsigned src_pitch = s.w * bytes + 8;  // pitches wider than the picture
          unsigned dst_pitch = s.w * sx * bytes + 16;
          std::vector<uint8_t> src = make_picture(kind, s.w, s.h, bytes, src_pitch, code + s.w);
          std::vector<uint8_t> fast((size_t)dst_pitch * s.h * sy, 0x5A), ref = fast;
          scale_picture(code, fast.data(), dst_pitch, src.data(), src_pitch, bytes, s.w, s.h);
          scale_picture_reference(code, ref.data(), dst_pitch, src.data(), src_pitch, bytes, s.w, s.h);
          ASSERT_EQ(fast, ref) << "way " << way << " code " << code << " bytes " << bytes << " size " << s.w << "x"
                               << s.h << " kind " << kind;
          // The reference itself wrote the whole block and nothing past each row.
          for (unsigned y = 0; y < s.h * sy; ++y)
            for (unsigned i = s.w * sx * bytes; i < dst_pitch; ++i)
              ASSERT_EQ(ref[(size_t)y * dst_pitch + i], 0x5A);
          // Nor did the fast version.
          for (unsigned y = 0; y < s.h * sy; ++y)
            for (unsigned i = s.w * sx * bytes; i < dst_pitch; ++i)
              ASSERT_EQ(fast[(size_t)y * dst_pitch + i], 0x5A) << "way " << way;
          // Every band of source rows alone gives the same rows as the whole picture.
          if (code == 4 || code == 404) continue;
          for (unsigned band : {1u, 3u}) {
            std::vector<uint8_t> part((size_t)dst_pitch * s.h * sy, 0x5A);
            for (unsigned y = 0; y < s.h; y += band) {
              unsigned n = y + band <= s.h ? band : s.h - y;
              scale_picture_rows(code, part.data() + (size_t)y * sy * dst_pitch, dst_pitch, src.data(),
                                 src_pitch, bytes, s.w, s.h, y, n);
            }
            ASSERT_EQ(part, ref) << "way " << way << " band " << band << " code " << code << " bytes " << bytes
                                 << " size " << s.w << "x" << s.h << " kind " << kind;
          }
        }
  }
  scale_force_sse2 = false;
  scale_force_no_avx2 = false;
}

TEST(Scalers, KnownPictures) {
  // One colour stays one colour; a single pixel X on Y stays a block of X.
  struct Row {
    const char *what;
    unsigned scale, w, h;
    std::vector<uint8_t> src;
    std::vector<uint8_t> expected;
  } rows[] = {
      {"one colour", 2, 2, 2, {5, 5, 5, 5}, std::vector<uint8_t>(16, 5)},
      {"single pixel", 2, 3, 3, {1, 1, 1, 1, 9, 1, 1, 1, 1},
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 9, 1, 1, 1, 1, 9, 9, 1, 1,
        1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Row &r : rows) {
    std::vector<uint8_t> dst(r.expected.size(), 0);
    scale_picture(r.scale, dst.data(), r.w * 2, r.src.data(), r.w, 1, r.w, r.h);
    EXPECT_EQ(dst, r.expected) << r.what;
  }
  // A diagonal staircase is smoothed: at source (1, 0), D and H are the stair colour, so
  // the lower-left output pixel takes it; the top-left corner pixel keeps E in E0.
  std::vector<uint8_t> stair = {9, 1, 1, 1, 9, 1, 1, 1, 9}, out(36, 0);
  scale_picture(2, out.data(), 6, stair.data(), 3, 1, 3, 3);
  EXPECT_EQ(out[1 * 6 + 2], 9);  // E2 of (1, 0)
  EXPECT_EQ(out[0 * 6 + 2], 1);  // E0 of (1, 0)
  EXPECT_EQ(out[0], 9);          // E0 of (0, 0)
}

TEST(Scalers, BadCallsDrawNothing) {
  struct Row {
    unsigned scale, bytes, w, h;
  } rows[] = {{5, 1, 4, 4}, {0, 1, 4, 4}, {2, 3, 4, 4}, {2, 1, 1, 4}, {3, 1, 4, 1}, {4, 1, 4, 3}};
  for (const Row &r : rows) {
    std::vector<uint8_t> src(64, 1), dst(1024, 0x77);
    scale_picture(r.scale, dst.data(), 32, src.data(), 8, r.bytes, r.w, r.h);
    EXPECT_EQ(dst, std::vector<uint8_t>(1024, 0x77)) << r.scale << " " << r.bytes;
  }
  // Bands outside the picture, empty bands and Scale4x bands draw nothing either.
  struct Band {
    unsigned scale, first, count;
  } bands[] = {{2, 4, 1}, {2, 3, 2}, {3, 0, 0}, {3, 2, 0xFFFFFFFFu}, {4, 0, 4}, {404, 0, 1}};
  for (const Band &b : bands) {
    std::vector<uint8_t> src(64, 1), dst(1024, 0x77);
    scale_picture_rows(b.scale, dst.data(), 32, src.data(), 8, 1, 4, 4, b.first, b.count);
    EXPECT_EQ(dst, std::vector<uint8_t>(1024, 0x77)) << b.scale << " " << b.first << " " << b.count;
  }
}

}  // namespace
