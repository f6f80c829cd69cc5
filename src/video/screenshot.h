// Screenshots: the 320x200 picture with its palette saved as an uncompressed 8-bit BMP
// file (F9) in the folder the game was started from.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t BMP_FILE_SIZE = 65078;

// Builds the whole BMP file of a 320x200 picture and a 768-byte (r, g, b) palette.
void build_bmp(uint8_t out[BMP_FILE_SIZE], const uint8_t *picture, const uint8_t *palette);
// Writes that file to `path` (replacing it). Returns false when it cannot be written.
bool write_bmp_file(const char *path, const uint8_t *picture, const uint8_t *palette);

// Saves "shotN.bmp" in the screenshot folder with the lowest free N from the run's
// counter on: an existing screenshot is never overwritten. Reports nothing on failure.
void save_screenshot(const uint8_t *picture, const uint8_t *palette);
// The folder screenshots go to: the working folder when the game started (set once at
// start-up; tests may change it). An empty string means the current folder.
void set_screenshot_dir(const char *dir);
// The counter the next screenshot starts looking from (tests).
extern int screenshot_counter;
