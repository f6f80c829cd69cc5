// Pseudo-random numbers: a seeded gameplay generator whose seed a replay records, and a
// cosmetic generator for everything that must never change how a level plays out.
#pragma once
#include <cstdint>

// Gameplay generator. Only the water step's preferred side and the random bonus draw from
// it, so a replay that restores the seed replays the same level exactly.
void seed_gameplay_random(uint32_t seed);
uint32_t gameplay_random_seed();
int gameplay_random(); // 0 .. 0x7FFFFFFF

// Cosmetic generator: the level music and anything else that must not affect play.
void seed_cosmetic_random(uint32_t seed);
int cosmetic_random(); // 0 .. 0x7FFFFFFF
