// Shared by the benchmarks: times a routine in thread CPU time (not wall time, so other
// processes on a busy machine do not count) against a memcpy of the same output size timed
// in the same iteration, and reports the ratio (routine time / memcpy time) as the counter
// x_memcpy. Quick routines run in batches so each reading covers at least ~50 us and the
// clock's own cost stays negligible. Run with --benchmark_repetitions to get medians.
#pragma once
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstring>
#include <vector>

inline double thread_cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// How many calls of `routine` make one reading of about 50 us (at least 1, at most 4096).
template <typename Routine>
int batch_for(Routine &routine) {
  routine();  // warm the caches
  double t0 = thread_cpu_seconds();
  routine();
  double one = thread_cpu_seconds() - t0;
  if (one <= 0) return 64;
  int n = (int)(50e-6 / one);
  return n < 1 ? 1 : n > 4096 ? 4096 : n;
}

// Times `routine` and, when given, a `floor` routine (the least work that gives the same
// result, e.g. one read and one write per item) in the same iterations; counters:
//   us        CPU time of one call of the routine
//   memcpy_us CPU time of a memcpy of output_bytes
//   x_memcpy  routine / memcpy
//   x_floor   routine / floor (only with a floor)
template <typename Routine, typename Floor>
void time_against_memcpy_and_floor(benchmark::State &state, size_t output_bytes, Routine routine,
                                   Floor *floor) {
  std::vector<unsigned char> from(output_bytes, 1), to(output_bytes, 0);
  auto copy = [&] {
    memcpy(to.data(), from.data(), output_bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  };
  const int batch = batch_for(routine);
  const int copy_batch = batch_for(copy);
  int floor_batch = 1;
  if (floor) floor_batch = batch_for(*floor);
  double routine_s = 0, copy_s = 0, floor_s = 0;
  for (auto _ : state) {
    double t0 = thread_cpu_seconds();
    for (int i = 0; i < batch; ++i) {
      routine();
      benchmark::ClobberMemory();
    }
    double t1 = thread_cpu_seconds();
    for (int i = 0; i < copy_batch; ++i) copy();
    double t2 = thread_cpu_seconds();
    if (floor) {
      for (int i = 0; i < floor_batch; ++i) {
        (*floor)();
        benchmark::ClobberMemory();
      }
      floor_s += (thread_cpu_seconds() - t2) / floor_batch;
    }
    routine_s += (t1 - t0) / batch;
    copy_s += (t2 - t1) / copy_batch;
    state.SetIterationTime(thread_cpu_seconds() - t0);
  }
  const double n = (double)state.iterations();
  state.counters["us"] = benchmark::Counter(routine_s * 1e6 / n);
  state.counters["memcpy_us"] = benchmark::Counter(copy_s * 1e6 / n);
  state.counters["x_memcpy"] = benchmark::Counter(copy_s > 0 ? routine_s / copy_s : 0);
  if (floor) state.counters["x_floor"] = benchmark::Counter(floor_s > 0 ? routine_s / floor_s : 0);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)output_bytes);
}

// The same without a floor. Benchmarks using it are registered with ->UseManualTime(): the
// time Google Benchmark prints is the thread CPU time of a whole iteration (a batch of
// calls and the memcpys); the counter `us` is the routine's time per call.
template <typename Routine>
void time_against_memcpy(benchmark::State &state, size_t output_bytes, Routine routine) {
  void (*no_floor)() = nullptr;
  time_against_memcpy_and_floor(state, output_bytes, routine, no_floor);
}
