// Level records: the table of the best result of each level, the player list, the records file
// that mirrors both, and the rules that change them (new record, player entry, player level).
#include "frontend/records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/config.h"
#include "shell/input.h"
#include "shell/message_box.h"
#include "shell/paths.h"

level_record records[RECORD_LEVELS];
player_entry *player_list = nullptr;
int player_count = 0;
int player_capacity = 0;
int current_player = -1;
char entered_name[20];
int level_select_used = 0;
size_t records_write_limit = SIZE_MAX;

namespace {

// Set when the records file exists but could not be read: saving would replace a file whose
// contents were never seen, so the game keeps its hands off it for the rest of the run.
int keep_unread_file = 0;

constexpr size_t RECORDS_FILE_MAX =
    RECORDS_HEADER_BYTES + PLAYER_ENTRY_BYTES * static_cast<size_t>(PLAYER_FILE_MAX);

void put_int32(uint8_t *p, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

int32_t get_int32(const uint8_t *p) {
  uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(u);
}

// Gives the player list room for `entries` + PLAYER_ROOM_EXTRA names, empty.
void make_player_room(size_t entries) {
  std::free(player_list);
  player_count = 0;
  current_player = -1;
  size_t capacity = entries + PLAYER_ROOM_EXTRA;
  player_list = static_cast<player_entry *>(std::calloc(capacity, sizeof(player_entry)));
  player_capacity = player_list ? static_cast<int>(capacity) : 0;
  if (!player_list)
    std::fprintf(stderr, "records: no memory for the player list; names are not remembered\n");
}

// Copies a typed name (zero-terminated) into a 32-byte name field with its zero; bytes after
// the zero keep what they held.
void copy_name(char *field, const char *name) {
  size_t n = strnlen(name, RECORD_NAME_SIZE - 1);
  std::memcpy(field, name, n);
  field[n] = 0;
}

// A records file that is a symbolic link (into a synced folder, say) is read and saved at
// the link's target, so the link itself is never replaced by a plain file. Follows the
// chain of links from `path` into `out`; sets *dangling when the last link names nothing.
// False (with a message) when the chain is too long or a target does not fit.
bool follow_links(const char *path, char *out, size_t out_size, int *dangling) {
  *dangling = 0;
  char current[1100];
  int n = std::snprintf(current, sizeof current, "%s", path);
  if (n < 0 || static_cast<size_t>(n) >= sizeof current) return false;
  int links = 0;
  for (;;) {
    struct stat st;
    if (lstat(current, &st) != 0) {
      // Nothing there: a first start, or a link whose target is gone.
      *dangling = links > 0;
      break;
    }
    if (!S_ISLNK(st.st_mode)) break;
    if (++links > 40) {
      std::fprintf(stderr, "records: %s is a chain of too many links\n", path);
      return false;
    }
    char target[1100];
    ssize_t len = readlink(current, target, sizeof target - 1);
    if (len < 0 || static_cast<size_t>(len) >= sizeof target - 1) {
      std::fprintf(stderr, "records: cannot follow the link %s\n", current);
      return false;
    }
    target[len] = 0;
    char next[1100];
    const char *slash = std::strrchr(current, '/');
    if (target[0] == '/' || !slash) {
      n = std::snprintf(next, sizeof next, "%s", target);
    } else {
      // A relative target lies beside the link.
      n = std::snprintf(next, sizeof next, "%.*s/%s", static_cast<int>(slash - current), current,
                        target);
    }
    if (n < 0 || static_cast<size_t>(n) >= sizeof next) {
      std::fprintf(stderr, "records: the link %s leads to too long a path\n", current);
      return false;
    }
    std::memcpy(current, next, static_cast<size_t>(n) + 1);
  }
  n = std::snprintf(out, out_size, "%s", current);
  return n >= 0 && static_cast<size_t>(n) < out_size;
}

// After a rename the folder itself is synced, so a power cut right after a save keeps it.
void sync_folder_of(const char *path) {
  char folder[1100];
  const char *slash = std::strrchr(path, '/');
  if (!slash) {
    std::snprintf(folder, sizeof folder, ".");
  } else if (slash == path) {
    std::snprintf(folder, sizeof folder, "/");
  } else {
    std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(slash - path), path);
  }
  int fd = open(folder, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Writes `size` bytes to `path` through "<path>.tmp": the temporary is written and synced,
// renamed over `path` and the folder synced. 1 when done; 0 leaves `path` as it was.
int write_file_safely(const char *path, const uint8_t *bytes, size_t size) {
  char temp[1100];
  int n = std::snprintf(temp, sizeof temp, "%s.tmp", path);
  if (n < 0 || static_cast<size_t>(n) >= sizeof temp) {
    std::fprintf(stderr, "records: the records file path is too long\n");
    return 0;
  }
  FILE *f = std::fopen(temp, "wb");
  if (!f) {
    std::fprintf(stderr, "records: cannot write %s (%s)\n", temp, std::strerror(errno));
    return 0;
  }
  size_t wanted = size < records_write_limit ? size : records_write_limit;
  size_t written = std::fwrite(bytes, 1, wanted, f);
  if (wanted < size) {
    // The writer was stopped part-way, as by a crash: the temporary file stays behind and
    // the records file is not touched.
    std::fclose(f);
    return 0;
  }
  int ok = written == size && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(temp, path) != 0) {
    std::fprintf(stderr, "records: cannot save the records to %s (%s); the old file is kept\n",
                 path, std::strerror(errno));
    std::remove(temp);
    return 0;
  }
  sync_folder_of(path);
  return 1;
}

// A damaged file is about to be replaced at the next save: what it still holds is kept
// beside it as "<path>.damaged" (or .damaged2 .. .damaged9 when earlier copies are there).
// 1 when the copy is written.
int keep_damaged_copy(const char *path, const uint8_t *bytes, size_t size) {
  for (int i = 1; i <= 9; i++) {
    char copy[1100];
    int n = i == 1 ? std::snprintf(copy, sizeof copy, "%s.damaged", path)
                   : std::snprintf(copy, sizeof copy, "%s.damaged%d", path, i);
    if (n < 0 || static_cast<size_t>(n) >= sizeof copy) return 0;
    struct stat st;
    if (lstat(copy, &st) == 0) continue;
    if (!write_file_safely(copy, bytes, size)) return 0;
    std::fprintf(stderr, "records: a copy of the damaged records file is kept as %s\n", copy);
    return 1;
  }
  std::fprintf(stderr, "records: there are already nine copies of damaged records files "
                       "beside %s\n", path);
  return 0;
}

}  // namespace

int records_file_path(char *out, size_t out_size) {
  char name[1100];
  int n = std::snprintf(name, sizeof name, "%s%s", game_path, RECORDS_FILE_NAME);
  if (n < 0 || static_cast<size_t>(n) >= sizeof name || !resolve_user_path(name, out, out_size)) {
    std::fprintf(stderr, "records: cannot place the records file \"%s\"\n", name);
    return 0;
  }
  return 1;
}

void set_default_records() {
  for (level_record &r : records) {
    r.time = -1;
    r.amount = -1;
    std::memcpy(r.name, DEFAULT_HOLDER, std::strlen(DEFAULT_HOLDER) + 1);
  }
}

size_t records_file_bytes() {
  return RECORDS_HEADER_BYTES + PLAYER_ENTRY_BYTES * static_cast<size_t>(player_count);
}

size_t encode_records(uint8_t *out, size_t out_size) {
  size_t total = records_file_bytes();
  if (out_size < total) return 0;
  for (int i = 0; i < RECORD_LEVELS; i++) {
    uint8_t *p = out + RECORD_BYTES * i;
    put_int32(p, records[i].time);
    put_int32(p + 4, records[i].amount);
    std::memcpy(p + 8, records[i].name, RECORD_NAME_SIZE);
  }
  // The player list is written too, so a player's progress outlives the run.
  put_int32(out + RECORDS_TABLE_BYTES, player_count);
  for (int j = 0; j < player_count; j++) {
    uint8_t *p = out + RECORDS_HEADER_BYTES + PLAYER_ENTRY_BYTES * j;
    std::memcpy(p, player_list[j].name, RECORD_NAME_SIZE);
    put_int32(p + RECORD_NAME_SIZE, player_list[j].level);
  }
  return total;
}

int decode_records(const uint8_t *bytes, size_t size) {
  int sound = 1;
  set_default_records();
  size_t whole = size / RECORD_BYTES;
  if (whole > static_cast<size_t>(RECORD_LEVELS)) whole = RECORD_LEVELS;
  for (size_t i = 0; i < whole; i++) {
    const uint8_t *p = bytes + RECORD_BYTES * i;
    records[i].time = get_int32(p);
    records[i].amount = get_int32(p + 4);
    std::memcpy(records[i].name, p + 8, RECORD_NAME_SIZE);
  }
  if (whole < static_cast<size_t>(RECORD_LEVELS)) {
    std::fprintf(stderr,
                 "records: the records file is damaged (%zu bytes): it holds %zu of the %d "
                 "level records, the others are empty\n",
                 size, whole, RECORD_LEVELS);
    sound = 0;
  }

  size_t entries = 0;
  if (size < RECORDS_HEADER_BYTES) {
    if (whole == static_cast<size_t>(RECORD_LEVELS)) {
      std::fprintf(stderr, "records: the records file has no player count; no players read\n");
      sound = 0;
    }
  } else {
    int32_t count = get_int32(bytes + RECORDS_TABLE_BYTES);
    size_t present = (size - RECORDS_HEADER_BYTES) / PLAYER_ENTRY_BYTES;
    // A negative count, or one the file cannot hold, is damage: the whole entries the file
    // does hold are kept rather than thrown away.
    if (count < 0 || static_cast<size_t>(count) > present) {
      std::fprintf(stderr,
                   "records: the records file says %d players but holds %zu; "
                   "reading those %zu\n",
                   static_cast<int>(count), present, present);
      entries = present;
      sound = 0;
    } else {
      entries = static_cast<size_t>(count);
    }
    if (entries > static_cast<size_t>(PLAYER_FILE_MAX)) {
      std::fprintf(stderr, "records: only the first %d of %zu players are read\n", PLAYER_FILE_MAX,
                   entries);
      entries = PLAYER_FILE_MAX;
      sound = 0;
    }
  }

  make_player_room(entries);
  if (static_cast<size_t>(player_capacity) < entries) entries = 0;
  for (size_t j = 0; j < entries; j++) {
    const uint8_t *p = bytes + RECORDS_HEADER_BYTES + PLAYER_ENTRY_BYTES * j;
    std::memcpy(player_list[j].name, p, RECORD_NAME_SIZE);
    player_list[j].level = get_int32(p + RECORD_NAME_SIZE);
  }
  player_count = static_cast<int>(entries);
  return sound;
}

// The records file could not be read whole, or was too long: the game runs with an empty
// table and never replaces that file during this run.
static int leave_file_alone(const char *path, const char *why) {
  std::fprintf(stderr,
               "records: %s %s; the game runs with an empty table and leaves that file "
               "alone\n",
               path, why);
  keep_unread_file = 1;
  set_default_records();
  make_player_room(0);
  return 1;
}

int load_records_from(const char *link_path) {
  keep_unread_file = 0;
  char path[1100];
  int dangling = 0;
  if (!follow_links(link_path, path, sizeof path, &dangling)) {
    return leave_file_alone(link_path, "cannot be followed to a file");
  }
  // A temporary file left by a save that was cut short holds nothing the records file
  // lacks: it goes.
  char temp[1100];
  int n = std::snprintf(temp, sizeof temp, "%s.tmp", path);
  if (n >= 0 && static_cast<size_t>(n) < sizeof temp) {
    struct stat tst;
    if (lstat(temp, &tst) == 0 && S_ISREG(tst.st_mode)) {
      std::remove(temp);
      std::fprintf(stderr, "records: removed %s, left by a save that was cut short\n", temp);
    }
  }
  // Only a plain file is read: a folder, a device or a pipe (which would block the start)
  // is left alone.
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) return leave_file_alone(path, "is not a plain file");
  FILE *f = std::fopen(path, "rb");
  if (!f) {
    if (errno != ENOENT) {
      char why[300];
      std::snprintf(why, sizeof why, "cannot be read (%s)", std::strerror(errno));
      return leave_file_alone(path, why);
    }
    if (dangling)
      std::fprintf(stderr,
                   "records: %s is a link to %s, which does not exist; a new records file is "
                   "made there\n",
                   link_path, path);
    // First start: the default table, written at once so the file exists.
    set_default_records();
    make_player_room(0);
    save_records_to(path);
    return 1;
  }
  // One byte more than the largest file read, to notice a longer one.
  size_t room = RECORDS_FILE_MAX + 1;
  uint8_t *bytes = static_cast<uint8_t *>(std::malloc(room));
  size_t size = 0;
  int read_error = 0;
  if (bytes) {
    size = std::fread(bytes, 1, room, f);
    read_error = std::ferror(f);
  }
  std::fclose(f);
  if (!bytes || read_error) {
    std::free(bytes);
    return leave_file_alone(path, "cannot be read");
  }
  if (size > RECORDS_FILE_MAX) {
    // Saving would cut the list of players short: the file is kept as it is.
    std::free(bytes);
    char why[200];
    std::snprintf(why, sizeof why, "is longer than the %zu bytes of %d players this game keeps",
                  RECORDS_FILE_MAX, PLAYER_FILE_MAX);
    return leave_file_alone(path, why);
  }
  if (!decode_records(bytes, size) && !keep_damaged_copy(path, bytes, size)) {
    // What could still be recovered from the damaged file is not thrown away by a save
    // when no copy of it could be made.
    keep_unread_file = 1;
    std::fprintf(stderr, "records: no copy of the damaged file %s could be made, so it is not "
                         "replaced\n", path);
  }
  std::free(bytes);
  return 1;
}

int save_records_to(const char *link_path) {
  if (keep_unread_file) {
    std::fprintf(stderr, "records: %s could not be read at start, so it is not replaced\n",
                 link_path);
    return 0;
  }
  char path[1100];
  int dangling = 0;
  if (!follow_links(link_path, path, sizeof path, &dangling)) return 0;
  size_t total = records_file_bytes();
  uint8_t *bytes = static_cast<uint8_t *>(std::malloc(total));
  if (!bytes) {
    std::fprintf(stderr, "records: no memory to save the records\n");
    return 0;
  }
  encode_records(bytes, total);
  // The new contents go to a temporary file in the same folder, which then replaces the old
  // file in one rename: a crash or a full disk never leaves a half-written records file.
  int ok = write_file_safely(path, bytes, total);
  std::free(bytes);
  return ok;
}

int load_records() {
  char path[1100];
  if (!records_file_path(path, sizeof path)) {
    set_default_records();
    make_player_room(0);
    return 1;
  }
  return load_records_from(path);
}

int save_records() {
  char path[1100];
  if (!records_file_path(path, sizeof path)) return 0;
  return save_records_to(path);
}

int reset_records() {
  set_default_records();
  return save_records();
}

int is_new_record(const level_record *rec, int amount, float ticks) {
  if (amount > rec->amount) return 1;
  if (amount != rec->amount) return 0;
  return rec->time == -1 || static_cast<double>(rec->time) >= static_cast<double>(ticks);
}

int record_level_result(int level, int amount, float ticks) {
  if (level < 1 || level > RECORD_LEVELS) return 0;
  level_record &r = records[level - 1];
  if (!is_new_record(&r, amount, ticks)) return 0;
  if (level_select_used) return 1;
  r.amount = amount;
  // Truncated toward zero; a clock beyond the range of the field keeps the largest value.
  if (!(ticks < static_cast<float>(INT32_MAX)))
    r.time = INT32_MAX;
  else if (ticks < 0.0f)
    r.time = 0;
  else
    r.time = static_cast<int32_t>(ticks);
  copy_name(r.name, entered_name);
  save_records();
  return 1;
}

int choose_player_entry(const char *name) {
  for (int j = 0; j < player_count; j++) {
    if (std::strncmp(player_list[j].name, name, RECORD_NAME_SIZE) == 0) {
      // The players listed after this one keep their entries: the list is kept in the
      // records file, so dropping them would lose their progress for good. The game
      // remembers which entry is this game's player instead.
      current_player = j;
      int level = player_list[j].level;
      return level >= 1 && level <= RECORD_LEVELS ? level : 1;
    }
  }
  if (player_count >= player_capacity) {
    // Never written past the end of the list: the name plays from level 1 unremembered, and
    // the player is told so.
    char text[160];
    std::snprintf(text, sizeof text,
                  "The list of players is full (%d names).\n\"%.20s\" plays from level 1 and "
                  "is not remembered.",
                  player_capacity, name);
    show_message_box("Runnel", text);
    current_player = -1;
    return 1;
  }
  player_entry &e = player_list[player_count];
  std::memset(&e, 0, sizeof e);
  copy_name(e.name, name);
  e.level = 1;
  current_player = player_count++;
  // Saved at once, so the name is known at the next start.
  save_records();
  return 1;
}

void clear_entered_name() { std::memset(entered_name, 0, sizeof entered_name); }

bool type_in_name(int key, int character) {
  const int c = character;
  const size_t len = strnlen(entered_name, sizeof entered_name);
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  if (letter && len < 10) {
    entered_name[len] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    entered_name[len + 1] = 0;
  }
  if (key == KEY_BACKSPACE) {
    if (len > 0) entered_name[len - 1] = 0;
    return true;
  }
  return false;
}

void enter_level_select_name(int level) {
  std::snprintf(entered_name, sizeof entered_name, "WARPS%d", level);
}

int choose_start_level(const char *name) {
  if (std::strncmp(name, "WARPS", 5) == 0) {
    // The level-select start touches nobody's entry in the player list.
    current_player = -1;
    long level = std::strtol(name + 5, nullptr, 10);
    if (level >= 1 && level <= RECORD_LEVELS) {
      level_select_used = 1;
      return static_cast<int>(level);
    }
    return 1;
  }
  return choose_player_entry(name);
}

void update_player_level(int level) {
  // Only the entry chosen for this game, and only while it is still in the list.
  if (current_player < 0 || current_player >= player_count) return;
  player_entry &e = player_list[current_player];
  if (e.level == level) return;
  e.level = level;
  // Saved at once, so the level reached is there at the next start.
  save_records();
}

void reset_session_records() {
  current_player = -1;
  level_select_used = 0;
  memset(entered_name, 0, sizeof entered_name);
}
