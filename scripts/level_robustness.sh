#!/usr/bin/env bash
# Measures how forgiving every level is and writes it down: for each level, the share of 50
# imperfect copies of its solution (each action moved by up to 3 pixels and made up to half
# a second late, from a fixed random sequence) that still win, beside the required share,
# the solution's and the idle run's share, the size and the theme. The table replaces the
# one in levels/README.md; levels/robustness8.txt gets the same figure from 8 copies, which
# the test LevelRobustness compares with.
#   scripts/level_robustness.sh [BUILD_DIR]     (default build/dev; it must be built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
lab="$build/runnel_levellab"
[ -x "$lab" ] || { echo "level_robustness: build $lab first (cmake --build $build --target runnel_levellab game_data)" >&2; exit 2; }
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

full=$(mktemp)
half1=$(mktemp)
half2=$(mktemp)
trap 'rm -f "$full" "$half1" "$half2"' EXIT
count=0
while [ -f "$root/levels/nivo$((count + 1)).txt" ]; do count=$((count + 1)); done
# Two processes, one for each half of the levels (the machine's two cores).
measure() {
  local copies=$1 mid=$(((count + 1) / 2))
  "$lab" --data "$build/data" --src "$root" robust --count "$copies" $(seq 1 "$mid") >"$half1" &
  local first=$!
  if [ "$mid" -lt "$count" ]; then
    "$lab" --data "$build/data" --src "$root" robust --count "$copies" $(seq $((mid + 1)) "$count") >"$half2"
  else
    : >"$half2"
  fi
  wait "$first"
  cat "$half1" "$half2" | grep -v '^#' | sort -n >"$full"
}
measure 8
{
  echo "# level, share of 8 perturbed solutions that win (written by scripts/level_robustness.sh)"
  grep -v '^#' "$full" | awk '{print $1, $5}'
} >"$root/levels/robustness8.txt"

measure 50
table=$(
  echo "| Level | Required % | Solution % | Idle % | Robustness % | Size | Theme |"
  echo "|---|---|---|---|---|---|---|"
  grep -v '^#' "$full" | awk '{sub("x", " x ", $6); printf "| %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6, $7}'
)
echo "$table"
if grep -q 'FAIL' "$full"; then
  echo "level_robustness: some solution does not win or some idle run does not lose:" >&2
  grep 'FAIL' "$full" >&2
fi
readme="$root/levels/README.md"
python3 - "$readme" "$table" <<'PY'
import sys
path, table = sys.argv[1], sys.argv[2]
text = open(path).read()
begin, end = "<!-- robustness table begin -->", "<!-- robustness table end -->"
if begin in text and end in text:
    a = text.index(begin) + len(begin)
    b = text.index(end)
    text = text[:a] + "\n" + table + "\n" + text[b:]
    open(path, "w").write(text)
PY
