// The desktop icons: the window icon at every hicolor size, through the game's scalers.
#include "desktop_icons.h"

#include <cstdio>
#include <string>

#include "art.h"
#include "ini_png_writers.h"
#include "pcx_writer.h"
#include "video/scalers.h"

namespace {

// `src` enlarged by the scaler member `code` (2, 3 or 4) into a picture `factor` times
// as wide and high, with the same palette.
Picture scaled(const Picture &src, unsigned code, int factor) {
  Picture out = make_picture(src.w * factor, src.h * factor, 0);
  for (int i = 0; i < 768; ++i) out.pal[i] = src.pal[i];
  scale_picture(code, out.px.data(), static_cast<unsigned>(out.w), src.px.data(),
                static_cast<unsigned>(src.w), 1, static_cast<unsigned>(src.w),
                static_cast<unsigned>(src.h));
  return out;
}

}  // namespace

Picture desktop_icon(int size) {
  switch (size) {
    case 16: return make_small_icon();
    case 32: return make_icon();
    case 48: return scaled(make_small_icon(), 3, 3);
    case 64: return scaled(make_icon(), 2, 2);
    case 128: return scaled(make_icon(), 4, 4);
    case 256: return scaled(scaled(make_icon(), 4, 4), 2, 2);
    default: return Picture{};
  }
}

std::vector<uint8_t> encode_icon_png(const Picture &p) {
  std::vector<uint8_t> rgba;
  rgba.reserve(p.px.size() * 4);
  for (uint8_t v : p.px) {
    rgba.insert(rgba.end(), {p.pal[v * 3], p.pal[v * 3 + 1], p.pal[v * 3 + 2],
                             static_cast<uint8_t>(v == 0 ? 0 : 255)});
  }
  return encode_png_rgba(rgba.data(), p.w, p.h);
}

int write_desktop_icons(const char *dir) {
  int failures = 0;
  for (int size : kDesktopIconSizes) {
    std::string path = std::string(dir) + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
    if (!write_file_bytes(path.c_str(), encode_icon_png(desktop_icon(size)))) {
      std::fprintf(stderr, "runnel_datagen: cannot write %s\n", path.c_str());
      ++failures;
    }
  }
  return failures;
}
