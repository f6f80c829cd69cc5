#!/usr/bin/env bash
# Builds everything twice (plain Debug and AddressSanitizer + UBSan), generates
# the game data and runs every test headless in both builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
jobs=$(nproc)
for cfg in debug asan; do
  build="$root/build/$cfg"
  extra=()
  [ "$cfg" = asan ] && extra=(-DRUNNEL_SANITIZE=ON)
  echo "== $cfg build =="
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug "${extra[@]}" >/dev/null
  cmake --build "$build" -j"$jobs"
  # The tests run one at a time: some share folders or a display, and all of them
  # together take well under a minute.
  (cd "$build" && ctest --output-on-failure --timeout 600)
done
echo "== all tests passed =="
