// The level file: reads the fixed 13913-byte record (its level block word by word, in the
// order of LevelData) and refuses files whose counts, kinds or picture names would lead the
// game astray.
#include "level/level_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "shell/paths.h"

LevelData level_data;
char spare_name[LEVEL_NAME_FIELD + 1];
char under_name[PICTURE_PATH_SIZE];
char sdecor_name[PICTURE_PATH_SIZE];
char level_sprite_name[PICTURE_PATH_SIZE];
char level_file_error[256];

namespace {

void refuse(const char *file_label, const char *format, ...) {
  char detail[200];
  va_list args;
  va_start(args, format);
  vsnprintf(detail, sizeof detail, format, args);
  va_end(args);
  snprintf(level_file_error, sizeof level_file_error, "%s: %s", file_label, detail);
  fprintf(stderr, "Level file %s\n", level_file_error);
}

// Copies a 16-byte name field (not necessarily terminated) into `out` (17 bytes or more).
void take_name(const uint8_t *field, char *out) {
  size_t n = 0;
  while (n < LEVEL_NAME_FIELD && field[n] != 0) n++;
  memcpy(out, field, n);
  out[n] = 0;
}

bool count_ok(char *why, size_t why_size, const char *field, int32_t count, int max) {
  if (count >= 0 && count <= max) return true;
  snprintf(why, why_size, "%s %d is outside 0..%d", field, int(count), max);
  return false;
}

}  // namespace

bool level_picture_name_ok(const char *name) {
  return strchr(name, '/') == nullptr && strchr(name, '\\') == nullptr &&
         strstr(name, "..") == nullptr;
}

bool level_data_ok(const LevelData &d, char *why, size_t why_size) {
  if (!count_ok(why, why_size, "source_count", d.source_count, MAX_SOURCES) ||
      !count_ok(why, why_size, "goal_count", d.goal_count, MAX_GOALS) ||
      !count_ok(why, why_size, "lift_count", d.lift_count, MAX_LIFTS) ||
      !count_ok(why, why_size, "door_count", d.door_count, MAX_DOORS) ||
      !count_ok(why, why_size, "teleport_count", d.teleport_count, MAX_TELEPORTS) ||
      !count_ok(why, why_size, "bonus_count", d.bonus_count, MAX_BONUSES) ||
      !count_ok(why, why_size, "hard_zone_count", d.hard_zone_count, MAX_HARD_ZONES) ||
      !count_ok(why, why_size, "arrow_count", d.arrow_count, MAX_ARROWS))
    return false;
  for (int i = 0; i < d.door_count; i++) {
    if (d.doors[i].kind < 0 || d.doors[i].kind > 4) {
      snprintf(why, why_size, "doors[%d].kind %d is outside 0..4", i, int(d.doors[i].kind));
      return false;
    }
  }
  for (int i = 0; i < d.source_count; i++) {
    if (d.sources[i].release_phase < -1) {
      snprintf(why, why_size, "sources[%d].release_phase %d is below -1", i,
               int(d.sources[i].release_phase));
      return false;
    }
  }
  int entries = 0;
  for (int i = 0; i < d.teleport_count; i++)
    if (d.teleports[i].kind == 0) entries++;
  int exits = d.teleport_count - entries;
  if (entries != exits) {
    snprintf(why, why_size, "teleports hold %d entries and %d exits; they must pair up", entries,
             exits);
    return false;
  }
  // The time limit and the brick stock are kept multiplied (72 ticks per unit, two halves
  // per brick); values whose product does not fit are refused rather than wrapped.
  if (d.time_limit < -29826161 || d.time_limit > 29826161) {
    snprintf(why, why_size, "time_limit %d is out of range", int(d.time_limit));
    return false;
  }
  if (d.brick_stock < -1000000000 || d.brick_stock > 1000000000) {
    snprintf(why, why_size, "brick_stock %d is out of range", int(d.brick_stock));
    return false;
  }
  return true;
}

void decode_level_data(const uint8_t *bytes, LevelData *d) {
  int32_t words[LEVEL_DATA_WORDS];
  for (size_t i = 0; i < LEVEL_DATA_WORDS; i++) {
    const uint8_t *w = bytes + 4 * i;
    words[i] = int32_t(uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 |
                       uint32_t(w[3]) << 24);
  }
  memcpy(d, words, sizeof *d);
}

void encode_level_data(const LevelData &d, uint8_t *bytes) {
  int32_t words[LEVEL_DATA_WORDS];
  memcpy(words, &d, sizeof d);
  for (size_t i = 0; i < LEVEL_DATA_WORDS; i++) {
    const uint32_t u = uint32_t(words[i]);
    for (int k = 0; k < 4; k++) bytes[4 * i + k] = uint8_t(u >> (8 * k));
  }
}

LevelLoadResult load_level_bytes(const uint8_t *bytes, size_t size, const char *file_label) {
  level_file_error[0] = 0;
  // A short file would leave fields of the previous level in place: refuse it.
  if (size < LEVEL_FILE_SIZE) {
    refuse(file_label, "file is %zu bytes long, a level file holds %zu", size, LEVEL_FILE_SIZE);
    return LEVEL_FILE_INVALID;
  }
  char names[4][LEVEL_NAME_FIELD + 1];
  static const char *const field_names[4] = {"spare_name", "under_name", "sdecor_name",
                                             "level_sprite_name"};
  for (int i = 0; i < 4; i++) take_name(bytes + LEVEL_NAME_FIELD * i, names[i]);
  for (int i = 1; i < 4; i++) {
    if (!level_picture_name_ok(names[i])) {
      refuse(file_label, "%s \"%s\" must be a plain file name (no folder, no \"..\")",
             field_names[i], names[i]);
      return LEVEL_FILE_INVALID;
    }
  }
  // Decoded into a scratch record first, so that a refused file changes nothing.
  static LevelData scratch;
  decode_level_data(bytes + LEVEL_DATA_OFFSET, &scratch);
  char why[200];
  if (!level_data_ok(scratch, why, sizeof why)) {
    refuse(file_label, "%s", why);
    return LEVEL_FILE_INVALID;
  }

  level_data = scratch;
  memcpy(spare_name, names[0], sizeof spare_name);
  snprintf(under_name, sizeof under_name, "Graphics\\%s", names[1]);
  snprintf(sdecor_name, sizeof sdecor_name, "Graphics\\%s", names[2]);
  snprintf(level_sprite_name, sizeof level_sprite_name, "Graphics\\%s", names[3]);
  return LEVEL_LOADED;
}

LevelLoadResult load_level_file(const char *path) {
  FILE *f = open_data_file(path, "rb");
  if (f == nullptr) {
    // The game's own words for a missing level, with the file that is missing.
    fprintf(stderr, "Erreur de fichier: %s (in the data folder %s)\n", path, data_dir());
    return LEVEL_FILE_MISSING;
  }
  // One byte more than a level holds: anything after the record is ignored.
  static uint8_t bytes[LEVEL_FILE_SIZE + 1];
  size_t got = fread(bytes, 1, sizeof bytes, f);
  fclose(f);
  return load_level_bytes(bytes, got, path);
}
