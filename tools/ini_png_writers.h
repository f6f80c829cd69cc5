// Small text and picture writers of the data generator: INI files for the
// configuration and texts, and PNG copies of the pictures for reviewing.
#pragma once
#include <string>
#include <vector>

#include "picture.h"

struct IniLine {
  std::string section;
  std::string key;
  std::string value;
};
// Entries are grouped under their section headers in the order given; lines
// end with CR LF like the Windows profile files the game reads.
std::string encode_ini(const std::vector<IniLine> &entries);
bool write_ini(const char *path, const std::vector<IniLine> &entries);

// An RGB PNG of a palette picture (stored, uncompressed deflate blocks).
std::vector<uint8_t> encode_png(const Picture &p, int zoom);
// An RGB PNG of w x h pixels given as red, green, blue bytes, rows top first.
std::vector<uint8_t> encode_png_rgb(const uint8_t *rgb, int w, int h);
// An RGBA PNG (red, green, blue, alpha bytes per pixel), for pictures with a
// transparent background such as the desktop icons.
std::vector<uint8_t> encode_png_rgba(const uint8_t *rgba, int w, int h);
bool write_png(const char *path, const Picture &p, int zoom);
