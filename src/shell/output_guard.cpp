// The files of one run: inputs opened only when they are regular files of a sane size,
// outputs never written over an input or over another output.
#include "shell/output_guard.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// What names a file: its device and inode when it is there, else its folder's device and
// inode and its name (two paths to one file not yet made compare equal that way).
struct FileKey {
  // Decides which half of the key counts: when true, dev and ino; when false, the folder fields
  // and name.
  bool exists;
  dev_t dev;
  ino_t ino;
  bool folder_known;
  dev_t folder_dev;
  ino_t folder_ino;
  char name[256];
  bool is_dir;
};

// One path registered for this run. Outputs are found again by their option text in `what`, or by
// their stream once it is open.
struct Entry {
  bool input;
  char what[48];     // "the replay", "--record", ...
  char path[1024];
  FileKey key;
  FILE *file;        // an output opened with output_open (null before)
  bool failed;       // its error has been reported
};

// The array never moves, so Entry pointers stay usable while more entries are added.
constexpr int MAX_ENTRIES = 24;
Entry entries[MAX_ENTRIES];
int entry_count = 0;
// Stays set until guard_reset, however many outputs succeed afterwards.
bool any_failure = false;
const char *program = "runnel";  // names the messages

// A link to nothing names the file it would create: its target, read link by link.
bool follow_dangling_link(const char *path, char *out, size_t out_size) {
  char link[1024], target[1024];
  snprintf(link, sizeof link, "%s", path);
  bool followed = false;
  struct stat st;
  // Ends at the first path that is not a link; a missing target ends it too, because lstat fails
  // there. The cap of 40 stops links that form a circle.
  for (int hops = 0; hops < 40 && lstat(link, &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) break;
    // readlink does not terminate its result, which is why one byte of target was held back.
    target[n] = 0;
    const char *slash = strrchr(link, '/');
    // A relative target counts from the link's own folder: link out/a with target b gives out/b.
    // An absolute target, or a link named without a folder, is taken as it is.
    const int made = target[0] == '/' || !slash
                         ? snprintf(out, out_size, "%s", target)
                         : snprintf(out, out_size, "%.*s/%s", (int)(slash - link), link, target);
    // A path cut short would name some other file, so the caller falls back to the path it was
    // given.
    if (made < 0 || (size_t)made >= out_size || (size_t)made >= sizeof link) return false;
    memcpy(link, out, (size_t)made + 1);
    followed = true;
  }
  return followed;
}

void key_of(const char *given, FileKey *k) {
  *k = FileKey{};
  struct stat st;
  char resolved[1024];
  const char *path = given;
  // stat follows links and so also fails on a link whose target is missing; the key must then
  // describe the target, since that is the file an open would create.
  if (stat(path, &st) != 0 && follow_dangling_link(given, resolved, sizeof resolved)) path = resolved;
  if (stat(path, &st) == 0) {
    k->exists = true;
    k->dev = st.st_dev;
    k->ino = st.st_ino;
    k->is_dir = S_ISDIR(st.st_mode);
    return;
  }
  // Not there (yet): its folder and its name.
  const char *slash = strrchr(path, '/');
  // out/run.txt splits into folder out and name run.txt; a bare run.txt belongs to the current
  // folder.
  char folder[1024];
  if (!slash) {
    snprintf(folder, sizeof folder, ".");
  } else if (slash == path) {
    // For a path such as /run.txt the text before the slash is empty, so the root is named
    // outright.
    snprintf(folder, sizeof folder, "/");
  } else {
    snprintf(folder, sizeof folder, "%.*s", (int)(slash - path), path);
  }
  const int made = snprintf(k->name, sizeof k->name, "%s", slash ? slash + 1 : path);
  if (made < 0 || (size_t)made >= sizeof k->name) return;  // no such name: compares with nothing
  if (stat(folder, &st) == 0) {
    k->folder_known = true;
    k->folder_dev = st.st_dev;
    k->folder_ino = st.st_ino;
  }
}

bool same_file(const FileKey &a, const FileKey &b) {
  // A key taken before a file was made never equals one taken afterwards, which is why output_open
  // replaces the entry's key once the file is open.
  if (a.exists || b.exists) return a.exists && b.exists && a.dev == b.dev && a.ino == b.ino;
  return a.folder_known && b.folder_known && a.folder_dev == b.folder_dev &&
         a.folder_ino == b.folder_ino && strcmp(a.name, b.name) == 0;
}

// Returns null when the table is full.
Entry *add_entry(bool input, const char *what, const char *path, const FileKey &key) {
  if (entry_count == MAX_ENTRIES) return nullptr;
  Entry &e = entries[entry_count++];
  // guard_reset only rewinds the count, so this slot may still hold an older entry's stream and
  // failed flag.
  e = Entry{};
  e.input = input;
  snprintf(e.what, sizeof e.what, "%s", what);
  snprintf(e.path, sizeof e.path, "%s", path);
  e.key = key;
  return &e;
}

// The entry other than `self` that names the same file as `key`, if any.
const Entry *clash(const FileKey &key, const Entry *self) {
  // With a null `self` every entry is compared.
  for (int i = 0; i < entry_count; ++i)
    if (&entries[i] != self && same_file(entries[i].key, key)) return &entries[i];
  return nullptr;
}

void say_clash(const char *option, const char *path, const Entry &other) {
  if (other.input)
    fprintf(stderr, "%s: %s %s is %s of this run (%s); it is not overwritten\n", program, option, path,
            other.what, other.path);
  else
    fprintf(stderr, "%s: %s %s is also the file of %s; one file cannot hold both\n", program, option,
            path, other.what);
}

Entry *entry_of_file(FILE *f) {
  for (int i = 0; i < entry_count; ++i)
    if (entries[i].file == f && !entries[i].input) return &entries[i];
  return nullptr;
}

// Reports an entry's first error only, so output_check followed by output_close prints one
// message.
void report(Entry *e, int error) {
  if (e->failed) return;
  e->failed = true;
  output_failure(e->what, e->path, error);
}

}  // namespace

// ---- Inputs ----------------------------------------------------------------------------

FILE *open_input_file(const char *path, const char *what, long max_bytes, char *err,
                      size_t err_size) {
  // O_NONBLOCK lets the open of a pipe without a writer return at once, so the type check below
  // can turn it down.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    snprintf(err, err_size, "cannot open the %s %s: %s", what, path, strerror(errno));
    return nullptr;
  }
  struct stat st;
  // Asks about the open descriptor, not the path, so the file judged is the very one that will be
  // read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    snprintf(err, err_size, "the %s %s is not a regular file (%s)", what, path,
             S_ISDIR(st.st_mode) ? "a folder" : S_ISFIFO(st.st_mode) ? "a pipe" : "a device or other");
    close(fd);
    return nullptr;
  }
  // A file of exactly max_bytes is still accepted.
  if (st.st_size > max_bytes) {
    snprintf(err, err_size, "the %s %s is larger than %ld bytes; no %s is that long", what, path,
             max_bytes, what);
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE *f = fdopen(fd, "rb");
  if (!f) {
    snprintf(err, err_size, "cannot open the %s %s: %s", what, path, strerror(errno));
    // fdopen takes over the descriptor only when it succeeds; after a failure it must be closed
    // here, and the null is returned below.
    close(fd);
  }
  return f;
}

// ---- This run's files ------------------------------------------------------------------

void guard_reset() {
  // Open streams are not closed here, only forgotten, and the program name is kept.
  entry_count = 0;
  any_failure = false;
}

void guard_add_input(const char *what, const char *path) {
  if (!path || !*path || strcmp(path, "-") == 0) return;
  FileKey k;
  key_of(path, &k);
  add_entry(true, what, path, k);
}

bool guard_claim_output(const char *option, const char *path) {
  if (strcmp(path, "-") == 0) return true;
  // output_open claims again by itself, so an option claimed earlier must pass here instead of
  // clashing with its own entry.
  for (int i = 0; i < entry_count; ++i)
    if (!entries[i].input && strcmp(entries[i].what, option) == 0) return true;  // claimed already
  FileKey k;
  key_of(path, &k);
  if (k.is_dir) {
    fprintf(stderr, "%s: %s %s is a folder, not a file\n", program, option, path);
    return false;
  }
  if (const Entry *other = clash(k, nullptr)) {
    say_clash(option, path, *other);
    return false;
  }
  if (!add_entry(false, option, path, k)) {
    fprintf(stderr, "%s: %s %s: too many files in one run\n", program, option, path);
    return false;
  }
  return true;
}

// Only asks and registers nothing, so output_write_file can write the same path repeatedly.
bool guard_may_write(const char *option, const char *path) {
  FileKey k;
  key_of(path, &k);
  const Entry *other = clash(k, nullptr);
  if (!other) return true;
  say_clash(option, path, *other);
  return false;
}

// ---- Outputs ---------------------------------------------------------------------------

FILE *output_open(const char *option, const char *path, bool refuse_existing) {
  if (strcmp(path, "-") == 0) {
    // Standard output may carry several outputs; it is checked like any other.
    Entry *e = entry_of_file(stdout);
    // The first option to use standard output names the entry, and later ones share it. Its empty
    // key matches no file.
    if (!e) {
      FileKey none{};
      none.folder_known = false;
      e = add_entry(false, option, "standard output", none);
      if (e) e->file = stdout;
    }
    return stdout;
  }
  if (!guard_claim_output(option, path)) return nullptr;
  Entry *self = nullptr;
  for (int i = 0; i < entry_count; ++i)
    if (!entries[i].input && strcmp(entries[i].what, option) == 0) self = &entries[i];
  // Without waiting: a pipe nobody reads is refused (ENXIO) instead of hanging the run.
  int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | (refuse_existing ? O_EXCL : 0);
  // The flags leave out O_TRUNC: a file that proves to be an input or another output below must
  // keep its contents. It is emptied only after that check.
  int fd = open(path, flags, 0644);
  if (fd < 0) {
    if (errno == EEXIST)
      fprintf(stderr, "%s: %s %s: the file exists; it is not overwritten (add --force to "
                      "replace it)\n", program, option, path);
    else if (errno == ENXIO)
      fprintf(stderr, "%s: %s %s: a pipe that nothing reads\n", program, option, path);
    else
      fprintf(stderr, "%s: %s: cannot create %s: %s\n", program, option, path, strerror(errno));
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    fprintf(stderr, "%s: %s: cannot create %s: %s\n", program, option, path, strerror(errno));
    close(fd);
    return nullptr;
  }
  // Compared again by device and inode, because two names that differed before creation can still
  // lead to one file, for instance where the file system ignores case.
  FileKey k{};
  k.exists = true;
  k.dev = st.st_dev;
  k.ino = st.st_ino;
  if (const Entry *other = clash(k, self)) {
    say_clash(option, path, *other);
    close(fd);
    return nullptr;
  }
  // Pipes and devices have no length to cut, so only regular files are emptied.
  if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    fprintf(stderr, "%s: %s: cannot empty %s: %s\n", program, option, path, strerror(errno));
    close(fd);
    return nullptr;
  }
  // Back to blocking, so that writing to a full pipe waits instead of failing with EAGAIN.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE *f = fdopen(fd, "w");
  if (!f) {
    fprintf(stderr, "%s: %s: cannot create %s: %s\n", program, option, path, strerror(errno));
    close(fd);
    return nullptr;
  }
  if (self) {
    self->key = k;
    self->file = f;
  }
  return f;
}

bool output_check(FILE *f) {
  Entry *e = entry_of_file(f);
  // Already reported: the answer stays false without a second message.
  if (e && e->failed) return false;
  if (!ferror(f)) return true;
  // The reason, fresh: what is still buffered is tried once more.
  int error = errno;
  // Cleared first so that a non-zero value afterwards comes from this flush; otherwise the earlier
  // reason is kept.
  errno = 0;
  if (fflush(f) != 0 && errno) error = errno;
  if (e) report(e, error);
  else output_failure("an output", "?", error);
  return false;
}

bool output_close(FILE *f) {
  if (!f) return true;
  Entry *e = entry_of_file(f);
  // An earlier failure keeps the result false even if the last flush and the close succeed.
  bool ok = !(e && e->failed);
  errno = 0;
  int error = 0;
  // Buffered bytes may first meet a full disk here. The first error found is the one reported,
  // with EIO when errno gives no reason.
  if (fflush(f) != 0) error = errno ? errno : EIO;
  if (ferror(f) && !error) error = errno ? errno : EIO;
  if (f != stdout) {
    errno = 0;
    if (fclose(f) != 0 && !error) error = errno ? errno : EIO;
  } else {
    // Standard output stays open for the outputs sharing it. Clearing the stream's error mark does
    // not clear the entry's failed flag.
    clearerr(f);
  }
  if (error) {
    ok = false;
    if (e) report(e, error);
    else output_failure("an output", "?", error);
  }
  // Standard output stays known (another output may share it and close it later).
  if (e && f != stdout) e->file = nullptr;
  return ok;
}

bool output_write_file(const char *option, const char *path, const void *bytes, size_t size) {
  if (!guard_may_write(option, path)) {
    // The refusal counts in output_failed, whereas one from output_open shows only in its null
    // result.
    any_failure = true;
    return false;
  }
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    output_failure(option, path, errno);
    return false;
  }
  const char *p = static_cast<const char *>(bytes);
  size_t left = size;
  // write may take fewer bytes than asked: if 600 of 1000 go out, p moves on by 600 and 400 are
  // left. A size of 0 skips the loop and leaves an empty file.
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    // A signal came before anything was written, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved before close, which may change errno. A write that returns 0 counts as EIO, or the
      // loop could go on forever.
      const int error = n < 0 ? errno : EIO;
      close(fd);
      output_failure(option, path, error);
      return false;
    }
    p += n;
    left -= (size_t)n;
  }
  // Some file systems report a delayed write error only at close.
  if (close(fd) != 0) {
    output_failure(option, path, errno);
    return false;
  }
  return true;
}

// Marks the whole run as failed as well as printing; an error of 0 means that no reason is known.
void output_failure(const char *option, const char *path, int error) {
  any_failure = true;
  fprintf(stderr, "%s: %s: cannot write %s: %s\n", program, option, path,
          error ? strerror(error) : "a write failed");
}

bool output_failed() { return any_failure; }

// Keeps the pointer, not a copy, so the string must outlive every later message.
void guard_set_program(const char *name) { program = name; }
