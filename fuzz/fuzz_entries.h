// The entry functions of the fuzz targets: each takes one input as bytes and feeds it to one
// of the game's readers of outside input. The libFuzzer programs call them, and so does the
// ordinary test suite for every input kept under fuzz/regressions/.
#pragma once
#include <cstddef>
#include <cstdint>

// Each returns 0. A property that does not hold (a round trip that is not equal, a replay
// written from an accepted solution that the reader refuses) calls fuzz_failure.
int fuzz_pcx(const uint8_t *data, size_t size);           // the PCX decoder
int fuzz_level(const uint8_t *data, size_t size);         // level file, set-up, a few frames of play
int fuzz_records(const uint8_t *data, size_t size);       // the records file
int fuzz_ini(const uint8_t *data, size_t size);           // config.ini and texte.ini
int fuzz_replay(const uint8_t *data, size_t size);        // read, write, read again equal
int fuzz_level_source(const uint8_t *data, size_t size);  // level source compiler
int fuzz_solution(const uint8_t *data, size_t size);      // level solution, turned into a replay

struct FuzzTarget {
  const char *name;  // also the folder name under fuzz/regressions/ and the corpus
  int (*run)(const uint8_t *data, size_t size);
};
extern const FuzzTarget fuzz_targets[];
extern const int fuzz_target_count;

// Where the level target finds the generated game data and the solution target the level
// sources; set before the first input (the fuzz programs take them from the environment).
extern char fuzz_data_dir[1024];
extern char fuzz_source_dir[1024];

// Undoes what the level target set up once per process (display, buffers, its data folder,
// the environment); the tests call it when they are done.
void fuzz_finish();

// Called when a property does not hold; by default it prints `what` and aborts (which is how
// libFuzzer notices); the tests replace it with one that records a test failure.
extern void (*fuzz_failure)(const char *what);
