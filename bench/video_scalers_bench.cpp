// Scale2x and Scale3x of a 320x200 8-bit picture, on ordinary art (large flat areas with
// edges) and on two-colour noise (the worst case for branchy code), against memcpy.
#include <random>
#include <vector>

#include "bench_util.h"
#include "video/scalers.h"

namespace {

std::vector<uint8_t> picture(bool noise) {
  std::vector<uint8_t> p(64000);
  std::mt19937 rng(5);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      if (noise) {
        p[y * 320 + x] = rng() & 1 ? 17 : 200;
      } else {
        // Sky, hills, a few shapes and some texture: what a game screen looks like.
        int v = y < 80 ? 1 + y / 20 : 30 + ((x / 40 + y / 25) % 4);
        if ((x - 160) * (x - 160) + (y - 100) * (y - 100) < 900) v = 90;
        if (y > 150 && (x * 7 + y * 3) % 11 == 0) v = 91;
        p[y * 320 + x] = (uint8_t)v;
      }
    }
  return p;
}

void scale(benchmark::State &state, unsigned factor, bool noise, bool reference) {
  std::vector<uint8_t> src = picture(noise);
  unsigned pitch = factor == 2 ? 640 : 1024;
  std::vector<uint8_t> dst((size_t)pitch * 200 * factor);
  size_t out = (size_t)320 * factor * 200 * factor;
  time_against_memcpy(state, out, [&] {
    if (reference)
      scale_picture_reference(factor, dst.data(), pitch, src.data(), 320, 1, 320, 200);
    else
      scale_picture(factor, dst.data(), pitch, src.data(), 320, 1, 320, 200);
  });
}

void BM_Scale2x_Art(benchmark::State &s) { scale(s, 2, false, false); }
void BM_Scale2x_Noise(benchmark::State &s) { scale(s, 2, true, false); }
void BM_Scale3x_Art(benchmark::State &s) { scale(s, 3, false, false); }
void BM_Scale3x_Noise(benchmark::State &s) { scale(s, 3, true, false); }
void BM_Scale3x_Noise_PlainPerPixel(benchmark::State &s) { scale(s, 3, true, true); }
// The 16-pixel ways a processor without AVX2 goes (SSSE3 for Scale3x).
void BM_Scale2x_Noise_NoAvx2(benchmark::State &s) {
  scale_force_no_avx2 = true;
  scale(s, 2, true, false);
  scale_force_no_avx2 = false;
}
void BM_Scale3x_Art_NoAvx2(benchmark::State &s) {
  scale_force_no_avx2 = true;
  scale(s, 3, false, false);
  scale_force_no_avx2 = false;
}
void BM_Scale3x_Noise_NoAvx2(benchmark::State &s) {
  scale_force_no_avx2 = true;
  scale(s, 3, true, false);
  scale_force_no_avx2 = false;
}
// The way a processor without SSSE3 goes.
void BM_Scale3x_Noise_Sse2Only(benchmark::State &s) {
  scale_force_sse2 = true;
  scale(s, 3, true, false);
  scale_force_sse2 = false;
}
BENCHMARK(BM_Scale2x_Art)->UseManualTime();
BENCHMARK(BM_Scale2x_Noise)->UseManualTime();
BENCHMARK(BM_Scale3x_Art)->UseManualTime();
BENCHMARK(BM_Scale3x_Noise)->UseManualTime();
BENCHMARK(BM_Scale3x_Noise_PlainPerPixel)->UseManualTime();
BENCHMARK(BM_Scale2x_Noise_NoAvx2)->UseManualTime();
BENCHMARK(BM_Scale3x_Art_NoAvx2)->UseManualTime();
BENCHMARK(BM_Scale3x_Noise_NoAvx2)->UseManualTime();
BENCHMARK(BM_Scale3x_Noise_Sse2Only)->UseManualTime();

}  // namespace
