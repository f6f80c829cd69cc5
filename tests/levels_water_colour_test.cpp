// The water of every shipped level stands out against the level's background: the game
// draws a drop as the background pixel behind it recoloured into the level's water ramp,
// so a water colour close to the scene's own colours would leave the water hard to see.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "shell/pictures.h"
#include "level/level_file.h"
#include "shell/paths.h"

namespace {

const std::string kSource = RUNNEL_SOURCE_DIR;
const std::string kBinary = RUNNEL_BINARY_DIR;

bool exists(const std::string &path) {
  std::ifstream f(path);
  return f.good();
}

TEST(LevelsWaterColour, WaterStandsOutAgainstTheBackground) {
  set_data_dir((kBinary + "/data").c_str());
  int levels = 0;
  for (int n = 1; exists(kSource + "/levels/nivo" + std::to_string(n) + ".txt"); ++n, ++levels) {
    const std::string file = "Graphics\\Nivo" + std::to_string(n) + ".qmx";
    ASSERT_EQ(load_level_file(file.c_str()), LEVEL_LOADED) << file << ": " << level_file_error;
    int32_t size[2];
    ASSERT_TRUE(read_pcx_size(under_name, size)) << under_name;
    std::vector<uint8_t> under(static_cast<size_t>(size[0]) * size[1]);
    uint8_t palette[768];
    ASSERT_TRUE(load_pcx(under_name, under.data(), palette, 0, under.size())) << under_name;
    // The water ramp of the palette of play.
    const int water[3] = {level_data.water_red, level_data.water_green, level_data.water_blue};
    int ramp[32][3];
    for (int i = 0; i < 32; ++i)
      for (int c = 0; c < 3; ++c) {
        const int full = 4 * water[c], half = full / 2, v = half + (i * (full - half)) / 16;
        ramp[i][c] = v < full ? v : full;
      }
    // Mean distance, in red-green-blue steps, between a background pixel and the same
    // pixel under water.
    double sum = 0;
    for (uint8_t v : under) {
      const int r = palette[3 * v], g = palette[3 * v + 1], b = palette[3 * v + 2];
      const int *w = ramp[(30 * r + 11 * g + 59 * b) / 800];
      sum += std::sqrt(double((r - w[0]) * (r - w[0]) + (g - w[1]) * (g - w[1]) + (b - w[2]) * (b - w[2])));
    }
    EXPECT_GT(sum / under.size(), 60.0) << file << ": water " << water[0] << " " << water[1] << " " << water[2];
  }
  EXPECT_GT(levels, 0);
}

}  // namespace
