#!/usr/bin/env bash
# Builds the Release configuration (and the game data) and starts the game.
# Any arguments are passed on to the game, e.g.: bash scripts/play.sh -windowed
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRUNNEL_TESTS=OFF -DRUNNEL_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
exec "$build/runnel" "$@"
