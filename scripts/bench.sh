#!/usr/bin/env bash
# Builds the Release configuration with the benchmarks and runs them (medians of 9 runs).
# Every figure is thread CPU time; the x_memcpy column is the routine's time divided by a
# memcpy of the same output size timed in the same iteration (see bench/README.md).
# Any arguments are passed on to the benchmark program, e.g. --benchmark_filter=Scale.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build/release-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRUNNEL_TESTS=OFF -DRUNNEL_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target runnel_bench
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$build/runnel_bench" \
  --benchmark_repetitions=9 --benchmark_report_aggregates_only=true --benchmark_counters_tabular=true "$@"
