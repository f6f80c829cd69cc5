// The two random generators: the gameplay one replays exactly from its seed, and drawing
// from the cosmetic one never moves it.
#include <gtest/gtest.h>

#include "shell/random.h"

TEST(Random, GameplaySequenceRepeatsFromItsSeedAndCosmeticDrawsDoNotDisturbIt) {
  for (uint32_t seed : {0u, 1u, 305419896u, 0xFFFFFFFFu}) {
    seed_gameplay_random(seed);
    EXPECT_EQ(gameplay_random_seed(), seed);
    int first[8];
    for (int &v : first) v = gameplay_random();
    seed_gameplay_random(seed);
    for (int i = 0; i < 8; ++i) {
      for (int k = 0; k < 3; ++k) cosmetic_random();
      const int v = gameplay_random();
      EXPECT_EQ(v, first[i]) << "seed " << seed << " draw " << i;
      EXPECT_GE(v, 0);
    }
  }
}

TEST(Random, NeighbouringSeedsGiveDifferentSequencesAndBothParitiesOccur) {
  seed_gameplay_random(1);
  const int a = gameplay_random();
  seed_gameplay_random(2);
  const int b = gameplay_random();
  EXPECT_NE(a, b);
  int odd = 0;
  for (int i = 0; i < 1000; ++i) odd += gameplay_random() & 1;
  EXPECT_GT(odd, 400);
  EXPECT_LT(odd, 600);
}
