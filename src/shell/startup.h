// The program's shared buffers, the user's folders, and the two shared failure operations
// (the window and the devices are device/window.h).
#pragma once
#include <cstdint>

// Global buffers, allocated at start-up and held until exit (null when not allocated).
extern uint8_t *level_palette;  // 768 bytes
extern uint8_t *qmx_palette;    // 768 bytes
extern uint8_t *temp_mem1;      // 131072 bytes
extern uint8_t *temp_mem2;      // 131072 bytes
constexpr unsigned TEMP_MEM_SIZE = 131072;

// Allocates whichever of the four global buffers is missing (after a failure report has
// released them). Returns false, after the failure report, when one cannot be allocated.
bool allocate_global_buffers();

// Shows a message box titled "ERROR" with `text`, then release_all_buffers().
void fatal_error(const char *text);
// Releases level_palette, qmx_palette, temp_mem1, temp_mem2 (each only if allocated,
// marked released) and then what the hooks release, the last added first.
void release_all_buffers();
// Adds a function that release_all_buffers calls too (the level's buffers); once each.
void add_release_hook(void (*release)());
// Creates the folders of a GamePath-style path (both separators), left to right, each
// component followed by a separator (the first one too, unless it is ".", "..", a drive or
// the root); relative paths lie inside the user's data folder. A folder that cannot be made
// is said on stderr with its cause. Returns 1 when the path holds a separator, else 0.
int make_directories(const char *path);
// Reads GamePath (already in game_path) and creates its folders.
void read_game_path();
