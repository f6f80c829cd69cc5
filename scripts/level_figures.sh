#!/usr/bin/env bash
# Measures every level the way a demanding player would and writes the figures down: the
# course table in levels/README.md (between its markers) and levels/figures.txt, which the
# test LevelFigures reads. What each figure means is told beside the table.
#   scripts/level_figures.sh [BUILD_DIR]     (default build/dev; it must be built:
#     cmake -S . -B build/dev -DCMAKE_BUILD_TYPE=Release -DRUNNEL_BENCH=OFF
#     cmake --build build/dev -j2 --target runnel_levellab game_data)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/dev}
lab="$build/runnel_levellab"
[ -x "$lab" ] || { echo "level_figures: build $lab first (cmake --build $build --target runnel_levellab game_data)" >&2; exit 2; }
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
started=$(date +%s)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count=0
while [ -f "$root/levels/nivo$((count + 1)).txt" ]; do count=$((count + 1)); done
[ "$count" -gt 0 ] || { echo "level_figures: no levels in $root/levels" >&2; exit 2; }
# Two processes, one for the odd levels and one for the even ones (the machine's two cores;
# the later levels are the larger, so each process gets some of them).
"$lab" --data "$build/data" --src "$root" measure $(seq 1 2 "$count") >"$work/odd" &
odd=$!
status=0
if [ "$count" -ge 2 ]; then
  "$lab" --data "$build/data" --src "$root" measure $(seq 2 2 "$count") >"$work/even" || status=1
else
  : >"$work/even"
fi
wait "$odd" || status=1
[ "$status" -eq 0 ] || { echo "level_figures: the level lab failed" >&2; exit 1; }
header=$(grep -m1 '^#' "$work/odd")
cat "$work/odd" "$work/even" | grep -v '^#' | sort -n >"$work/figures"
"$lab" --data "$build/data" --src "$root" about $(seq 1 "$count") >"$work/about"

{
  echo "# Figures of every level, written by scripts/level_figures.sh; the test LevelFigures"
  echo "# replays a sample and compares. Columns:"
  echo "$header"
  cat "$work/figures"
} >"$root/levels/figures.txt"

python3 - "$root/levels/README.md" "$work/figures" "$work/about" <<'PY'
import sys
readme, figures, about = sys.argv[1:4]
info = {}
for line in open(about, encoding="utf-8"):
    n, name, tools, idea = (line.rstrip("\n").split("\t") + ["", "", ""])[:4]
    info[int(n)] = (name, tools, idea.replace("|", "/") or "-")
rows = [
    "| Level | Name | Idea | Tools | Required % | Solution % | Idle % | Execution % "
    "| Naive won % | At once | Other orders | Random | Largest overlap | Air % | Lowest contrast | Size | Theme |",
    "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|",
]
for line in open(figures):
    f = line.split()
    (n, required, solution, idle, robust, _robust_sample, naive, _naive_sample, at_once,
     reordered, random, overlap, overlap_with, air, contrast, _block, size, theme, proof) = f
    name, tools, idea = info.get(int(n), ("", "", "-"))
    at_once = at_once[:-1] + " % " + ("won" if at_once.endswith("W") else "lost")
    if reordered == "0/0":
        reordered = "-"
    if proof != "ok":
        solution += " (not proven)"
    rows.append("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s %% (%s) | %s | %s | %s | %s |" % (
        n, name, idea, tools, required, solution, idle, robust, naive, at_once, reordered, random,
        overlap, overlap_with, air, contrast, size.replace("x", " x "), theme))
text = open(readme, encoding="utf-8").read()
begin, end = "<!-- course table begin -->", "<!-- course table end -->"
if begin not in text or end not in text:
    sys.exit("level_figures: levels/README.md has no course table markers")
a = text.index(begin) + len(begin)
b = text.index(end)
open(readme, "w", encoding="utf-8").write(text[:a] + "\n" + "\n".join(rows) + "\n" + text[b:])
PY
if grep -q 'FAIL' "$work/figures"; then
  echo "level_figures: some solution does not win or some idle run does not lose:" >&2
  grep 'FAIL' "$work/figures" >&2
fi
echo "level_figures: $count levels measured in $(($(date +%s) - started)) s"
