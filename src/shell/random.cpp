// Pseudo-random numbers: a seeded gameplay generator whose seed a replay records, and a
// cosmetic generator for everything that must never change how a level plays out.
#include "shell/random.h"

#include <chrono>

namespace {

// Each generator is a 64-bit xorshift* state; the seed is spread over the state with the
// splitmix64 finaliser so that neighbouring seeds give unrelated sequences.
struct Generator {
  uint64_t state;
  uint32_t seed;
};

Generator gameplay_generator = {0, 0};
Generator cosmetic_generator = {0, 0};
bool gameplay_seeded = false;
bool cosmetic_seeded = false;

uint64_t spread_seed(uint32_t seed) {
  uint64_t z = static_cast<uint64_t>(seed) + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return z != 0 ? z : 0x2545F4914F6CDD1Dull;
}

void seed_generator(Generator &g, uint32_t seed) {
  g.seed = seed;
  g.state = spread_seed(seed);
}

int next_value(Generator &g) {
  g.state ^= g.state >> 12;
  g.state ^= g.state << 25;
  g.state ^= g.state >> 27;
  uint64_t r = g.state * 0x2545F4914F6CDD1Dull;
  return static_cast<int>(r >> 33); // 31 bits, never negative
}

} // namespace

void seed_gameplay_random(uint32_t seed) {
  seed_generator(gameplay_generator, seed);
  gameplay_seeded = true;
}

uint32_t gameplay_random_seed() { return gameplay_generator.seed; }

int gameplay_random() {
  if (!gameplay_seeded) seed_gameplay_random(0);
  return next_value(gameplay_generator);
}

void seed_cosmetic_random(uint32_t seed) {
  seed_generator(cosmetic_generator, seed);
  cosmetic_seeded = true;
}

int cosmetic_random() {
  // Left unseeded, the cosmetic generator starts from the clock, so the level music
  // differs from one run to the next; nothing that shapes play depends on it.
  if (!cosmetic_seeded)
    seed_cosmetic_random(static_cast<uint32_t>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
  return next_value(cosmetic_generator);
}
