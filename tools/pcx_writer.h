// PCX writer of the data generator: 8-bit, one plane, run-length encoded
// pictures with the 256-colour palette behind marker byte 12.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Encodes a width x height picture (one palette index per pixel, rows top
// first) with its 768-byte palette (red, green, blue, each 0..255).
// Rows are encoded one by one, runs never cross a row end, and the width is
// stored as bytes per line (widths must be even so the loader needs no
// padding). Returns the file bytes.
std::vector<uint8_t> encode_pcx(const uint8_t *pixels, int width, int height,
                                const uint8_t *palette);

// encode_pcx, then writes the bytes to path. Returns false when the file
// cannot be written.
bool write_pcx(const char *path, const uint8_t *pixels, int width, int height,
               const uint8_t *palette);

// Writes bytes to a file; false on failure. Shared by every writer.
bool write_file_bytes(const char *path, const std::vector<uint8_t> &bytes);
