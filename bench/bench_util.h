// Shared by the benchmarks: times a routine against a memcpy of the same output size in
// the same iteration, and reports the ratio (routine time / memcpy time) as a counter, so
// the figure holds on a busy machine. Run with --benchmark_repetitions to get medians.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

template <typename Routine>
void time_against_memcpy(benchmark::State &state, size_t output_bytes, Routine routine) {
  std::vector<unsigned char> from(output_bytes, 1), to(output_bytes, 0);
  double routine_s = 0, copy_s = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    routine();
    benchmark::ClobberMemory();
    auto t1 = std::chrono::steady_clock::now();
    memcpy(to.data(), from.data(), output_bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    auto t2 = std::chrono::steady_clock::now();
    double r = std::chrono::duration<double>(t1 - t0).count();
    routine_s += r;
    copy_s += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(r);
  }
  state.counters["memcpy_us"] = benchmark::Counter(copy_s * 1e6 / (double)state.iterations());
  state.counters["x_memcpy"] = benchmark::Counter(copy_s > 0 ? routine_s / copy_s : 0);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)output_bytes);
}
