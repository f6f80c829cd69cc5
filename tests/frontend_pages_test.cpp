// Tests of the page screens: scroll clamping, the page frame with its drop shadow, and the
// about page opened from picture files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/pages.h"
#include "frontend_fixtures.h"
#include "shell/frame.h"
#include "shell/paths.h"

namespace {

TEST(Pages, ScrollIsClampedByItsIntegerPart) {
  struct Row {
    float scroll;
    int upper;
    float expected;
  } rows[] = {
      {5.7f, 2660, 10.0f},      {9.99f, 2660, 10.0f},     {-3.0f, 2660, 10.0f},
      {10.0f, 2660, 10.0f},     {123.9f, 2660, 123.9f},   {2660.5f, 2660, 2660.5f},
      {2661.0f, 2660, 2660.0f}, {2700.9f, 2660, 2660.0f}, {1e30f, 2660, 2660.0f},
      {-1e30f, 2660, 10.0f},    {NAN, 2660, 10.0f},       {15.0f, 10, 10.0f},
      {400.0f, 400, 400.0f},
  };
  for (const Row &row : rows)
    EXPECT_EQ(clamp_page_scroll(row.scroll, row.upper), row.expected) << row.scroll;
}

// A page of `rows` rows, all 0 but the given pixels.
struct PageFixture {
  std::vector<uint8_t> background, shade, content, dst;
  explicit PageFixture(int rows)
      : background(PICTURE_SIZE),
        shade(PICTURE_SIZE),
        content(320 * rows, 0),
        dst(PICTURE_SIZE, 0) {
    // Background values stay in 0..31 and their shade in 32..63, so a content pixel of 200 cannot
    // be mistaken for either. The diagonal pattern also shows where a shade pixel was taken from:
    // (100, 50) holds 22 but (106, 56) holds 2.
    for (int i = 0; i < PICTURE_SIZE; i++)
      background[i] = static_cast<uint8_t>((i / 320 + i % 320) % 32);
    make_shade(shade.data(), background.data(), PICTURE_SIZE);
  }
  uint8_t at(int x, int y) const { return dst[y * 320 + x]; }
  uint8_t bg(int x, int y) const { return background[y * 320 + x]; }
};

// The shadow lies 6 * 320 + 6 = 1926 bytes further on in the frame, without regard to row ends.
// From (317, 50), offset 16317, that gives 18243, which is (3, 57).
TEST(Pages, ContentCastsItsShadowSixDownSixRight) {
  struct Row {
    const char *what;
    int content_x, content_y;  // pixel of the page, in content rows
    int row;                   // first content row shown
    int shown_x, shown_y;      // where the pixel shows on screen
    int shadow_x, shadow_y;    // where its shadow falls
  } rows[] = {
      {"middle of the screen", 100, 150, 100, 100, 50, 106, 56},
      {"last columns wrap to the left edge, one row lower", 317, 150, 100, 317, 50, 3, 57},
      {"top row casts into row 6", 40, 10, 10, 40, 0, 46, 6},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    PageFixture fx(400);
    fx.content[r.content_y * 320 + r.content_x] = 200;
    compose_page(fx.dst.data(), fx.background.data(), fx.shade.data(), fx.content.data(), r.row);
    EXPECT_EQ(fx.at(r.shown_x, r.shown_y), 200);
    EXPECT_EQ(fx.at(r.shadow_x, r.shadow_y), fx.bg(r.shadow_x, r.shadow_y) + 32);
    int changed = 0;
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++) changed += fx.at(x, y) != fx.bg(x, y);
    EXPECT_EQ(changed, 2) << "only the pixel and its shadow differ from the background";
  }
}

// The addition wraps as a byte and does not saturate: 224 becomes 0 and 255 becomes 31.
TEST(Pages, ShadeIsTheBackgroundMovedBy32) {
  const uint8_t background[] = {0, 31, 200, 224, 255};
  uint8_t shade[5];
  make_shade(shade, background, 5);
  const uint8_t expected[] = {32, 63, 232, 0, 31};
  EXPECT_EQ(std::memcmp(shade, expected, 5), 0);
}

class AboutPage : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fixtures::make_temp_dir("runnel_pages");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(mkdir((dir + "/Graphics").c_str(), 0755), 0);
    set_data_dir(dir.c_str());
    // Background: colour (x / 10) % 32, palette ramp.
    std::vector<uint8_t> bg(PICTURE_SIZE);
    // Colours 0..31 are the part of the palette an open page keeps for its background, and adding
    // 32 to them gives the shade.
    for (int i = 0; i < PICTURE_SIZE; i++) bg[i] = static_cast<uint8_t>((i % 320) / 10);
    ASSERT_TRUE(fixtures::write_pcx(dir + "/Graphics/fondabout.pcx", 320, 200, bg,
                                    fixtures::ramp_palette()));
  }
  void TearDown() override {
    // The page buffers are globals, so they are released here to keep a page from staying open
    // into the next test.
    free_page_buffers();
    fixtures::remove_tree(dir);
  }
  // An about picture whose row y is coloured 64 + y % 192, with palette entry i = (255 - i, i, 7).
  void write_about(const char *name, int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h);
    // Values 64..255 use the content part of the palette and are never 0, so the picture is opaque
    // and hides both background and shadow. The pattern repeats after 192 rows.
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) px[y * w + x] = static_cast<uint8_t>(64 + y % 192);
    std::vector<uint8_t> pal(768);
    for (int i = 0; i < 256; i++) {
      pal[3 * i] = static_cast<uint8_t>(255 - i);
      pal[3 * i + 1] = static_cast<uint8_t>(i);
      pal[3 * i + 2] = 7;
    }
    ASSERT_TRUE(fixtures::write_pcx(dir + "/Graphics/" + name, w, h, px, pal));
  }
  std::string dir;
};

// The scroll limit is the picture height less the 200 screen rows. A height of 210 gives 10, equal
// to the smallest scroll, so that page opens but cannot move; 209 would put the limit below the
// minimum and is refused, as is a picture narrower than the screen.
TEST_F(AboutPage, OpensOnlyPicturesItCanShow) {
  write_about("short.pcx", 320, 209);
  write_about("narrow.pcx", 318, 400);
  write_about("exact.pcx", 320, 210);
  struct Row {
    const char *content;
    int result;
    int limit;
  } rows[] = {
      {"Graphics\\missing.pcx", PAGE_OPEN_FAILED, 0},
      {"Graphics\\short.pcx", PAGE_OPEN_FAILED, 0},
      {"Graphics\\narrow.pcx", PAGE_OPEN_FAILED, 0},
      {"Graphics\\exact.pcx", PAGE_OPEN_OK, 10},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.content);
    EXPECT_EQ(about_page_open("Graphics\\fondabout.pcx", row.content), row.result);
    if (row.result == PAGE_OPEN_OK) {
      EXPECT_EQ(page_scroll_limit, row.limit);
    } else {
      EXPECT_EQ(page_content, nullptr) << "a refused page holds no buffers";
    }
  }
}

// The first picture row shown is the whole part of the clamped scroll less 10: 123.9 shows row 113
// at the top, and the limit of 400 shows rows 390 to 589.
TEST_F(AboutPage, ScrollsWithinThePicture) {
  write_about("about.pcx", 320, 600);
  ASSERT_EQ(about_page_open("Graphics\\fondabout.pcx", "Graphics\\about.pcx"), PAGE_OPEN_OK);
  EXPECT_EQ(page_scroll_limit, 400);
  struct Row {
    float scroll, clamped;
    int first_picture_row;
  } rows[] = {
      {0.0f, 10.0f, 0}, {400.0f, 400.0f, 390}, {1000.0f, 400.0f, 390}, {123.9f, 123.9f, 113}};
  for (const Row &row : rows) {
    std::vector<uint8_t> dst(PICTURE_SIZE, 0);
    EXPECT_EQ(about_page_draw(dst.data(), 100.0f, row.scroll), row.clamped);
    for (int y = 0; y < 200; y++)
      ASSERT_EQ(dst[y * 320 + 160], 64 + (row.first_picture_row + y) % 192) << "screen row " << y;
  }
}

// Colours 32..63 are the background's 0..31 at half brightness, so adding 32 to a pixel darkens it
// without changing its hue: colour 5 is (5, 250, 2) and colour 37 is (2, 125, 1). The content
// picture supplies only 64..255.
TEST_F(AboutPage, PaletteLayout) {
  write_about("about.pcx", 320, 210);
  ASSERT_EQ(about_page_open("Graphics\\fondabout.pcx", "Graphics\\about.pcx"), PAGE_OPEN_OK);
  auto ramp = fixtures::ramp_palette();
  for (int c = 0; c < 32; c++)
    for (int n = 0; n < 3; n++) {
      EXPECT_EQ(current_palette[3 * c + n], ramp[3 * c + n]);
      EXPECT_EQ(current_palette[3 * (32 + c) + n], ramp[3 * c + n] >> 1);
    }
  for (int c = 64; c < 256; c++) {
    EXPECT_EQ(current_palette[3 * c], 255 - c);
    EXPECT_EQ(current_palette[3 * c + 1], c);
    EXPECT_EQ(current_palette[3 * c + 2], 7);
  }
  // The shade is the background + 32.
  EXPECT_EQ(page_shade[155], page_background[155] + 32);
}

// With no buffers the draw call must leave dst as it was, yet it still returns the clamped scroll,
// here 5 raised to 10.
TEST_F(AboutPage, DrawingWithoutAnOpenPageLeavesTheFrame) {
  free_page_buffers();
  free_page_buffers();  // harmless twice
  std::vector<uint8_t> dst(PICTURE_SIZE, 9);
  EXPECT_EQ(about_page_draw(dst.data(), 100.0f, 5.0f), 10.0f);
  EXPECT_EQ(dst[12345], 9);
}

}  // namespace
