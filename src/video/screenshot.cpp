// Screenshots: the 320x200 picture with its palette saved as an uncompressed 8-bit BMP
// file (F9) in the folder the game was started from.
#include "video/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int screenshot_counter = 0;

namespace {

char shot_dir[1024] = "";

void put16(uint8_t *p, uint16_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
void put32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
}

bool write_all(int fd, const uint8_t *data, size_t size) {
  while (size) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= (size_t)n;
  }
  return true;
}

}  // namespace

void build_bmp(uint8_t out[BMP_FILE_SIZE], const uint8_t *picture, const uint8_t *palette) {
  memset(out, 0, 54);
  out[0] = 'B';
  out[1] = 'M';
  put32(out + 2, (uint32_t)BMP_FILE_SIZE);
  put32(out + 10, 1078);
  put32(out + 14, 40);
  put32(out + 18, 320);
  put32(out + 22, 200);
  put16(out + 26, 1);
  put16(out + 28, 8);
  put32(out + 34, 64000);
  for (int i = 0; i < 256; ++i) {
    uint8_t *e = out + 54 + 4 * i;
    e[0] = palette[3 * i + 2];
    e[1] = palette[3 * i + 1];
    e[2] = palette[3 * i];
    e[3] = 0;
  }
  for (int r = 0; r < 200; ++r) memcpy(out + 1078 + (199 - r) * 320, picture + r * 320, 320);
}

bool write_bmp_file(const char *path, const uint8_t *picture, const uint8_t *palette) {
  static uint8_t file[BMP_FILE_SIZE];
  build_bmp(file, picture, palette);
  FILE *f = fopen(path, "wb");
  if (!f) return false;
  bool ok = fwrite(file, 1, sizeof file, f) == sizeof file;
  return fclose(f) == 0 && ok;
}

void set_screenshot_dir(const char *dir) { snprintf(shot_dir, sizeof shot_dir, "%s", dir ? dir : ""); }

void save_screenshot(const uint8_t *picture, const uint8_t *palette) {
  static uint8_t file[BMP_FILE_SIZE];
  build_bmp(file, picture, palette);
  // The player's earlier screenshots are kept: a name already taken is skipped and the
  // counter moves on to the next free number (created exclusively, so nothing is lost).
  for (int tries = 0; tries < 100000; ++tries) {
    char path[1200];
    int n = screenshot_counter++;
    if (shot_dir[0])
      snprintf(path, sizeof path, "%s/shot%d.bmp", shot_dir, n);
    else
      snprintf(path, sizeof path, "shot%d.bmp", n);
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      // The player pressed F9 for a picture: say why none came (a folder without write
      // permission, a full disk) rather than nothing at all.
      fprintf(stderr, "runnel: cannot save the screenshot %s: %s\n", path, strerror(errno));
      return;
    }
    bool ok = write_all(fd, file, sizeof file);
    int write_error = errno;
    close(fd);
    if (!ok) {
      unlink(path);
      fprintf(stderr, "runnel: cannot save the screenshot %s: %s\n", path, strerror(write_error));
    }
    return;
  }
}
