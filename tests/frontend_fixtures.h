// Small fixtures shared by the front-end tests: a PCX writer for pictures made in the test,
// and a scratch folder removed at the end.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pcx_fixture.h"

namespace fixtures {

// Writes an 8-bit single-plane PCX file of w x h pixels and the 256-colour palette.
inline bool write_pcx(const std::string &path, int w, int h, const std::vector<uint8_t> &pixels,
                      const std::vector<uint8_t> &palette) {
  return test_pcx::write(path, w, h, pixels, palette);
}

// A palette whose entry i is (i, 255 - i, i / 2).
inline std::vector<uint8_t> ramp_palette() {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 256; i++) {
    p[3 * i] = static_cast<uint8_t>(i);
    p[3 * i + 1] = static_cast<uint8_t>(255 - i);
    p[3 * i + 2] = static_cast<uint8_t>(i / 2);
  }
  return p;
}

inline std::string make_temp_dir(const char *stem) {
  std::string t = std::string("/tmp/") + stem + "_XXXXXX";
  std::vector<char> buf(t.begin(), t.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) return "";
  return buf.data();
}

inline void remove_tree(const std::string &dir) {
  if (dir.rfind("/tmp/", 0) != 0) return;
  std::string cmd = "rm -rf '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

// A small data folder for whole-game runs: every front-end picture, each recognisable (no
// sounds, no levels, no configuration: the defaults apply).
inline void write_game_data(const std::string &dir) {
  std::string g = dir + "/Graphics", m = g + "/Menu_fr";
  mkdir(dir.c_str(), 0755);
  mkdir(g.c_str(), 0755);
  mkdir(m.c_str(), 0755);
  auto pal = fixtures::ramp_palette();
  auto filled = [](uint8_t v) { return std::vector<uint8_t>(64000, v); };
  fixtures::write_pcx(g + "/intro.pcx", 320, 200, filled(1), pal);
  for (int k = 1; k <= 8; k++)
    fixtures::write_pcx(m + "/news" + std::to_string(k) + ".pcx", 320, 200,
                        filled(static_cast<uint8_t>(10 + k)), pal);
  std::vector<uint8_t> news9 = filled(0);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) news9[y * 320 + x] = (x + y) % 3 ? 200 : 0;
  fixtures::write_pcx(m + "/news9.pcx", 320, 200, news9, pal);
  std::vector<uint8_t> bg(64000);
  for (int i = 0; i < 64000; i++) bg[i] = static_cast<uint8_t>((i % 320) / 10);
  fixtures::write_pcx(m + "/fondabout.pcx", 320, 200, bg, pal);
  std::vector<uint8_t> about(320 * 300);
  for (int i = 0; i < 320 * 300; i++)
    about[i] = (i % 320) % 40 < 20 ? static_cast<uint8_t>(64 + (i / 320) % 192) : 0;
  fixtures::write_pcx(m + "/about.pcx", 320, 300, about, pal);
  std::vector<uint8_t> font(64000, 0);
  for (int g2 = 0; g2 < 104; g2++)
    for (int y = 2; y < 22; y++)
      for (int x = 2; x < 18; x++)
        font[(g2 / 13 * 24 + y) * 320 + g2 % 13 * 24 + x] = static_cast<uint8_t>(1 + g2 % 31);
  fixtures::write_pcx(m + "/polices.pcx", 320, 200, font, pal);
  fixtures::write_pcx(m + "/fond.pcx", 320, 200, filled(3), pal);
  fixtures::write_pcx(m + "/entername.pcx", 320, 200, bg, pal);
}

}  // namespace fixtures
