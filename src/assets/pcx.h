// The game's one picture decoder: 8-bit, single-plane, run-length encoded PCX files held in
// memory, decoded into caller-owned buffers with the 256-colour palette stored at the end.
// Finding a picture in the game data is shell/pictures.h.
#pragma once
#include <cstddef>
#include <cstdint>

// Passed as `dst_size` when the caller does not give its buffer's size: only pictures up
// to PCX_MAX_PIXELS bytes (with row skip) are accepted then.
constexpr size_t PCX_SIZE_UNKNOWN = 0;
constexpr size_t PCX_MAX_PIXELS = 16u * 1024u * 1024u;

// Decodes a PCX file held in memory: the rules of load_pcx (shell/pictures.h); `label`
// names the picture in messages.
bool decode_pcx(const uint8_t *file, size_t file_size, uint8_t *dst, uint8_t *palette,
                unsigned row_skip, size_t dst_size, const char *label);
// Width (Xmax + 1) and height (Ymax + 1) from the first 12 bytes of a PCX header; false when
// fewer bytes are given.
bool pcx_header_size(const uint8_t *header, size_t header_size, int32_t size[2]);
