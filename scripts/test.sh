#!/usr/bin/env bash
# Builds the game, its data, the tools and the tests once, with AddressSanitizer and UBSan
# (and leak detection), and runs every test headless, several at a time; then runs each fuzz
# target for 5 seconds on its corpus, two at a time (when clang is installed).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Leaks are errors; the suppressions cover leaks inside system libraries only (see the file).
export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp":print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
jobs=$(nproc)
start=$(date +%s)
echo "== build (AddressSanitizer + UBSan) =="
# Ninja starts compiling the test files while the game's libraries are still being built.
if command -v ninja >/dev/null 2>&1; then
  build="$root/build/test"
  generator=(-G Ninja)
else
  build="$root/build/asan"
  generator=()
fi
cmake "${generator[@]}" -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DRUNNEL_SANITIZE=ON -DRUNNEL_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs"
built=$(date +%s)
echo "== tests =="
# Every test uses folders of its own and Xvfb picks a free display, so they run side by side;
# three times as many as there are cores, since the live-window tests, which start first,
# spend most of their time waiting for the window system.
(cd "$build" && ctest -j"$((3 * jobs))" --output-on-failure --timeout 600)
tested=$(date +%s)
echo "== fuzz targets, 5 s each =="
# A new crash on the corpus is caught on every change; without clang this step is skipped.
set +e
bash "$root/scripts/fuzz.sh" --seconds 5 --data "$build/data"
fuzz_status=$?
set -e
case $fuzz_status in
  0) ;;
  3) echo "== fuzzing skipped: clang with libFuzzer is not installed ==" ;;
  *) exit $fuzz_status ;;
esac
echo "== all tests passed (build $((built - start)) s, tests $((tested - built)) s, fuzzing $(($(date +%s) - tested)) s) =="
