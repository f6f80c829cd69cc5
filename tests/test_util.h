// Small helpers shared by the tests: temporary folders and files.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pcx_fixture.h"

using Bytes = std::vector<unsigned char>;

// A fresh empty folder under /tmp, removed by the test's TearDown if wanted.
inline std::string make_temp_dir() {
  char tmpl[] = "/tmp/runnel_test_XXXXXX";
  char *d = mkdtemp(tmpl);
  return d ? std::string(d) : std::string("/tmp");
}

inline void write_file(const std::string &path, const std::vector<unsigned char> &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return;
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

inline void write_text(const std::string &path, const std::string &text) {
  write_file(path, std::vector<unsigned char>(text.begin(), text.end()));
}

inline std::vector<unsigned char> read_file(const std::string &path) {
  std::vector<unsigned char> out;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return out;
  unsigned char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

inline bool file_exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

inline void remove_tree(const std::string &dir) {
  std::string cmd = "rm -rf '" + dir + "'";
  if (system(cmd.c_str()) != 0) {
  }
}

// A 320x200 intro picture: diagonal bands of colours 1..63, palette entry i = (4i, 255-i, i).
inline Bytes intro_pcx() {
  Bytes pixels(320 * 200), palette(768);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = (unsigned char)(1 + (x + 2 * y) / 8 % 63);
  for (int i = 0; i < 256; ++i) {
    palette[3 * i] = (unsigned char)(4 * i);
    palette[3 * i + 1] = (unsigned char)(255 - i);
    palette[3 * i + 2] = (unsigned char)i;
  }
  return test_pcx::bytes(320, 200, pixels, palette);
}
