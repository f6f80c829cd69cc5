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
// Every effect has the same loudness: an RMS over the whole effect of 2920 (-21 dB below
// full scale), peaks at most 16000 (under half of full scale, so an effect over the music
// leaves the mix room), and a fade-in of 5 ms.
constexpr double kEffectRms = 2920.0;
constexpr double kEffectPeak = 16000.0;
constexpr size_t kEffectFadeIn = kEffectRate * 5 / 1000;
// The one exception: the bomb's blast stands 6 dB above the others (an RMS of 5840) with
// peaks up to 24000, so that it is felt over a click and over the music.
constexpr double kExplosionRms = kEffectRms * 2.0;
constexpr double kExplosionPeak = 24000.0;
constexpr int kExplosionSlot = 10;

// Music tracks: "wait", "score", "level1".."level9", "lwin", "lloose".
constexpr int kTrackCount = 13;
extern const char *const kTrackNames[kTrackCount];
Module make_track(int index);
// Playing time of one pass through the song, in seconds, as the players count
// it: speed and tempo as the rows set them, a pattern break (Dxx) ending its
// pattern early.
double module_seconds(const Module &m);
