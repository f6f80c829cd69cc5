/*
 * Builds an indexed 320 x 200 picture and checks the BMP made from it in three ways: as bytes in
 * memory, as numbered files in a temporary folder, and as pixels decoded by ImageMagick. The same
 * fixture feeds the three tests, so a change to its marked pixel or palette entry also changes the
 * expected bytes. The numbering test depends on the global folder and counter, which it sets
 * before saving.
 */
#include "video/screenshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

struct Shot {
  std::vector<uint8_t> picture = std::vector<uint8_t>(64000);
  std::vector<uint8_t> palette = std::vector<uint8_t>(768);
  Shot() {
    // Column XOR row gives neighbouring rows different contents, so a flipped or shifted picture
    // can't pass for the right one.
    for (int i = 0; i < 64000; ++i) picture[i] = (uint8_t)((i % 320) ^ (i / 320));
    picture[0] = 5;
    for (int i = 0; i < 768; ++i) palette[i] = (uint8_t)(i * 3);
    // Three different channel values in entry 1 expose a swapped order: the BMP palette stores
    // blue, green, red, so the file holds 0, 128, 255.
    palette[3] = 255, palette[4] = 128, palette[5] = 0;
  }
};

TEST(Screenshot, FileLayout) {
  Shot s;
  std::vector<uint8_t> f(BMP_FILE_SIZE);
  build_bmp(f.data(), s.picture.data(), s.palette.data());
  struct Row {
    size_t offset;
    std::vector<uint8_t> bytes;
  } rows[] = {
      {0, {'B', 'M', 0x36, 0xFE, 0, 0}},  // signature, size 65078
      {10, {0x36, 4, 0, 0, 40, 0, 0, 0, 0x40, 1, 0, 0, 200, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0}},
      {34, {0x00, 0xFA, 0, 0}},           // image size 64000
      {58, {0, 128, 255, 0}},             // palette entry 1 = (255, 128, 0)
      {1078 + 199 * 320, {5}},            // the picture's top-left pixel, last row stored
  };
  // The last offset is 54 header bytes plus 1024 palette bytes, then 199 rows of 320, because BMP
  // rows run from bottom to top.
  for (const Row &r : rows)
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + r.offset, f.begin() + r.offset + r.bytes.size()), r.bytes)
        << "offset " << r.offset;
}

TEST(Screenshot, NumbersMoveOnAndNeverOverwrite) {
  std::string dir = make_temp_dir();
  set_screenshot_dir(dir.c_str());
  screenshot_counter = 0;
  write_text(dir + "/shot1.bmp", "the player's earlier screenshot");
  Shot s;
  save_screenshot(s.picture.data(), s.palette.data());
  save_screenshot(s.picture.data(), s.palette.data());
  EXPECT_EQ(read_file(dir + "/shot0.bmp").size(), BMP_FILE_SIZE);
  EXPECT_EQ(read_file(dir + "/shot1.bmp").size(), 31u);
  EXPECT_EQ(read_file(dir + "/shot2.bmp").size(), BMP_FILE_SIZE);
  // The first save takes 0; the second finds 1 occupied, takes 2 and leaves the counter at 3.
  EXPECT_EQ(screenshot_counter, 3);
  set_screenshot_dir(nullptr);
  remove_tree(dir);
}

// An ordinary image reader sees the same 320 x 200 picture.
TEST(Screenshot, OpensInImageMagickAsTheSamePicture) {
  if (system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick not installed";
  std::string dir = make_temp_dir();
  Shot s;
  ASSERT_TRUE(write_bmp_file((dir + "/s.bmp").c_str(), s.picture.data(), s.palette.data()));
  ASSERT_EQ(system(("identify -format '%w %h' " + dir + "/s.bmp > " + dir + "/size.txt").c_str()), 0);
  std::vector<uint8_t> size = read_file(dir + "/size.txt");
  EXPECT_EQ(std::string(size.begin(), size.end()), "320 200");
  ASSERT_EQ(system(("convert " + dir + "/s.bmp -depth 8 rgb:" + dir + "/s.rgb").c_str()), 0);
  std::vector<uint8_t> rgb = read_file(dir + "/s.rgb");
  ASSERT_EQ(rgb.size(), 64000u * 3);
  // The decoder returns colours, not indexes, so each expected value is looked up through the
  // palette.
  for (int i = 0; i < 64000; ++i)
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(rgb[3 * i + c], s.palette[3 * s.picture[i] + c]) << "pixel " << i;
  remove_tree(dir);
}

}  // namespace
