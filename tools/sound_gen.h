// Sound and music of the data generator: the 15 effects synthesised sample
// by sample, and the tracker modules composed from styles and a seed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio_writers.h"

constexpr int kEffectRate = 44100;
constexpr int kEffectCount = 15;
// File stem of each effect slot, in slot order.
extern const char *const kEffectNames[kEffectCount];
std::vector<int16_t> make_effect(int slot);

// Music tracks: "wait", "score", "level1".."level9", "lwin", "lloose".
constexpr int kTrackCount = 13;
extern const char *const kTrackNames[kTrackCount];
Module make_track(int index);
// Playing time of one pass through the song, in seconds, as the players count
// it: speed and tempo as the rows set them, a pattern break (Dxx) ending its
// pattern early.
double module_seconds(const Module &m);
