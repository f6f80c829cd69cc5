// Sound file writers of the data generator: WAV effects (16-bit PCM) and
// ProTracker "M.K." modules (4 channels, 31 sample slots).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Mono 16-bit PCM WAV file bytes.
std::vector<uint8_t> encode_wav(const std::vector<int16_t> &samples, int rate);
bool write_wav(const char *path, const std::vector<int16_t> &samples, int rate);

// One sample slot of a module: 8-bit signed PCM of even length (at most
// 131070 bytes); loop_start and loop_length in bytes, even; a loop length of
// 0 or 2 means no loop.
struct ModSample {
  std::string name;
  std::vector<int8_t> data;
  int volume = 64;    // 0..64
  int finetune = 0;   // -8..7
  int loop_start = 0;
  int loop_length = 0;
};

// One cell of a pattern: sample 1..31 (0 none), note as a period table index
// (0 = C-1 .. 35 = B-3, -1 none), effect 0..15 and its parameter.
struct ModCell {
  int sample = 0;
  int note = -1;
  int effect = 0;
  int param = 0;
};

struct ModPattern {
  ModCell cells[64][4];
};

struct Module {
  std::string title;
  ModSample samples[31];
  std::vector<ModPattern> patterns;
  std::vector<int> order;  // song positions, 1..128 entries
};

// The Amiga period of a note index 0..35 (C-1 .. B-3), finetune 0.
int mod_period(int note);
std::vector<uint8_t> encode_mod(const Module &m);
bool write_mod(const char *path, const Module &m);
