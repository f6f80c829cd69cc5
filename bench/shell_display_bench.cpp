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

void BM_PresentFrame(benchmark::State &state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_Init(SDL_INIT_VIDEO) < 0) {
    state.SkipWithError("SDL video cannot start");
    return;
  }
  video_mode = (int)state.range(0);
  static const int w[] = {320, 640, 640, 1024}, h[] = {200, 480, 480, 768};
  screen_width = w[video_mode];
  screen_height = h[video_mode];
  screen_surface = SDL_SetVideoMode(screen_width, screen_height, 8, SDL_DOUBLEBUF | SDL_ANYFORMAT);
  scale_surface = SDL_CreateRGBSurface(SDL_SWSURFACE, screen_width, screen_height, 8, 0, 0, 0, 0);
  for (int i = 0; i < 64000; ++i) frame_buffer[i] = (uint8_t)(i * 7 / 320);
  for (int i = 0; i < 768; ++i) current_palette[i] = (uint8_t)i;
  set_palette(current_palette);
  size_t out = (size_t)screen_width * screen_height;
  time_against_memcpy(state, out, [&] { present_frame(frame_buffer); });
  SDL_FreeSurface(scale_surface);
  scale_surface = nullptr;
  screen_surface = nullptr;
}
BENCHMARK(BM_PresentFrame)->DenseRange(0, 3)->UseManualTime();

}  // namespace
