// The presentation copies and present_frame in each display mode (dummy video driver),
// against a memcpy of the same output size.
#include <SDL/SDL.h>

#include <cstdlib>
#include <vector>

#include "bench_util.h"
#include "shell/config.h"
#include "device/display.h"

namespace {

void BM_CopyPicture1x(benchmark::State &state) {
  std::vector<uint8_t> dst(320 * 200);
  time_against_memcpy(state, 64000, [&] { copy_picture_1x(dst.data(), frame_buffer, 320); });
}
BENCHMARK(BM_CopyPicture1x)->UseManualTime();

void BM_CopyPicture2x(benchmark::State &state) {
  std::vector<uint8_t> dst(640 * 480);
  time_against_memcpy(state, 128000, [&] { copy_picture_2x(dst.data(), frame_buffer, 640); });
}
BENCHMARK(BM_CopyPicture2x)->UseManualTime();

// present_frame in display mode range(0) on a screen of range(1) bits per pixel (8: a
// display with its own palette, as the dummy driver gives; 32: an X window), against a
// memcpy of the picture's output on that screen (w x h x bytes per pixel).
void BM_PresentFrame(benchmark::State &state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_Init(SDL_INIT_VIDEO) < 0) {
    state.SkipWithError("SDL video cannot start");
    return;
  }
  video_mode = (int)state.range(0);
  const int bits = (int)state.range(1);
  static const int w[] = {320, 640, 640, 1024}, h[] = {200, 480, 480, 768};
  screen_width = w[video_mode];
  screen_height = h[video_mode];
  screen_surface = SDL_SetVideoMode(screen_width, screen_height, bits, SDL_DOUBLEBUF);
  if (!screen_surface || screen_surface->format->BitsPerPixel != bits) {
    state.SkipWithError("no display of that depth");
    return;
  }
  for (int i = 0; i < 64000; ++i) frame_buffer[i] = (uint8_t)(i * 7 / 320);
  for (int i = 0; i < 768; ++i) current_palette[i] = (uint8_t)i;
  set_palette(current_palette);
  int px, py, pw, ph;
  picture_placement(video_mode, &px, &py, &pw, &ph);
  size_t out = (size_t)pw * ph * screen_surface->format->BytesPerPixel;
  time_against_memcpy(state, out, [&] { present_frame(frame_buffer); });
  screen_surface = nullptr;
}
BENCHMARK(BM_PresentFrame)->ArgsProduct({{0, 1, 2, 3}, {8, 32}})->UseManualTime();

// The same on a 32-bit display the way a processor without AVX-512 byte permutes draws
// it: with AVX2, colours picked by comparing indices (modes 2 and 3) ...
void BM_PresentFramePlain(benchmark::State &state) {
  display_force_plain = true;
  BM_PresentFrame(state);
  display_force_plain = false;
}
BENCHMARK(BM_PresentFramePlain)->ArgsProduct({{2, 3}, {32}})->UseManualTime();

// ... and without AVX2, one pixel pair at a time.
void BM_PresentFrameScalar(benchmark::State &state) {
  display_force_plain = true;
  display_force_no_avx2 = true;
  BM_PresentFrame(state);
  display_force_plain = false;
  display_force_no_avx2 = false;
}
BENCHMARK(BM_PresentFrameScalar)->ArgsProduct({{2, 3}, {32}})->UseManualTime();

}  // namespace
