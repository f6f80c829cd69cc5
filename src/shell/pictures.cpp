// Pictures of the game data: a game name such as "Graphics\\intro.pcx" found through the
// data folder, read whole and handed to the PCX decoder.
#include "shell/pictures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/pcx.h"
#include "shell/paths.h"

namespace {

constexpr size_t NAME_BUFFER = 256;

// Applies the file-name rule: the last three characters become "pcx". A name that does
// not fit the game's 256-byte name buffer is refused rather than cut or overrun.
bool pcx_name(const char *path, char *out) {
  if (!path) return false;
  size_t n = strlen(path);
  if (n + 1 > NAME_BUFFER) {
    fprintf(stderr, "runnel: picture name too long (%zu characters, at most %zu): %.40s...\n", n,
            NAME_BUFFER - 1, path);
    return false;
  }
  memcpy(out, path, n + 1);
  if (n >= 3) memcpy(out + n - 3, "pcx", 3);
  return true;
}

// Reads a whole data file into memory; the caller frees it.
uint8_t *read_whole(const char *name, size_t *size) {
  FILE *f = open_data_file(name, "rb");
  if (!f) return nullptr;
  uint8_t *buf = nullptr;
  size_t len = 0;
  if (fseek(f, 0, SEEK_END) == 0) {
    long end = ftell(f);
    if (end >= 0 && fseek(f, 0, SEEK_SET) == 0) {
      len = (size_t)end;
      buf = static_cast<uint8_t *>(malloc(len ? len : 1));
      if (buf && fread(buf, 1, len, f) != len) {
        free(buf);
        buf = nullptr;
      }
    }
  }
  fclose(f);
  if (!buf) fprintf(stderr, "runnel: cannot read the picture %s\n", name);
  *size = len;
  return buf;
}

}  // namespace

bool load_pcx(const char *path, uint8_t *dst, uint8_t *palette, unsigned row_skip,
              size_t dst_size) {
  char name[NAME_BUFFER];
  if (!pcx_name(path, name)) return false;
  size_t size = 0;
  uint8_t *file = read_whole(name, &size);
  if (!file) return false;
  bool ok = decode_pcx(file, size, dst, palette, row_skip, dst_size, name);
  free(file);
  return ok;
}

bool read_pcx_size(const char *path, int32_t size[2]) {
  char name[NAME_BUFFER];
  if (!pcx_name(path, name)) return false;
  FILE *f = open_data_file(name, "rb");
  if (!f) return false;
  uint8_t header[12];
  bool ok = fread(header, 1, sizeof header, f) == sizeof header;
  fclose(f);
  if (!ok) {
    fprintf(stderr, "runnel: %s is not a picture (shorter than a PCX header)\n", name);
    return false;
  }
  return pcx_header_size(header, sizeof header, size);
}
