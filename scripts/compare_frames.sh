#!/usr/bin/env bash
# Plays every recorded input of the project through the game and keeps what a player sees:
# the hash of every frame (--frame-hashes) and the end state of every attempt (--end-state).
#
#   bash scripts/compare_frames.sh record BUILD DIR    plays them and keeps the results in DIR
#   bash scripts/compare_frames.sh compare BUILD DIR   plays them again and compares with DIR
#
# BUILD is a build folder with runnel, runnel_verify and the game data (data/). Before a
# change that must not alter the game, record with the unchanged build; after every step of
# the change, compare: any frame or end state that differs is listed and the status is 1.
# ONLY=GLOB limits a run to the outputs named so (e.g. ONLY='nivo1[0-9].fast*' or 'flow.*'),
# for a quick look between steps; the full run is the comparison.
#
# The recorded inputs: each level's solution and idle run, as the end-state tests play them;
# the seed variants the tests play (seeds 1, 2, 7, 11, 42 and 1234, for levels 1 to 10 and
# every fifth level); and variants of each solution that reach the rest of the frame path:
# fast-forward held from the start (also with frames of 16 and 17 ms), 16 ms frames
# (frames in which no clock tick or water step is due), a pause in play, the level map opened and closed, the view scrolled, and a
# restart with R; plus the flow replays of scripts/replays/ (from the intro and the menu).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-}
build=${2:-}
dir=${3:-}
if [[ ($mode != record && $mode != compare) || -z $build || -z $dir ]]; then
  echo "usage: $0 record|compare BUILD DIR" >&2
  exit 2
fi
build=$(cd "$build" && pwd)
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
work="$dir/work"
rm -rf "$work"
mkdir -p "$work/replays" "$work/out" "$work/home/config/runnel" "$work/home/data"
printf '[Game]\nVideo=0\n' >"$work/home/config/runnel/config.ini"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"

# A solution replay with lines inserted after the press that starts play (the second
# button-up: the first click leaves the overview, the second presses START).
after_start() {
  awk -v extra="$2" 'BEGIN { gsub(/\\n/, "\n", extra) }
    { print }
    /^button-up 1$/ && ++ups == 2 { printf "%s", extra }' "$1"
}

levels=()
for src in "$root"/levels/nivo*.solution; do
  n=${src##*/nivo}
  n=${n%.solution}
  levels+=("$n")
done
for n in "${levels[@]}"; do
  r="$work/replays/$n"
  "$build/runnel_verify" --data "$build/data" --solution "$root/levels/nivo$n.solution" \
    --write-replay "$r.win.rpl" >/dev/null || true
  "$build/runnel_verify" --data "$build/data" --solution "$root/levels/nivo$n.solution" --idle \
    --write-replay "$r.idle.rpl" >/dev/null || true
  if ((n <= 10 || n % 5 == 0)); then
    for seed in 1 2 7 11 42 1234; do
      sed "s/^seed [0-9]*\$/seed $seed/" "$r.win.rpl" >"$r.seed$seed.rpl"
    done
  fi
  after_start "$r.win.rpl" 'frame 17 128 100\nkey-down f\n' >"$r.fast.rpl"
  sed 's/^frame 17 /frame 16 /' "$r.win.rpl" >"$r.ms16.rpl"
  # Fast-forward with the frame times of 60 frames a second on a millisecond timer (16, 17,
  # 17 ms): steps in which no water step is due fall in the middle of fast frames.
  awk '/^frame 17 / && ++n % 3 == 0 { sub(/^frame 17 /, "frame 16 ") } { print }' "$r.fast.rpl" >"$r.fastmix.rpl"
  after_start "$r.win.rpl" 'frame 17 200 100\nkey-down p\nframe 17 200 100\nkey-up p\nidle 40\nframe 17 40 60\nbutton-down 1\nframe 17 40 60\nbutton-up 1\nframe 17 200 100\nkey-down p\nframe 17 200 100\nkey-up p\n' >"$r.pause.rpl"
  after_start "$r.win.rpl" 'frame 17 128 100\nkey-down m\nframe 17 128 100\nkey-up m\nidle 30\nframe 17 128 100\nkey-down m\nframe 17 128 100\nkey-up m\n' >"$r.map.rpl"
  after_start "$r.win.rpl" 'frame 17 128 100\nkey-down right\nidle 20\nframe 17 128 100\nkey-up right\nkey-down down\nidle 20\nframe 17 128 100\nkey-up down\nframe 17 2 100\nidle 10\n' >"$r.scroll.rpl"
  after_start "$r.win.rpl" 'idle 90\nframe 17 128 100\nkey-down r\nframe 17 128 100\nkey-up r\nidle 5\nframe 17 128 100\nbutton-down 1\nframe 17 128 100\nbutton-up 1\nframe 17 287 15\nbutton-down 1\nframe 17 287 15\nbutton-up 1\nframe 17 287 15\nkey-down f\nidle 200\n' >"$r.restart.rpl"
done

runs=0
frames=0
failed=0
play() {  # play NAME LEVEL-ARGS... : plays one replay into out/NAME.*
  local name=$1
  shift
  "$build/runnel" --data "$build/data" "$@" --frame-hashes "$work/out/$name.hashes" \
    --end-state "$work/out/$name.end" >/dev/null 2>"$work/out/$name.err" || echo "exit $?" >>"$work/out/$name.end"
  runs=$((runs + 1))
  frames=$((frames + $(wc -l <"$work/out/$name.hashes")))
}
for r in "$work"/replays/*.rpl; do
  base=${r##*/}
  [[ -z ${ONLY:-} || nivo$base == $ONLY ]] || continue
  n=${base%%.*}
  play "nivo${base%.rpl}" --level "$n" --replay "$r"
done
for r in "$root"/scripts/replays/*.rpl; do
  [[ -e $r ]] || continue
  base=${r##*/}
  [[ -z ${ONLY:-} || flow.$base == $ONLY ]] || continue
  play "flow.${base%.rpl}" --replay "$r"
done

if [[ $mode == record ]]; then
  [[ -z ${ONLY:-} ]] && rm -rf "$dir/expected"
  mkdir -p "$dir/expected"
  cp "$work"/out/*.hashes "$work"/out/*.end "$dir/expected/"
  echo "recorded $runs replays, $frames frames, into $dir/expected"
  exit 0
fi
compared=0
for f in "$dir"/expected/*; do
  name=${f##*/}
  [[ -e $work/out/$name || -z ${ONLY:-} ]] || continue
  compared=$((compared + 1))
  if ! cmp -s "$f" "$work/out/$name"; then
    echo "DIFFERS: $name ($(diff "$f" "$work/out/$name" | grep -c '^>' || true) lines; first:"
    diff "$f" "$work/out/$name" | head -4 || true
    echo ")"
    failed=$((failed + 1))
  fi
done
if ((failed > 0)); then
  echo "compared $runs replays, $frames frames: $failed of $compared outputs differ"
  exit 1
fi
echo "compared $runs replays, $frames frames: all $compared outputs (frame hashes and end states) identical"
