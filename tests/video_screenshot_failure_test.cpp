// F9 in a folder where no file can be made: the player is told why no screenshot came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"
#include "video/screenshot.h"

namespace {

// Runs the same save twice, once into a folder that exists and once into a path whose parents are
// missing. The first must leave a file and an empty error stream, the second no file and a message
// naming the full path.
TEST(ScreenshotFailure, AShotThatCannotBeSavedIsReported) {
  const std::string dir = make_temp_dir();
  struct Row {
    std::string folder;
    bool saved;
  } rows[] = {
      {dir, true},
      {dir + "/no/such/folder", false},
  };
  std::vector<uint8_t> picture(64000, 7), palette(768, 0);
  for (const Row &r : rows) {
    set_screenshot_dir(r.folder.c_str());
    // Going back to 0 makes both rows aim at shot0.bmp, the name checked below.
    screenshot_counter = 0;
    testing::internal::CaptureStderr();
    save_screenshot(picture.data(), palette.data());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(file_exists(r.folder + "/shot0.bmp"), r.saved) << r.folder;
    if (r.saved) {
      EXPECT_EQ(err, "") << r.folder;
    } else {
      EXPECT_NE(err.find("cannot save the screenshot " + r.folder + "/shot0.bmp"), std::string::npos) << err;
    }
  }
  set_screenshot_dir(nullptr);
  remove_tree(dir);
}

}  // namespace
