// Level records: the table of the best result of each level, the player list, the records file
// that mirrors both, and the rules that change them (new record, player entry, player level).
#include "records/records.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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
unsigned char record_changed[RECORD_LEVELS];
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
void folder_of(const char *path, char *folder, size_t size) {
  const char *slash = std::strrchr(path, '/');
  if (!slash) {
    std::snprintf(folder, size, ".");
  } else if (slash == path) {
    std::snprintf(folder, size, "/");
  } else {
    std::snprintf(folder, size, "%.*s", static_cast<int>(slash - path), path);
  }
}

void sync_folder_of(const char *path) {
  char folder[1100];
  folder_of(path, folder, sizeof folder);
  int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Writes all of `size` bytes to fd; false with errno set when the system refuses.
bool write_all(int fd, const uint8_t *bytes, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Writes `size` bytes to `path` through a temporary of a name no other game uses
// ("<path>.tmp.<process>.<n>"): the temporary is written and synced, renamed over `path` and
// the folder synced. 1 when done; 0 leaves `path` as it was and says why.
int write_file_safely(const char *path, const uint8_t *bytes, size_t size) {
  static unsigned serial = 0;
  char temp[1100];
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
    int n = std::snprintf(temp, sizeof temp, "%s.tmp.%ld.%u", path, static_cast<long>(getpid()),
                          serial++);
    if (n < 0 || static_cast<size_t>(n) >= sizeof temp) {
      std::fprintf(stderr, "records: the records file path is too long\n");
      return 0;
    }
    fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    std::fprintf(stderr, "records: cannot write %s (%s); the old file is kept\n", temp,
                 std::strerror(errno));
    return 0;
  }
  size_t wanted = size < records_write_limit ? size : records_write_limit;
  bool ok = write_all(fd, bytes, wanted);
  if (wanted < size) {
    // The writer was stopped part-way, as by a crash: the temporary file stays behind and
    // the records file is not touched.
    close(fd);
    return 0;
  }
  int err = ok ? 0 : errno;
  if (ok && fsync(fd) != 0) err = errno, ok = false;
  if (close(fd) != 0 && ok) err = errno, ok = false;
  if (ok && std::rename(temp, path) != 0) err = errno, ok = false;
  if (!ok) {
    std::fprintf(stderr, "records: cannot save the records to %s (%s); the old file is kept\n",
                 path, std::strerror(err));
    std::remove(temp);
    return 0;
  }
  sync_folder_of(path);
  return 1;
}

// True for the names of the temporaries a save of `base` writes: "<base>.tmp" (older
// games), "<base>.tmp.<process>.<n>", and the same after "<base>.damaged[N]".
bool is_temporary_of(const char *name, const char *base) {
  size_t len = std::strlen(base);
  if (std::strncmp(name, base, len) != 0) return false;
  const char *p = name + len;
  if (std::strncmp(p, ".damaged", 8) == 0) {
    p += 8;
    if (*p >= '2' && *p <= '9') p++;
  }
  if (std::strncmp(p, ".tmp", 4) != 0) return false;
  p += 4;
  if (*p == 0) return true;
  for (int part = 0; part < 2; part++) {
    if (*p++ != '.') return false;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') p++;
  }
  return *p == 0;
}

// Saves are done one game at a time: each holds an advisory lock on "<path>.lock" while it
// reads the file, merges and writes. The system lets go of the lock when a game dies, so a
// crash never leaves the file locked. Returns the lock's descriptor, or -1 with a message
// when it could not be had within `wait_ms` (0: one try, quietly).
int take_records_lock(const char *path, int wait_ms) {
  char name[1100];
  int n = std::snprintf(name, sizeof name, "%s.lock", path);
  if (n < 0 || static_cast<size_t>(n) >= sizeof name) {
    std::fprintf(stderr, "records: the records file path is too long\n");
    return -1;
  }
  int fd = open(name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    if (wait_ms > 0)
      std::fprintf(stderr, "records: cannot open the lock %s (%s)\n", name, std::strerror(errno));
    return -1;
  }
  for (int waited = 0;; waited += 10) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    int err = errno;
    if ((err != EWOULDBLOCK && err != EINTR) || waited >= wait_ms) {
      if (wait_ms > 0)
        std::fprintf(stderr, "records: cannot lock %s (%s)\n", name,
                     err == EWOULDBLOCK ? "another game holds it" : std::strerror(err));
      close(fd);
      return -1;
    }
    usleep(10000);
  }
}

void release_records_lock(int fd) {
  if (fd < 0) return;
  flock(fd, LOCK_UN);
  close(fd);
}

// A game starting up removes the temporaries that saves cut short left beside the records
// file. A temporary is only ever written by a game holding the lock, so while this game
// holds it (the caller does) every temporary there is stale: another game's live one cannot
// be there.
void remove_stale_temporaries(const char *path) {
  char folder[1100];
  folder_of(path, folder, sizeof folder);
  const char *slash = std::strrchr(path, '/');
  const char *base = slash ? slash + 1 : path;
  if (DIR *d = opendir(folder)) {
    while (struct dirent *e = readdir(d)) {
      if (!is_temporary_of(e->d_name, base)) continue;
      char temp[1400];
      int n = std::snprintf(temp, sizeof temp, "%s/%s", folder, e->d_name);
      struct stat st;
      if (n < 0 || static_cast<size_t>(n) >= sizeof temp || lstat(temp, &st) != 0 ||
          !S_ISREG(st.st_mode))
        continue;
      if (std::remove(temp) == 0)
        std::fprintf(stderr, "records: removed %s, left by a save that was cut short\n", temp);
    }
    closedir(d);
  }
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

namespace {

// Reads a records file image into `table` and a new player list of room entries + 100
// (*list, *count, *capacity). Whatever is damaged is reported on stderr and the whole parts
// are kept. Returns 1 when the image was sound, 0 when something was damaged.
int decode_image(const uint8_t *bytes, size_t size, level_record *table, player_entry **list,
                 int *count, int *capacity) {
  int sound = 1;
  for (int i = 0; i < RECORD_LEVELS; i++) {
    table[i].time = -1;
    table[i].amount = -1;
    std::memcpy(table[i].name, DEFAULT_HOLDER, std::strlen(DEFAULT_HOLDER) + 1);
  }
  size_t whole = size / RECORD_BYTES;
  if (whole > static_cast<size_t>(RECORD_LEVELS)) whole = RECORD_LEVELS;
  for (size_t i = 0; i < whole; i++) {
    const uint8_t *p = bytes + RECORD_BYTES * i;
    table[i].time = get_int32(p);
    table[i].amount = get_int32(p + 4);
    std::memcpy(table[i].name, p + 8, RECORD_NAME_SIZE);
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
    int32_t stated = get_int32(bytes + RECORDS_TABLE_BYTES);
    size_t present = (size - RECORDS_HEADER_BYTES) / PLAYER_ENTRY_BYTES;
    // A negative count, or one the file cannot hold, is damage: the whole entries the file
    // does hold are kept rather than thrown away.
    if (stated < 0 || static_cast<size_t>(stated) > present) {
      std::fprintf(stderr,
                   "records: the records file says %d players but holds %zu; "
                   "reading those %zu\n",
                   static_cast<int>(stated), present, present);
      entries = present;
      sound = 0;
    } else {
      entries = static_cast<size_t>(stated);
    }
    if (entries > static_cast<size_t>(PLAYER_FILE_MAX)) {
      std::fprintf(stderr, "records: only the first %d of %zu players are read\n", PLAYER_FILE_MAX,
                   entries);
      entries = PLAYER_FILE_MAX;
      sound = 0;
    }
  }

  size_t room = entries + PLAYER_ROOM_EXTRA;
  *list = static_cast<player_entry *>(std::calloc(room, sizeof(player_entry)));
  *capacity = *list ? static_cast<int>(room) : 0;
  if (!*list) {
    std::fprintf(stderr, "records: no memory for the player list; names are not remembered\n");
    entries = 0;
  }
  for (size_t j = 0; j < entries; j++) {
    const uint8_t *p = bytes + RECORDS_HEADER_BYTES + PLAYER_ENTRY_BYTES * j;
    std::memcpy((*list)[j].name, p, RECORD_NAME_SIZE);
    (*list)[j].level = get_int32(p + RECORD_NAME_SIZE);
  }
  *count = static_cast<int>(entries);
  return sound;
}

// What reading the records file found.
enum ReadResult { READ_OK, READ_MISSING, READ_REFUSED };

// Reads the whole records file at `path` (a real path, links followed) into a new buffer
// (*bytes, *size; freed by the caller). READ_MISSING when there is no file; READ_REFUSED, with
// `why` filled, when it is no plain file, cannot be read or is longer than the game keeps
// (saving would then cut the list of players short). *st receives the file's status.
ReadResult read_records_file(const char *path, uint8_t **bytes, size_t *size, struct stat *st,
                             char *why, size_t why_size) {
  *bytes = nullptr;
  *size = 0;
  // Opened without waiting and checked on the open file: a folder, a device or a pipe (which
  // would block the start) is left alone.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return READ_MISSING;
    std::snprintf(why, why_size, "cannot be read (%s)", std::strerror(errno));
    return READ_REFUSED;
  }
  if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    close(fd);
    std::snprintf(why, why_size, "is not a plain file");
    return READ_REFUSED;
  }
  // One byte more than the largest file read, to notice a longer one.
  size_t room = RECORDS_FILE_MAX + 1;
  uint8_t *buffer = static_cast<uint8_t *>(std::malloc(room));
  if (!buffer) {
    close(fd);
    std::snprintf(why, why_size, "cannot be read (no memory)");
    return READ_REFUSED;
  }
  size_t got = 0;
  while (got < room) {
    ssize_t n = read(fd, buffer + got, room - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      std::snprintf(why, why_size, "cannot be read (%s)", std::strerror(errno));
      close(fd);
      std::free(buffer);
      return READ_REFUSED;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got > RECORDS_FILE_MAX) {
    std::free(buffer);
    std::snprintf(why, why_size, "is longer than the %zu bytes of %d players this game keeps",
                  RECORDS_FILE_MAX, PLAYER_FILE_MAX);
    return READ_REFUSED;
  }
  *bytes = buffer;
  *size = got;
  return READ_OK;
}

// Set by reset_records until a save has written the reset table: a merge then takes this
// game's table as it is instead of keeping the better of the two.
int reset_pending = 0;

// The damaged file this game has already kept a copy of (it is not copied again at a save).
dev_t copied_dev = 0;
ino_t copied_ino = 0;
int copied_damaged = 0;

// a beats b: more water, or as much in fewer ticks; an empty record beats nothing.
bool better_record(const level_record &a, const level_record &b) {
  if (a.amount != b.amount) return a.amount > b.amount;
  return a.time != -1 && (b.time == -1 || a.time < b.time);
}

int compare_names(const void *a, const void *b) {
  const player_entry *x = *static_cast<const player_entry *const *>(a);
  const player_entry *y = *static_cast<const player_entry *const *>(b);
  int c = std::strncmp(x->name, y->name, RECORD_NAME_SIZE);
  if (c != 0) return c;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Merges what another game may have saved since this one read the file (`table` and the
// `file_count` players of `file_list`) into this game's table and player list: each level
// keeps the better record (unless this game reset them), each player the highest level
// either game reached; the file's players keep their order and this game's new names follow.
// The list never grows past the PLAYER_FILE_MAX players the game reads back. False when
// there is no memory for the merge (nothing is changed then).
bool merge_into_memory(const level_record *table, const player_entry *file_list, int file_count) {
  // A level this game did not change takes what the file holds (another game's record, or
  // its reset); one it changed keeps the better of the two.
  if (!reset_pending)
    for (int i = 0; i < RECORD_LEVELS; i++)
      if (!record_changed[i] || !better_record(records[i], table[i])) records[i] = table[i];

  // This game's entries sorted by name, to find each of the file's names.
  const player_entry **sorted = static_cast<const player_entry **>(
      std::malloc(sizeof(player_entry *) * static_cast<size_t>(player_count > 0 ? player_count : 1)));
  unsigned char *matched = static_cast<unsigned char *>(
      std::calloc(static_cast<size_t>(player_count > 0 ? player_count : 1), 1));
  size_t room = static_cast<size_t>(file_count) + static_cast<size_t>(player_count);
  int spare = player_capacity - player_count;
  if (spare < 0) spare = 0;
  player_entry *merged =
      static_cast<player_entry *>(std::calloc(room + static_cast<size_t>(spare) + 1, sizeof(player_entry)));
  if (!sorted || !matched || !merged) {
    std::free(sorted);
    std::free(matched);
    std::free(merged);
    std::fprintf(stderr, "records: no memory to merge the records file\n");
    return false;
  }
  for (int j = 0; j < player_count; j++) sorted[j] = &player_list[j];
  std::qsort(sorted, static_cast<size_t>(player_count), sizeof *sorted, compare_names);

  int count = 0;
  int current = -1;
  for (int j = 0; j < file_count; j++) {
    player_entry e = file_list[j];
    // The first of this game's entries of that name, then all that follow it.
    int lo = 0, hi = player_count;
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (std::strncmp(sorted[mid]->name, e.name, RECORD_NAME_SIZE) < 0) lo = mid + 1;
      else hi = mid;
    }
    for (int k = lo; k < player_count && std::strncmp(sorted[k]->name, e.name, RECORD_NAME_SIZE) == 0; k++) {
      int index = static_cast<int>(sorted[k] - player_list);
      matched[index] = 1;
      if (sorted[k]->level > e.level) e.level = sorted[k]->level;
      if (index == current_player && current < 0) current = count;
    }
    merged[count++] = e;
  }
  int dropped = 0;
  for (int j = 0; j < player_count; j++) {
    if (matched[j]) continue;
    if (count >= PLAYER_FILE_MAX) {
      dropped++;
      continue;
    }
    if (j == current_player) current = count;
    merged[count++] = player_list[j];
  }
  if (dropped)
    std::fprintf(stderr, "records: the list of players is full (%d names); %d new names are not "
                         "remembered\n", PLAYER_FILE_MAX, dropped);
  std::free(sorted);
  std::free(matched);
  std::free(player_list);
  player_list = merged;
  player_count = count;
  player_capacity = count + spare;
  current_player = current;
  return true;
}

}  // namespace

int decode_records(const uint8_t *bytes, size_t size) {
  std::free(player_list);
  player_list = nullptr;
  current_player = -1;
  return decode_image(bytes, size, records, &player_list, &player_count, &player_capacity);
}

int records_save_failed = 0;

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

// Keeps a copy of a damaged file before a save replaces it, once per file. False when no
// copy could be made (the file must then not be replaced).
static bool keep_copy_once(const char *path, const uint8_t *bytes, size_t size,
                           const struct stat &st) {
  if (copied_damaged && st.st_dev == copied_dev && st.st_ino == copied_ino) return true;
  if (!keep_damaged_copy(path, bytes, size)) return false;
  copied_damaged = 1;
  copied_dev = st.st_dev;
  copied_ino = st.st_ino;
  return true;
}

// Under the lock: reads what the file holds now, merges it in, writes the result.
static int merge_and_write(const char *path) {
  uint8_t *bytes = nullptr;
  size_t size = 0;
  struct stat st;
  char why[300];
  switch (read_records_file(path, &bytes, &size, &st, why, sizeof why)) {
    case READ_REFUSED:
      std::fprintf(stderr, "records: %s %s, so it is not replaced\n", path, why);
      return 0;
    case READ_MISSING:
      break;
    case READ_OK: {
      level_record table[RECORD_LEVELS];
      player_entry *list = nullptr;
      int count = 0, capacity = 0;
      bool ok = true;
      if (!decode_image(bytes, size, table, &list, &count, &capacity) &&
          !keep_copy_once(path, bytes, size, st)) {
        std::fprintf(stderr, "records: no copy of the damaged file %s could be made, so it is "
                             "not replaced\n", path);
        ok = false;
      }
      if (ok && !list) ok = false;
      if (ok) ok = merge_into_memory(table, list, count);
      std::free(list);
      std::free(bytes);
      if (!ok) return 0;
      break;
    }
  }
  size_t total = records_file_bytes();
  uint8_t *out = static_cast<uint8_t *>(std::malloc(total));
  if (!out) {
    std::fprintf(stderr, "records: no memory to save the records\n");
    return 0;
  }
  encode_records(out, total);
  // The new contents go to a temporary file in the same folder, which then replaces the old
  // file in one rename: a crash or a full disk never leaves a half-written records file.
  int ok = write_file_safely(path, out, total);
  std::free(out);
  if (ok) {
    reset_pending = 0;
    std::memset(record_changed, 0, sizeof record_changed);
  }
  return ok;
}

int load_records_from(const char *link_path) {
  keep_unread_file = 0;
  std::memset(record_changed, 0, sizeof record_changed);
  reset_pending = 0;
  copied_damaged = 0;
  char path[1100];
  int dangling = 0;
  if (!follow_links(link_path, path, sizeof path, &dangling)) {
    return leave_file_alone(link_path, "cannot be followed to a file");
  }
  // With the lock free, no other game is half-way through a save: leftovers of saves that
  // were cut short go. When another game holds it (or the folder cannot be written) the file
  // is read all the same: a save replaces it in one rename, so it is always whole.
  int lock = take_records_lock(path, 0);
  if (lock >= 0) remove_stale_temporaries(path);
  uint8_t *bytes = nullptr;
  size_t size = 0;
  struct stat st;
  char why[300];
  switch (read_records_file(path, &bytes, &size, &st, why, sizeof why)) {
    case READ_REFUSED:
      release_records_lock(lock);
      return leave_file_alone(path, why);
    case READ_MISSING:
      if (dangling)
        std::fprintf(stderr,
                     "records: %s is a link to %s, which does not exist; a new records file is "
                     "made there\n",
                     link_path, path);
      // First start: the default table, written at once so the file exists.
      set_default_records();
      make_player_room(0);
      // A game starting beside this one is merged with, not overwritten.
      if (lock < 0) lock = take_records_lock(path, RECORDS_LOCK_WAIT_MS);
      records_save_failed = lock >= 0 && merge_and_write(path) ? 0 : 1;
      release_records_lock(lock);
      return 1;
    case READ_OK:
      break;
  }
  if (!decode_records(bytes, size) && !keep_copy_once(path, bytes, size, st)) {
    // What could still be recovered from the damaged file is not thrown away by a save
    // when no copy of it could be made.
    keep_unread_file = 1;
    std::fprintf(stderr, "records: no copy of the damaged file %s could be made, so it is not "
                         "replaced\n", path);
  }
  release_records_lock(lock);
  std::free(bytes);
  return 1;
}

int save_records_to(const char *link_path) {
  if (keep_unread_file) {
    std::fprintf(stderr, "records: %s could not be read at start, so it is not replaced\n",
                 link_path);
    records_save_failed = 1;
    return 0;
  }
  char path[1100];
  int dangling = 0;
  int ok = 0;
  if (follow_links(link_path, path, sizeof path, &dangling)) {
    // Another game on the same file may save too: one at a time, each reading what the
    // other wrote and merging its own changes in, so neither loses what the other saved.
    int lock = take_records_lock(path, RECORDS_LOCK_WAIT_MS);
    if (lock >= 0) {
      ok = merge_and_write(path);
      release_records_lock(lock);
    }
  }
  records_save_failed = ok ? 0 : 1;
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
  if (!records_file_path(path, sizeof path)) {
    records_save_failed = 1;
    return 0;
  }
  return save_records_to(path);
}

int reset_records() {
  set_default_records();
  reset_pending = 1;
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
  record_changed[level - 1] = 1;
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
  if (player_count >= player_capacity || player_count >= PLAYER_FILE_MAX) {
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
