// Start-up and shutdown of the program: SDL and audio, the command line, configuration,
// the global buffers, the display, and the two shared failure operations.
#include "shell/startup.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/config.h"
#include "shell/message_box.h"
#include "shell/paths.h"

#ifndef RUNNEL_VERSION
#define RUNNEL_VERSION "0"
#endif

uint8_t *level_palette = nullptr;
uint8_t *qmx_palette = nullptr;
uint8_t *temp_mem1 = nullptr;
uint8_t *temp_mem2 = nullptr;

namespace {

// What release_all_buffers releases beyond the four buffers here (the level's buffers,
// registered by the game at start-up), most recent first.
constexpr int MAX_RELEASE_HOOKS = 8;
void (*release_hooks[MAX_RELEASE_HOOKS])();
int release_hook_count = 0;

}  // namespace

void add_release_hook(void (*release)()) {
  for (int i = 0; i < release_hook_count; ++i)
    if (release_hooks[i] == release) return;
  if (release_hook_count < MAX_RELEASE_HOOKS) release_hooks[release_hook_count++] = release;
}

namespace {

bool allocate(uint8_t **buffer, size_t size, const char *message) {
  *buffer = static_cast<uint8_t *>(calloc(size, 1));
  if (*buffer) return true;
  fatal_error(message);
  return false;
}

bool allocate_if_missing(uint8_t **buffer, size_t size, const char *message) {
  return *buffer || allocate(buffer, size, message);
}

void release(uint8_t **buffer) {
  if (*buffer) {
    free(*buffer);
    *buffer = nullptr;
  }
}

}  // namespace

bool allocate_global_buffers() {
  return allocate_if_missing(&level_palette, 768, "erreur allocation palette level\n") &&
         allocate_if_missing(&qmx_palette, 768, "erreur allocation qmx_palette\n") &&
         allocate_if_missing(&temp_mem1, TEMP_MEM_SIZE, "erreur allocation temp_mem1\n") &&
         allocate_if_missing(&temp_mem2, TEMP_MEM_SIZE, "erreur allocation temp_mem2\n");
}

void fatal_error(const char *text) {
  show_message_box("ERROR", text);
  release_all_buffers();
}

void release_all_buffers() {
  release(&level_palette);
  release(&qmx_palette);
  release(&temp_mem1);
  release(&temp_mem2);
  for (int i = release_hook_count; i-- > 0;) release_hooks[i]();
}

// Creates one folder of the GamePath setting (a name relative to the user's folder, or an
// absolute one). An existing folder is no error; anything else is said, with its cause.
static void make_game_folder(const char *name) {
  char real[2048];
  if (!resolve_user_path(name, real, sizeof real)) return;
  if (mkdir(real, 0755) == 0 || errno == EEXIST) {
    struct stat st;
    if (stat(real, &st) == 0 && S_ISDIR(st.st_mode)) return;
    fprintf(stderr, "runnel: %s is not a folder; the records cannot be kept there\n", real);
    return;
  }
  fprintf(stderr, "runnel: cannot create the records folder %s (%s)\n", real, strerror(errno));
}

int make_directories(const char *path) {
  if (!path) return 0;
  char work[1024];
  memset(work, 0, sizeof work);
  size_t i = 0;
  while (path[i] && path[i] != '/' && path[i] != '\\') {
    if (i + 1 >= sizeof work) return 0;
    work[i] = path[i];
    ++i;
  }
  if (!path[i]) return 0;
  // The first component is a folder of its own too ("saves" of "saves\\scores\\"), unless it
  // is the current folder, its parent, a drive ("D:") or the root of an absolute path.
  const bool first_is_folder = i > 0 && strcmp(work, ".") != 0 && strcmp(work, "..") != 0 &&
                               !(i == 2 && work[1] == ':');
  if (first_is_folder) make_game_folder(work);
  work[i] = path[i];
  ++i;
  for (; path[i]; ++i) {
    if (i + 1 >= sizeof work) break;  // the rest would not fit the 1024-byte buffer
    if (path[i] == '/' || path[i] == '\\') make_game_folder(work);
    work[i] = path[i];
  }
  return 1;
}

void read_game_path() { make_directories(game_path); }
