#!/usr/bin/env bash
# Builds the fuzz programs of fuzz/ with clang (libFuzzer, AddressSanitizer, UBSan) and runs
# each one on its corpus: scripts/fuzz.sh [MINUTES] gives every target MINUTES minutes
# (default 1); scripts/fuzz.sh --seconds N gives each N seconds (the test command uses 5, and
# --data DIR to use the data its own build generated); --build-only builds and stops.
# The corpora live in build/fuzz/corpus/<target>, seeded on every run from the generated
# data, the level sources, fuzz/seeds and fuzz/regressions. An input that makes a target
# fail is copied to fuzz/regressions/<target>/, where the ordinary tests feed it to the
# same entry function from then on: commit it with the fix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
data=""
build_only=0
usage="usage: scripts/fuzz.sh [MINUTES] | --seconds N [--data DIR] [--build-only]"
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=${2:?"--seconds needs a number"}; shift 2 ;;
    --build-only) build_only=1; shift ;;
    --data) data=${2:?"--data needs a folder"}; shift 2 ;;
    *[!0-9]*|"") echo "$usage" >&2; exit 2 ;;
    *) seconds=$(( $1 * 60 )); shift ;;
  esac
done
case "$seconds" in ''|*[!0-9]*) echo "$usage" >&2; exit 2 ;; esac
targets=(pcx level records ini replay level_source solution)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed (apt-get install clang); no fuzzing done" >&2
  exit 3
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char *, unsigned long) { return 0; }' |
     clang++ -x c++ -fsanitize=fuzzer - -o /dev/null 2>/dev/null; then
  echo "fuzz: clang++ cannot link libFuzzer (install libclang-rt-dev); no fuzzing done" >&2
  exit 3
fi

build="$root/build/fuzz"
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2
echo "== build the fuzz programs (clang, libFuzzer, ASan + UBSan) =="
# Debug without -g: the fuzz flags give line tables, enough for the reports and quicker to build.
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG= \
      -DRUNNEL_FUZZ=ON -DRUNNEL_TESTS=OFF -DRUNNEL_BENCH=OFF >/dev/null
# The game data comes from DIR when given (the test command passes its own build's), or is
# generated here.
if [ -n "$data" ]; then
  [ -d "$data" ] || { echo "fuzz: no data folder $data" >&2; exit 2; }
  cmake --build "$build" -j"$jobs" --target $(printf 'fuzz_%s ' "${targets[@]}")
else
  cmake --build "$build" -j"$jobs" --target game_data $(printf 'fuzz_%s ' "${targets[@]}")
  data="$build/data"
fi
[ $build_only -eq 1 ] && exit 0

corpus="$build/corpus"
logs="$build/logs"
mkdir -p "$logs"
rm -f "$logs"/*.status
seed() {  # seed TARGET FILE...: copies seed files into the target's corpus
  local t=$1; shift
  mkdir -p "$corpus/$t"
  for f in "$@"; do [ -f "$f" ] && cp -f "$f" "$corpus/$t/seed-$(basename "$f")"; done
  return 0
}
# Pictures: the small generated ones (large ones only slow the runs down).
seed pcx $(find "$data" -iname '*.pcx' -size -24k | head -n 40)
seed level $(find "$data/Graphics" -iname 'nivo*.qmx')
seed ini "$data/config.ini" $(find "$data" -iname 'texte.ini')
seed level_source "$root"/levels/*.txt
seed solution "$root"/levels/*.solution
# Records: an empty table and one with a record and a player, written here byte by byte.
mkdir -p "$corpus/records"
{
  for i in $(seq 50); do printf '\377\377\377\377\377\377\377\377KMO Games'; head -c 23 /dev/zero; done
  printf '\000\000\000\000'
} > "$corpus/records/seed-default.kmo"
{
  printf '\144\000\000\000\012\000\000\000ANNA'; head -c 28 /dev/zero
  for i in $(seq 49); do printf '\377\377\377\377\377\377\377\377KMO Games'; head -c 23 /dev/zero; done
  printf '\001\000\000\000ANNA'; head -c 28 /dev/zero; printf '\003\000\000\000'
} > "$corpus/records/seed-one-player.kmo"
for t in "${targets[@]}"; do
  seed "$t" "$root"/fuzz/seeds/"$t"/* "$root"/fuzz/regressions/"$t"/*
done

# Each target runs on one core, as many at a time as there are cores (at most two).
fuzz_one() {  # fuzz_one TARGET: runs it, keeps what it finds, leaves its exit code in logs/
  local t=$1 findings="$build/findings/$1" extra=() rc
  mkdir -p "$findings"
  # A level file and at most 40 frames of play.
  [ "$t" = level ] && extra=(-max_len=14033)
  set +e
  RUNNEL_FUZZ_DATA="$data" RUNNEL_FUZZ_SOURCE="$root" ASAN_OPTIONS=detect_leaks=1 \
    "$build/fuzz_$t" "$corpus/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/" "${extra[@]}" > "$logs/$t.log" 2>&1
  rc=$?
  set -e
  echo $rc > "$logs/$t.status"
}
echo "== fuzzing: ${#targets[@]} targets, $seconds s each, $jobs at a time =="
running=0
for t in "${targets[@]}"; do
  if [ $running -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
  fuzz_one "$t" &
  running=$((running + 1))
done
wait || true

status=0
declare -A runs
for t in "${targets[@]}"; do
  rc=$(cat "$logs/$t.status" 2>/dev/null || echo 1)
  findings="$build/findings/$t"
  runs[$t]=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$t.log" | grep -o '[0-9]*$' || echo "?")
  if [ "$rc" -ne 0 ]; then
    status=1
    echo "fuzz_$t FAILED (exit $rc); its log: $logs/$t.log" >&2
    grep -E 'ERROR|SUMMARY|fuzz:' "$logs/$t.log" | head -n 8 >&2 || true
    mkdir -p "$root/fuzz/regressions/$t"
    for f in "$findings"/*; do
      [ -f "$f" ] || continue
      cp -f "$f" "$root/fuzz/regressions/$t/"
      echo "  kept as fuzz/regressions/$t/$(basename "$f"): fix it and commit it" >&2
    done
  fi
done
echo "== runs per target =="
for t in "${targets[@]}"; do printf '  %-14s %s\n' "$t" "${runs[$t]}"; done
exit $status
