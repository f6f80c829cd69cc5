/*
 * Checks the PCX decoder first on files built in memory, then through the calls that look files up
 * by name. The decode_pcx tests pass make_pcx output to the decoder and compare pixels and
 * palette, with buffers prefilled with marker values so that a stray write shows. The PcxFiles
 * tests write real files under a temporary data folder and read them back with load_pcx and
 * read_pcx_size. The last one takes its expected colours from an outside converter instead of from
 * make_pcx.
 */
#include "shell/pictures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/paths.h"
#include "test_util.h"

namespace {



// A PCX file: header with the given size, the data bytes, marker 12 and a palette whose
// entry i is (i, 255 - i, i ^ 0x55).
Bytes make_pcx(unsigned width, unsigned height, const Bytes &data, bool with_palette = true) {
  Bytes f(128, 0);
  f[0] = 10;
  f[1] = 5;
  f[2] = 1;
  f[3] = 8;
  // The size is stored as the last column and row, low byte first, with the first ones left 0:
  // width 320 gives 319 = 0x13F, so the bytes are 0x3F and 0x01.
  f[8] = (unsigned char)((width - 1) & 0xFF);
  f[9] = (unsigned char)((width - 1) >> 8);
  f[10] = (unsigned char)((height - 1) & 0xFF);
  f[11] = (unsigned char)((height - 1) >> 8);
  f[65] = 1;
  // The bytes per row are the width itself, not rounded up to even, so the 3-pixel rows used below
  // carry no padding byte.
  f[66] = (unsigned char)(width & 0xFF);
  f[67] = (unsigned char)(width >> 8);
  f.insert(f.end(), data.begin(), data.end());
  if (with_palette) {
    f.push_back(12);
    for (int i = 0; i < 256; ++i) {
      f.push_back((unsigned char)i);
      f.push_back((unsigned char)(255 - i));
      f.push_back((unsigned char)(i ^ 0x55));
    }
  }
  return f;
}

TEST(DecodePcx, RunLengthRules) {
  struct Row {
    const char *what;
    unsigned width, height, row_skip;
    Bytes data;
    Bytes expected;  // the destination, (width + row_skip) * height bytes
  } rows[] = {
      {"literal bytes are single pixels", 4, 1, 0, {0x00, 0x10, 0xBF, 0x7F}, {0x00, 0x10, 0xBF, 0x7F}},
      {"a run of three", 4, 1, 0, {0xC3, 0x07, 0x01}, {7, 7, 7, 1}},
      {"high values stored as runs of one", 2, 1, 0, {0xC1, 0xC5, 0xC1, 0xFF}, {0xC5, 0xFF}},
      {"a run of length 0 writes nothing", 2, 1, 0, {0xC0, 0x09, 0x05, 0x06}, {5, 6}},
      {"a run continues on the next row", 3, 2, 0, {0x01, 0xC4, 0x02, 0x03}, {1, 2, 2, 2, 2, 3}},
      {"row skip bytes stay 255", 2, 2, 2, {0x01, 0x02, 0x03, 0x04}, {1, 2, 255, 255, 3, 4, 255, 255}},
      {"a run crosses row skip", 2, 2, 1, {0xC3, 0x09, 0x01}, {9, 9, 255, 9, 1, 255}},
      {"truncated data leaves 255", 3, 2, 0, {0x01, 0x02}, {1, 2, 255, 255, 255, 255}},
      {"data past the last row is ignored", 2, 1, 0, {0xC5, 0x03, 0x08}, {3, 3}},
  };
  // In the row skip case 0xC3 means three pixels of 9: two fill the first row, the skipped byte
  // keeps its 255, and the third opens the second row.
  for (const Row &r : rows) {
    Bytes file = make_pcx(r.width, r.height, r.data);
    // The four extra bytes are a guard. 0xAA occurs in no expected picture and differs from the
    // 255 left in undecoded pixels.
    Bytes dst(r.expected.size() + 4, 0xAA);
    uint8_t palette[768] = {};
    EXPECT_TRUE(decode_pcx(file.data(), file.size(), dst.data(), palette, r.row_skip,
                           r.expected.size(), "test"))
        << r.what;
    EXPECT_EQ(Bytes(dst.begin(), dst.begin() + r.expected.size()), r.expected) << r.what;
    EXPECT_EQ(Bytes(dst.end() - 4, dst.end()), Bytes(4, 0xAA)) << r.what << ": wrote past the picture";
    EXPECT_EQ(palette[3 * 200], 200) << r.what;
    EXPECT_EQ(palette[3 * 200 + 1], 55) << r.what;
    EXPECT_EQ(palette[3 * 200 + 2], 200 ^ 0x55) << r.what;
  }
}

TEST(DecodePcx, MalformedFilesNeverWriteOutsideTheBuffer) {
  struct Row {
    const char *what;
    Bytes file;
    size_t dst_size;
    bool accepted;
    int first_pixel;  // expected dst[0] afterwards
  } rows[] = {
      {"empty file", {}, 16, false, 0xAA},
      {"shorter than a header", Bytes(100, 0x41), 16, false, 0xAA},
      {"header only: no pixels, buffer set to 255", make_pcx(4, 2, {}, false), 16, true, 255},
      {"897 bytes decode no pixels", make_pcx(2, 1, {}), 16, true, 255},
      {"picture larger than its buffer", make_pcx(320, 201, {0x01}), 64000, false, 0xAA},
      {"absurd size with unknown buffer", make_pcx(65535, 65535, {0x01}), PCX_SIZE_UNKNOWN, false, 0xAA},
  };
  for (const Row &r : rows) {
    // The buffer is 16 bytes longer than the largest size passed, so even the 64000-byte case has
    // guard bytes behind it.
    Bytes dst(64000 + 16, 0xAA);
    uint8_t palette[768];
    memset(palette, 0x33, sizeof palette);
    bool ok = decode_pcx(r.file.data(), r.file.size(), dst.data(), palette, 0, r.dst_size, "test");
    EXPECT_EQ(ok, r.accepted) << r.what;
    EXPECT_EQ(dst[0], r.first_pixel) << r.what;
    // PCX_SIZE_UNKNOWN is no real length to start the scan from, so 16 stands in for it.
    size_t limit = r.dst_size == PCX_SIZE_UNKNOWN ? 16 : r.dst_size;
    for (size_t i = limit; i < dst.size(); ++i) ASSERT_EQ(dst[i], 0xAA) << r.what << " at " << i;
    if (!r.accepted) {
      // Entry 0 of a make_pcx palette has red 0, so a palette copied before the refusal would show
      // here.
      EXPECT_EQ(palette[0], 0x33) << r.what << ": palette changed";
    }
  }
}

TEST(DecodePcx, ATinyFileTakesItsPaletteFromItsLast768Bytes) {
  Bytes file = make_pcx(2, 1, {0x05});  // 128 + 1 + 1 + 768 = 898 bytes: one code decoded
  Bytes tiny = make_pcx(2, 1, {});      // 897 bytes
  uint8_t dst[2], palette[768];
  ASSERT_TRUE(decode_pcx(file.data(), file.size(), dst, palette, 0, 2, "t"));
  EXPECT_EQ(dst[0], 5);
  // The buffer still holds the 5 from the first call, so reading 255 shows that it is filled again
  // even when no pixel is decoded.
  ASSERT_TRUE(decode_pcx(tiny.data(), tiny.size(), dst, palette, 0, 2, "t"));
  EXPECT_EQ(dst[0], 255);
  EXPECT_EQ(palette[3], 1);
}

// Gives each test its own data folder with an empty Graphics folder inside.
class PcxFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root = make_temp_dir();
    mkdir((root + "/Graphics").c_str(), 0755);
    set_data_dir(root.c_str());
  }
  void TearDown() override {
    // The data folder setting outlasts the test, so it is reset before the folder it names is
    // deleted.
    set_data_dir(nullptr);
    remove_tree(root);
  }
  std::string root;
};

TEST_F(PcxFiles, NameRuleSizeAndMissingFiles) {
  // Each 0xC6 is a run of six, exactly one row, so the first and last pixels tell the rows apart.
  write_file(root + "/Graphics/QMXSPR.PCX", make_pcx(6, 3, {0xC6, 0x01, 0xC6, 0x02, 0xC6, 0x03}));
  int32_t size[2] = {-1, -1};
  // The request differs from the stored name in separator, letter case and extension, and must
  // still find QMXSPR.PCX.
  EXPECT_TRUE(read_pcx_size("Graphics\\qmxspr.raw", size));
  EXPECT_EQ(size[0], 6);
  EXPECT_EQ(size[1], 3);
  uint8_t dst[18], palette[768];
  EXPECT_TRUE(load_pcx("Graphics\\qmxspr.raw", dst, palette, 0, sizeof dst));
  EXPECT_EQ(dst[0], 1);
  EXPECT_EQ(dst[17], 3);

  // Fresh markers replace the results of the successful load, so the checks at the end prove that
  // failed calls leave pixels, palette and size alone.
  memset(dst, 0x11, sizeof dst);
  memset(palette, 0x22, sizeof palette);
  size[0] = size[1] = -1;
  EXPECT_FALSE(load_pcx("Graphics\\missing.pcx", dst, palette, 0, sizeof dst));
  EXPECT_FALSE(read_pcx_size("Graphics\\missing.pcx", size));
  std::string long_name(300, 'a');
  EXPECT_FALSE(load_pcx(long_name.c_str(), dst, palette, 0, sizeof dst));
  EXPECT_EQ(dst[0], 0x11);
  EXPECT_EQ(palette[0], 0x22);
  EXPECT_EQ(size[0], -1);
}

// Pictures written by another program (ImageMagick, 8 bits in one plane, which it writes
// for pictures of more than 16 colours) decode to the same colours.
TEST_F(PcxFiles, PicturesFromImageMagickDecodeToTheSameColours) {
  if (system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick not installed";
  struct Row {
    const char *source;
    int width, height;
  } rows[] = {
      {"plasma:fractal", 320, 200},
      {"gradient:red-blue", 64, 30},
      {"plasma:", 640, 480},
      {"rose:", 70, 46},
  };
  for (const Row &r : rows) {
    std::string pcx = root + "/Graphics/pic.pcx", rgb = root + "/pic.rgb";
    // The reference is made from the finished PCX, not from the source picture, so the reduction
    // to 200 colours affects both sides alike.
    std::string cmd = "convert -size " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                      " -seed 7 " + r.source + " -colors 200 -type palette " + pcx +
                      " && convert " + pcx + " -depth 8 rgb:" + rgb;
    ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    Bytes expected = read_file(rgb);
    // The comparison below indexes three bytes per pixel, so a wrong length must stop the test
    // here.
    ASSERT_EQ(expected.size(), (size_t)r.width * r.height * 3) << r.source;
    Bytes dst((size_t)r.width * r.height);
    uint8_t palette[768];
    ASSERT_TRUE(load_pcx("graphics/PIC.PCX", dst.data(), palette, 0, dst.size())) << r.source;
    // Mismatches are counted and reported once per picture, since 640 x 480 alone compares 921600
    // components. Colours are compared rather than indices because the RGB file holds no indices.
    size_t bad = 0;
    for (size_t i = 0; i < dst.size(); ++i)
      for (int c = 0; c < 3; ++c)
        if (palette[3 * dst[i] + c] != expected[3 * i + c]) ++bad;
    EXPECT_EQ(bad, 0u) << r.source;
  }
}

}  // namespace
