// Loading a 640x480 PCX picture from the data folder, against a memcpy of its pixels.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "shell/pictures.h"
#include "bench_util.h"
#include "shell/paths.h"

namespace {

void BM_LoadPcx640x480(benchmark::State &state) {
  char dir[] = "/tmp/runnel_bench_XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  // Runs of various lengths and single high values, as an art program writes them.
  std::vector<uint8_t> f(128, 0);
  f[0] = 10, f[1] = 5, f[2] = 1, f[3] = 8, f[8] = 0x7F, f[9] = 2, f[10] = 0xDF, f[11] = 1, f[65] = 1;
  std::mt19937 rng(3);
  for (int y = 0; y < 480; ++y) {
    int x = 0;
    while (x < 640) {
      int run = 1 + (int)(rng() % 12);
      if (run > 640 - x) run = 640 - x;
      uint8_t v = (uint8_t)(rng() % 256);
      if (run > 1 || v >= 0xC0) {
        f.push_back((uint8_t)(0xC0 | run));
      }
      f.push_back(v);
      x += run;
    }
  }
  f.push_back(12);
  for (int i = 0; i < 768; ++i) f.push_back((uint8_t)i);
  std::string path = std::string(dir) + "/pic.pcx";
  FILE *out = fopen(path.c_str(), "wb");
  fwrite(f.data(), 1, f.size(), out);
  fclose(out);
  set_data_dir(dir);
  std::vector<uint8_t> dst(640 * 480);
  uint8_t palette[768];
  time_against_memcpy(state, dst.size(), [&] { load_pcx("PIC.PCX", dst.data(), palette, 0, dst.size()); });
  remove(path.c_str());
  rmdir(dir);
}
BENCHMARK(BM_LoadPcx640x480)->UseManualTime();

}  // namespace
