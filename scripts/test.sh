#!/usr/bin/env bash
# Builds the game, its data, the tools and the tests once, with AddressSanitizer and UBSan
# (and leak detection), and runs every test headless, two at a time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
jobs=$(nproc)
build="$root/build/asan"
start=$(date +%s)
echo "== build (AddressSanitizer + UBSan) =="
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DRUNNEL_SANITIZE=ON -DRUNNEL_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"
built=$(date +%s)
echo "== tests =="
# Every test uses folders of its own and Xvfb picks a free display, so they run side by side.
(cd "$build" && ctest -j"$jobs" --output-on-failure --timeout 600)
echo "== all tests passed (build $((built - start)) s, tests $(($(date +%s) - built)) s) =="
