// Every test runs headless: SDL is pointed at its dummy video and audio drivers before any
// test starts, unless the caller chose drivers of its own.
#include <cstdlib>

namespace {

const bool headless = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  return true;
}();

}  // namespace
